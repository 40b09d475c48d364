// Several sites, one office, on the real engine: two site clusters and an office cluster replicating by
// PostgreSQL's logical replication, set up and driven by vykdb as a site's administrator would.
#include "ChangeWatcher.h"
#include "SiteClusters.h"

#include <QSignalSpy>

namespace {

// Each test gives its sites numbers of their own: a number is the site's for good, also in the office.
class Replication : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Clusters().IsReady())
            GTEST_SKIP() << "PostgreSQL clusters could not be started";
        First = std::make_unique<TInstallation>(Backend::Postgres, Clusters().FirstSite.Keywords());
        Second = std::make_unique<TInstallation>(Backend::Postgres, Clusters().SecondSite.Keywords());
        Office = std::make_unique<TInstallation>(Backend::Postgres, Clusters().Office.Keywords());
        ASSERT_EQ(First->Run({QStringLiteral("init")}).ExitCode, 0);
        ASSERT_EQ(Second->Run({QStringLiteral("init")}).ExitCode, 0);
        const TVykdbResult office = Office->Run({QStringLiteral("central"), QStringLiteral("init")});
        ASSERT_EQ(office.ExitCode, 0) << office.Output.toStdString();
    }
    void TearDown() override {
        // the subscriptions and their slots go before the databases can
        if (Office)
            for (const QString& site : Added)
                Office->Run({QStringLiteral("central"), QStringLiteral("remove-site"), site});
    }

    void MakeSite(const TInstallation& site, int number, const QString& name) {
        const TVykdbResult made = site.Run({QStringLiteral("site"), QStringLiteral("init"), QStringLiteral("--number"),
                                            QString::number(number), QStringLiteral("--name"), name});
        ASSERT_EQ(made.ExitCode, 0) << made.Output.toStdString();
    }
    TVykdbResult AddSite(const QString& name, const QString& conninfo) {
        const TVykdbResult added = Office->Run({QStringLiteral("central"), QStringLiteral("add-site"), name, conninfo});
        if (added.ExitCode == 0)
            Added.append(name);
        return added;
    }
    TVykdbResult Status() const { return Office->Run({QStringLiteral("central"), QStringLiteral("status")}); }
    // The office's journal: "site|id|document|brutto", in that order.
    QStringList OfficeJournal() const {
        return Select(Office->Settings, QStringLiteral("select site, id, coalesce(document, ''), brutto from central_journal order by site, id"));
    }
    bool OfficeHas(const QStringList& rows, int ms = 20000) const {
        return WaitFor([&] { return OfficeJournal() == rows; }, ms);
    }

    std::unique_ptr<TInstallation> First, Second, Office;
    QStringList Added;
};

TEST_F(Replication, WeighingsAtTwoSitesReachTheOfficeWithTheirSiteAndEditsAndDeletesFollow) {
    MakeSite(*First, 1, QStringLiteral("Карьер Северный"));
    MakeSite(*Second, 2, QStringLiteral("Завод"));
    {
        TSiteStation station(*First);
        EXPECT_EQ(station.Weigh(41000, QStringLiteral("К-1")), 1); // saved before the office knew the site
    }
    ASSERT_EQ(AddSite(QStringLiteral("Карьер Северный"), Conninfo(*First)).ExitCode, 0);
    ASSERT_EQ(AddSite(QStringLiteral("Завод"), Conninfo(*Second)).ExitCode, 0);

    // the office's stations hear of what arrives, though no station of the office wrote it
    OpenDatabase(Office->Settings, QStringLiteral("office-station"));
    TChangeWatcher watcher(QStringLiteral("office-station"));
    QSignalSpy changed(&watcher, &TChangeWatcher::Changed);
    ASSERT_TRUE(WaitFor([&] { return watcher.Listening(); }, 10000));

    {
        TSiteStation station(*First);
        EXPECT_EQ(station.Weigh(38500, QStringLiteral("К-2")), 2);
    }
    {
        TSiteStation station(*Second); // the same ids at another site: both kept, told apart by their site
        EXPECT_EQ(station.Weigh(15200, QStringLiteral("З-1")), 1);
        EXPECT_EQ(station.Weigh(16300, QStringLiteral("З-2")), 2);
    }
    EXPECT_TRUE(OfficeHas({QStringLiteral("1|1|К-1|41000"), QStringLiteral("1|2|К-2|38500"), QStringLiteral("2|1|З-1|15200"),
                           QStringLiteral("2|2|З-2|16300")}))
        << OfficeJournal().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Select(Office->Settings, QStringLiteral("select distinct site, site_name from central_journal order by site")),
              (QStringList{QStringLiteral("1|Карьер Северный"), QStringLiteral("2|Завод")}));
    EXPECT_TRUE(WaitFor([&] { return !changed.isEmpty(); }, 5000)) << "no refresh reached the office's station";

    {
        TSiteStation station(*First);
        station.ChangeDocument(2, QStringLiteral("К-2 исправлен"));
    }
    {
        TSiteStation station(*Second);
        station.Delete(1);
    }
    EXPECT_TRUE(OfficeHas({QStringLiteral("1|1|К-1|41000"), QStringLiteral("1|2|К-2 исправлен|38500"), QStringLiteral("2|2|З-2|16300")}))
        << OfficeJournal().join(QLatin1Char('\n')).toStdString();
    // the weighings and the audit came too, and the site's operators did not
    EXPECT_EQ(Select(Office->Settings, QStringLiteral("select count(*) from site_002.weighs")), QStringList{QStringLiteral("1")});
    EXPECT_FALSE(Select(Office->Settings, QStringLiteral("select count(*) from site_001.audit")).value(0).startsWith(QLatin1Char('0')));
    EXPECT_EQ(Select(Office->Settings, QStringLiteral("select count(*) from pg_tables where tablename = 'operators' and schemaname like 'site_%'")),
              QStringList{QStringLiteral("0")});

    const TVykdbResult status = Status();
    EXPECT_EQ(status.ExitCode, 0) << status.Output.toStdString();
    EXPECT_TRUE(status.Output.contains(QStringLiteral("№1 «Карьер Северный»: принимается"))) << status.Output.toStdString();
    EXPECT_TRUE(status.Output.contains(QStringLiteral("№2 «Завод»: принимается"))) << status.Output.toStdString();
    CloseDatabase(QStringLiteral("office-station"));
}

}  // namespace
