// A station sees what another one writes: the change listener on a second connection to the same database.
#include "ChangeWatcher.h"
#include "Driver.h"
#include "JournalEntry.h"

#include "QtPrinters.h"
#include "StorageFixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>

namespace {

class Watcher : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        if (IsSkipped())
            return;
        // the other station: a connection of its own to the same database
        Other = QSqlDatabase::cloneDatabase(Db, QStringLiteral("other"));
        ASSERT_TRUE(Other.open());
        if (IsPostgres()) {
            ASSERT_TRUE(QSqlQuery(Other).exec(QStringLiteral("SET search_path TO %1").arg(Schema)));
        }
        InsertEntry(3, QStringLiteral("2015.03.07 09:05:00"), 40000);
        Run(QStringLiteral("insert into drivers (id, name, surname, patronimyc) values (1, 'Иван', 'Иванов', '')"));
    }
    void TearDown() override {
        Other.close();
        Other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        StorageTest::TearDown();
    }
    // Runs the event loop until spy has a signal or ms pass; the time it took, or -1.
    static qint64 WaitFor(QSignalSpy& spy, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (spy.isEmpty() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return spy.isEmpty() ? -1 : clock.elapsed();
    }
    // Runs the event loop until the watcher's own connection is subscribed, at most 5 s.
    static bool Subscribed(const TChangeWatcher& watcher) {
        QElapsedTimer clock;
        clock.start();
        while (!watcher.Listening() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return watcher.Listening();
    }
    QSqlDatabase Other;
};

} // namespace

// A save, an edit and a delete at this station reach the other station's listener within a second and a half
// (PostgreSQL names the table; SQLite's counter does not know it), and an idle database announces nothing.
TEST_P(Watcher, WritesOfOneStationReachTheOtherAndIdleSendsNothing) {
    TChangeWatcher watcher(QStringLiteral("other"));
    QSignalSpy changed(&watcher, &TChangeWatcher::Changed);
    if (IsPostgres()) {
        ASSERT_TRUE(Subscribed(watcher));
    }
    const QStringList expected = IsPostgres() ? QStringList{QStringLiteral("records")} : QStringList{};
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"completed", [] {
             TJournalEntryImpl record;
             ASSERT_TRUE(record.Load(3));
             record.LoadState = LOAD_EMPTY;
             record.Save();
         }},
        {"edited", [] {
             TJournalEntryImpl record;
             ASSERT_TRUE(record.Load(3));
             record.Document = QStringLiteral("ПЛ-7");
             record.Save();
         }},
        {"deleted", [] { ASSERT_TRUE(TJournalEntryImpl().Delete(3)); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        changed.clear();
        write();
        EXPECT_GE(WaitFor(changed, 1500), 0);
        ASSERT_EQ(changed.size(), 1);
        EXPECT_EQ(changed.first().first().toStringList(), expected);
    }
    // a reference names its own table, and the kinds that show it refresh
    changed.clear();
    TVYKDriverImpl driver;
    ASSERT_TRUE(driver.Load(1));
    driver.Surname = QStringLiteral("Петров");
    driver.Save();
    EXPECT_GE(WaitFor(changed, 1500), 0);
    if (IsPostgres()) {
        ASSERT_FALSE(changed.isEmpty());
        EXPECT_EQ(changed.first().first().toStringList(), QStringList{QStringLiteral("drivers")});
        EXPECT_EQ(TChangeWatcher::KindsShowing({QStringLiteral("drivers")}), (QList<int>{TYPE_DRIVER, TYPE_ENTRY}));
    }

    changed.clear();
    const quint64 sent = watcher.StatementsSent();
    EXPECT_EQ(WaitFor(changed, 2500), -1); // nothing changed: nothing announced
    if (IsPostgres())
        EXPECT_EQ(watcher.StatementsSent(), sent); // an idle station asks the server nothing
    else
        EXPECT_LE(watcher.StatementsSent() - sent, 3u); // one counter read a second
}

// The listening connection dropped by the server is said once, comes back by itself, and what was written
// meanwhile is announced with it.
TEST_P(Watcher, ALostListenerIsSaidOnceAndComesBack) {
    if (!IsPostgres())
        GTEST_SKIP() << "SQLite has no server connection to lose";
    TChangeWatcher watcher(QStringLiteral("other"));
    QSignalSpy changed(&watcher, &TChangeWatcher::Changed);
    QSignalSpy lost(&watcher, &TChangeWatcher::ConnectionLost);
    QSignalSpy back(&watcher, &TChangeWatcher::ConnectionBack);
    ASSERT_TRUE(Subscribed(watcher));
    Run(QStringLiteral("select pg_terminate_backend(%1)").arg(watcher.ListenerProcess()));
    EXPECT_GE(WaitFor(lost, 3000), 0);
    // written while this station was not listening
    TJournalEntryImpl record;
    ASSERT_TRUE(record.Load(3));
    record.LoadState = LOAD_EMPTY;
    record.Save();
    EXPECT_GE(WaitFor(back, 5000), 0);
    EXPECT_EQ(lost.size(), 1);
    EXPECT_TRUE(watcher.Listening());
    EXPECT_GE(WaitFor(changed, 1500), 0);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.first().first().toStringList(), QStringList{}); // not known what: everything

    changed.clear();
    ASSERT_TRUE(record.Load(3));
    record.Document = QStringLiteral("ПЛ-8");
    record.Save();
    EXPECT_GE(WaitFor(changed, 1500), 0);
}

STORAGE_TEST_SUITE(Watcher);
