// What the program says when its database cannot be used, and how long it waits before it says so.
#include "Database.h"
#include "QtPrinters.h"
#include "StorageFixture.h"
#include "Weighing.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The text OpenDatabase raises for these settings (the program's own open: no file is created), or empty.
QString OpenFailure(const TDatabaseSettings& settings) {
    QString text;
    try {
        OpenDatabase(settings, QStringLiteral("probe"));
    } catch (const Exception& error) {
        text = QString::fromUtf8(error.what());
    }
    CloseDatabase(QStringLiteral("probe"));
    return text;
}

TDatabaseSettings SqliteIn(const QString& folder) {
    TDatabaseSettings settings;
    settings.Driver = QStringLiteral("QSQLITE");
    settings.Folder = folder + QLatin1Char('/');
    settings.Name = QStringLiteral("vyk.sqlite");
    return settings;
}

// Makes the file one that this process cannot write, whoever it runs as; false where that cannot be done here.
bool MakeUnwritable(const QString& file) {
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    if (::geteuid() == 0 && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), file}) != 0)
        return false;
    return ::access(QFile::encodeName(file).constData(), W_OK) != 0;
}

} // namespace

TEST(DatabaseStart, UnusableSqliteDatabasesAreSaidAtStartInRussian) {
    QTemporaryDir folder;
    const TDatabaseSettings settings = SqliteIn(folder.path());
    // a missing file: the command that makes one is named, and nothing is created
    QString failure = OpenFailure(settings);
    EXPECT_TRUE(failure.contains(QStringLiteral("файл базы данных не найден"))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("vykdb init")));
    EXPECT_FALSE(QFile::exists(settings.SqliteFile()));

    // an empty database, then one with only some of the tables
    OpenDatabase(settings, QStringLiteral("maker"), true);
    CloseDatabase(QStringLiteral("maker"));
    failure = OpenFailure(settings);
    EXPECT_TRUE(failure.contains(QStringLiteral("нет таблиц программы; их создаёт команда vykdb init")))
        << failure.toStdString();
    QSqlQuery(OpenDatabase(settings, QStringLiteral("maker"), true)).exec(QStringLiteral("CREATE TABLE measure (id INTEGER)"));
    CloseDatabase(QStringLiteral("maker"));
    failure = OpenFailure(settings);
    EXPECT_TRUE(failure.contains(QStringLiteral("не хватает таблиц программы (есть только measure)"))) << failure.toStdString();

    // a path cut short by a NUL byte would open a temporary database
    TDatabaseSettings cut = settings;
    cut.Folder = folder.path() + QStringLiteral("/x") + QChar(0) + QStringLiteral("y/");
    failure = OpenFailure(cut);
    EXPECT_TRUE(failure.contains(QStringLiteral("управляющие символы"))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("/x\\x00y/"))) << failure.toStdString(); // shown, not cut short
}

TEST(DatabaseStart, DatabaseThatCannotBeWrittenIsSaidAtStart) {
    QTemporaryDir folder;
    const TDatabaseSettings settings = SqliteIn(folder.path());
    CreateSchema(OpenDatabase(settings, QStringLiteral("maker"), true), BuiltInSchema());
    CloseDatabase(QStringLiteral("maker"));
    EXPECT_EQ(OpenFailure(settings), QString()); // a good one opens
    if (!MakeUnwritable(settings.SqliteFile()))
        GTEST_SKIP() << "no way here to make a file this process cannot write";
    const QString failure = OpenFailure(settings);
    if (::geteuid() == 0)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), settings.SqliteFile()});
    EXPECT_TRUE(failure.contains(QStringLiteral("файл базы данных доступен только для чтения"))) << failure.toStdString();
}

TEST(DatabaseStart, PostgresServerThatNeverAnswersIsGivenUp) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        GTEST_SKIP() << "no PostgreSQL driver";
    // a socket that takes connections into its queue and never says a word
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    TDatabaseSettings settings;
    settings.Driver = QStringLiteral("QPSQL");
    settings.Host = QStringLiteral("127.0.0.1");
    settings.Port = ntohs(address.sin_port);
    settings.Name = QStringLiteral("vyk");
    settings.User = QStringLiteral("vyk");
    const QString failure = OpenFailure(settings); // without a time-out this would never return
    ::close(listener);
    EXPECT_TRUE(failure.contains(QStringLiteral("сервер базы данных не отвечает дольше 5 с"))) << failure.toStdString();
}

namespace {

class DatabaseLock : public StorageTest {};
STORAGE_TEST_SUITE(DatabaseLock);

} // namespace

TEST_P(DatabaseLock, StationStoppedInTheMiddleOfASaveDoesNotHangTheOthers) {
    // the other station took the id-allocation lock and stopped there
    QSqlDatabase other = QSqlDatabase::cloneDatabase(Db, QStringLiteral("other"));
    ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
    QSqlQuery stopped(other);
    if (IsPostgres()) {
        ASSERT_TRUE(stopped.exec(QStringLiteral("SET search_path TO %1").arg(Schema)));
        ASSERT_TRUE(stopped.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(stopped.exec(QStringLiteral("LOCK TABLE weighs IN SHARE ROW EXCLUSIVE MODE")));
    } else {
        ASSERT_TRUE(stopped.exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    TVYKWeighingImpl weighing;
    weighing.Type = WEIGHING_AXLE;
    weighing.Weight = 7000;
    QString failure;
    try {
        weighing.Save(); // waits for the lock about 5 s, then says why
    } catch (const Exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    EXPECT_TRUE(failure.startsWith(QStringLiteral("База данных не может быть использована для записи: база данных "
                                                  "занята другой станцией или программой дольше 5 с.\nSQL : ")))
        << failure.toStdString();
    EXPECT_EQ(weighing.Id, 0);
    stopped.exec(QStringLiteral("ROLLBACK"));
    stopped = QSqlQuery();
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    weighing.Save(); // and once the other lets go, the save goes through
    EXPECT_EQ(weighing.Id, 1);
}

// A copy is held to the columns the schema text names: they must be the columns the schema makes, no more (a
// comment taken for a column would fail every backup) and no fewer.
TEST(Schema, TheColumnsReadFromTheSchemaTextAreTheColumnsItMakes) {
    const QString name = QStringLiteral("schema columns");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        CreateSchema(db, BuiltInSchema());
        for (const QString& table : SchemaTables()) {
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(QStringLiteral("select name from pragma_table_info('%1')").arg(table)));
            QStringList made;
            while (query.next())
                made.append(query.value(0).toString().toLower());
            EXPECT_EQ(SchemaColumns(table), made) << table.toStdString();
        }
        EXPECT_TRUE(SchemaColumns(QStringLiteral("other")).isEmpty());
    }
    QSqlDatabase::removeDatabase(name);
}
