// Several station processes on one database at once: one weighs in a loop, two complete, edit and delete entries
// at random, often the same ones. Nothing acknowledged may be lost, no entry may have two journal rows or an orphan
// one, every save ends with an outcome its station saw, and the journal shows exactly what is stored.
// VYK_STATIONS_SECONDS runs it longer by hand (4 s in the suite). A PostgreSQL round on a server of its own
// kills the server in the middle (-m immediate) and starts it again: the stations go on, and no save reported
// failed is found stored.
#include "AuditBaseline.h"
#include "AuditVerify.h"
#include "IniFile.h"
#include "JournalQuery.h"
#include "JournalEntry.h"

#include "QtPrinters.h"
#include "StorageFixture.h"
#include "ThrowAwayCluster.h"

#include <QProcess>
#include <QSet>
#include <QThread>

namespace {

class Stations : public StorageTest {};

struct TOutcomes {
    QSet<int> Acknowledged, Deleted;
    QList<int> AcknowledgedWeights;
    int Tries = -1, Saved = 0, Conflicts = 0, Unknown = 0;
    QStringList Refused;      // waybills of journal saves reported failed
    QList<int> GivenUp;       // weights of lorries reported not saved
    QStringList Failures;     // REFUSED, FAIL, NOTDELETED, LOADFAILED, NOOPEN lines
};

TOutcomes Parse(const QByteArray& output) {
    TOutcomes outcomes;
    for (const QByteArray& raw : output.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const QString word = line.section(QLatin1Char(' '), 0, 0);
        const int id = line.section(QLatin1Char(' '), 1, 1).toInt();
        if (word == QLatin1String("ACK")) {
            outcomes.Acknowledged.insert(id);
            outcomes.AcknowledgedWeights.append(line.section(QLatin1Char(' '), 2, 2).toInt());
        } else if (word == QLatin1String("DELETED")) {
            outcomes.Deleted.insert(id);
        } else if (word == QLatin1String("SAVED")) {
            ++outcomes.Saved;
        } else if (word == QLatin1String("CONFLICT")) {
            ++outcomes.Conflicts;
        } else if (word == QLatin1String("UNKNOWN")) {
            ++outcomes.Unknown;
        } else if (word == QLatin1String("TRIES")) {
            outcomes.Tries = id;
        } else if (!word.isEmpty()) {
            if (word == QLatin1String("REFUSED"))
                outcomes.Refused.append(line.section(QLatin1Char(' '), 2, 2));
            if (word == QLatin1String("FAIL"))
                outcomes.GivenUp.append(id);
            outcomes.Failures.append(line);
        }
    }
    return outcomes;
}

// Runs the three stations on database for seconds, calling during once they are under way; their outcomes.
std::vector<TOutcomes> RunStations(const QStringList& database, int seconds, const std::function<void()>& during = {}) {
    std::vector<std::unique_ptr<QProcess>> stations;
    const QStringList roles = {QStringLiteral("weigher"), QStringLiteral("editor"), QStringLiteral("editor")};
    for (int i = 0; i < roles.size(); ++i) {
        auto station = std::make_unique<QProcess>();
        station->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        station->start(QStringLiteral(STATION_WORKER_PATH),
                       QStringList{roles[i], QString::number(seconds), QString::number(QCoreApplication::applicationPid() + i)} + database);
        EXPECT_TRUE(station->waitForStarted());
        stations.push_back(std::move(station));
    }
    if (during)
        during();
    std::vector<TOutcomes> outcomes;
    for (auto& station : stations) {
        EXPECT_TRUE(station->waitForFinished((seconds + 90) * 1000));
        EXPECT_EQ(station->exitCode(), 0);
        outcomes.push_back(Parse(station->readAllStandardOutput()));
    }
    return outcomes;
}

// What every round must find: nothing acknowledged lost or doubled, every save ended with an outcome its station
// saw, and nothing reported failed is stored. count runs "select count(*) from <from> where <condition>".
void CheckStored(const std::vector<TOutcomes>& outcomes, const std::function<int(const QString&, const QString&)>& count) {
    QSet<int> deleted;
    int ended = 0;
    for (const TOutcomes& station : outcomes) {
        deleted += station.Deleted;
        if (&station != &outcomes.front()) {
            EXPECT_EQ(station.Tries, station.Saved + station.Conflicts + station.Refused.size() + station.Unknown);
            ended += station.Saved;
        }
        for (const QString& waybill : station.Refused)
            EXPECT_EQ(count(QStringLiteral("records"), QStringLiteral("document = '%1'").arg(waybill)), 0)
                << "a journal save reported failed is stored: " << waybill.toStdString();
    }
    const TOutcomes& weigher = outcomes.front();
    EXPECT_GT(weigher.Acknowledged.size(), 20);
    EXPECT_GT(ended, 10);
    // every acknowledged weighing not deleted by a station is stored (an id deleted may be given again: left out)
    for (const int id : weigher.Acknowledged - deleted)
        EXPECT_EQ(count(QStringLiteral("measure"), QStringLiteral("id = %1").arg(id)), 1) << id;
    // one lorry, one measurement at most: never stored twice because an answer was lost
    for (const int weight : weigher.AcknowledgedWeights)
        EXPECT_LE(count(QStringLiteral("weighs"), QStringLiteral("weight = %1").arg(weight)), 1) << weight;
    for (const int weight : weigher.GivenUp)
        EXPECT_EQ(count(QStringLiteral("weighs"), QStringLiteral("weight = %1").arg(weight)), 0)
            << "a lorry reported not saved is stored: " << weight;
    EXPECT_EQ(count(QStringLiteral("(select id from records group by id having count(*) > 1) doubled"), QStringLiteral("1 = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("records r"), QStringLiteral("not exists (select 1 from measure m where m.id = r.id)")), 0);
    EXPECT_EQ(count(QStringLiteral("weighs w"), QStringLiteral("not exists (select 1 from measure m where m.id = w.msr_id)")), 0);
    EXPECT_EQ(count(QStringLiteral("measure m"), QStringLiteral("not exists (select 1 from weighs w where w.msr_id = m.id)")), 0);
}

const QString kVehicles[] = {
    QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (1, 'КАМАЗ', 'КАМАЗ', 100, 0)"),
    QStringLiteral("insert into vehicles (id, model_id, regnum) values (1, 1, 'А123ВС77')"),
};

int Seconds() {
    return qEnvironmentVariableIsSet("VYK_STATIONS_SECONDS") ? qEnvironmentVariableIntValue("VYK_STATIONS_SECONDS") : 4;
}

} // namespace

TEST_P(Stations, ThreeStationsOnOneJournalLoseAndDoubleNothing) {
    Run(QStringLiteral("BEGIN"));
    for (const QString& statement : kVehicles)
        Run(statement);
    AppendBaseline(Db, QStringLiteral("система")); // rows of an older installation
    Run(QStringLiteral("COMMIT"));
    const QStringList database = IsPostgres() ? QStringList{QStringLiteral("pg"), qEnvironmentVariable("VYK_TEST_PG"), Schema}
                                              : QStringList{QStringLiteral("sqlite"), Folder.filePath(QStringLiteral("vyk.sqlite"))};
    const std::vector<TOutcomes> outcomes = RunStations(database, Seconds());
    int tries = 0;
    for (const TOutcomes& station : outcomes) {
        EXPECT_TRUE(station.Failures.isEmpty()) << station.Failures.join(QLatin1Char('\n')).toStdString();
        tries += std::max(station.Tries, 0);
    }
    CheckStored(outcomes, [this](const QString& from, const QString& condition) { return Count(from, condition); });

    // the journal, with the query the program ships, shows what a direct select finds
    const QString journalSql = IniFile(QStringLiteral(VYK_DIST_DIR "/config/dicts/records.dict"))
                                   .ReadString(QStringLiteral("main"), QStringLiteral("SQL"), QString());
    ASSERT_FALSE(journalSql.isEmpty());
    TJournalQuery journal;
    QList<int> shown;
    journal.OpenPeriod(journalSql, TJournalPeriod{});
    do {
        for (journal.First(); !journal.Eof(); journal.Next())
            shown.append(journal.GetInt(QStringLiteral("id")));
    } while (journal.FetchMore());
    QList<int> stored;
    QSqlQuery query(Db);
    ASSERT_TRUE(query.exec(QStringLiteral("select id from measure")));
    while (query.next())
        stored.append(query.value(0).toInt());
    std::sort(shown.begin(), shown.end());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(shown, stored);
    RecordProperty("saves", tries);

    // the stations appended to one chain in one order, and every row is as its last audit row says
    QStringList faults;
    const auto say = [&](const TAuditFault& fault) { faults.append(AuditFaultLine(fault)); };
    CheckAuditChain(Db, say);
    CheckAuditedRows(Db, say);
    EXPECT_EQ(faults, QStringList()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(Count(QStringLiteral("audit")), 50);
}

TEST(StationsAcrossARestart, TheServerKilledMidRunLosesAndDoublesNothingAndNoFailureIsStored) {
    if (qEnvironmentVariableIsEmpty("VYK_TEST_PG"))
        GTEST_SKIP() << "PostgreSQL rounds run where the test command starts a server";
    TThrowAwayCluster cluster;
    ASSERT_TRUE(cluster.IsReady());
    const TDatabaseSettings settings = PostgresSettings(cluster.Keywords());
    {
        QSqlDatabase db = OpenDatabase(settings, QStringLiteral("restart"), true);
        CreateSchema(db, BuiltInSchema());
        for (const QString& statement : kVehicles)
            ASSERT_TRUE(QSqlQuery(db).exec(statement));
    }
    CloseDatabase(QStringLiteral("restart"));
    const int seconds = std::max(Seconds(), 6);
    const std::vector<TOutcomes> outcomes = RunStations({QStringLiteral("pg"), cluster.Keywords(), QStringLiteral("public")}, seconds, [&] {
        // twice: the more saves a kill falls into, the likelier one of them is caught with its COMMIT in flight
        for (int restart = 0; restart < 2; ++restart) {
            QThread::msleep(seconds * 1000 / 3);
            EXPECT_TRUE(cluster.RestartImmediately());
        }
    });
    for (const TOutcomes& station : outcomes)
        for (const QString& failure : station.Failures) // the restart may refuse a save; nothing else may go wrong
            EXPECT_TRUE(failure.startsWith(QLatin1String("REFUSED")) || failure.startsWith(QLatin1String("NOTDELETED")) ||
                        failure.startsWith(QLatin1String("LOADFAILED")))
                << failure.toStdString();
    QSqlDatabase db = OpenDatabase(settings, QStringLiteral("restart"), true);
    CheckStored(outcomes, [&db](const QString& from, const QString& condition) {
        QSqlQuery query(db);
        return query.exec(QStringLiteral("select count(*) from %1 where %2").arg(from, condition)) && query.next()
                   ? query.value(0).toInt()
                   : -1;
    });
    db = QSqlDatabase();
    CloseDatabase(QStringLiteral("restart"));
}

STORAGE_TEST_SUITE(Stations);
