// Several station processes on one database at once: one weighs in a loop, two complete, edit and delete entries
// at random, often the same ones. Nothing acknowledged may be lost, no entry may have two journal rows or an orphan
// one, every save ends with an outcome its station saw, and the journal shows exactly what is stored.
// VYK_STATIONS_SECONDS runs it longer by hand (4 s in the suite).
#include "DictConfig.h"
#include "Record.h"

#include "QtPrinters.h"
#include "StorageFixture.h"

#include <QProcess>
#include <QSet>

namespace {

class Stations : public StorageTest {};

struct TOutcomes {
    QSet<int> Acknowledged, Deleted;
    int Tries = -1, Saved = 0, Conflicts = 0;
    QStringList Failures; // FAIL, REFUSED, NOTDELETED, NOOPEN lines
};

TOutcomes Parse(const QByteArray& output) {
    TOutcomes outcomes;
    for (const QByteArray& raw : output.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const QString word = line.section(QLatin1Char(' '), 0, 0);
        const int id = line.section(QLatin1Char(' '), 1, 1).toInt();
        if (word == QLatin1String("ACK"))
            outcomes.Acknowledged.insert(id);
        else if (word == QLatin1String("DELETED"))
            outcomes.Deleted.insert(id);
        else if (word == QLatin1String("SAVED"))
            ++outcomes.Saved;
        else if (word == QLatin1String("CONFLICT"))
            ++outcomes.Conflicts;
        else if (word == QLatin1String("TRIES"))
            outcomes.Tries = id;
        else if (!word.isEmpty())
            outcomes.Failures.append(line);
    }
    return outcomes;
}

} // namespace

TEST_P(Stations, ThreeStationsOnOneJournalLoseAndDoubleNothing) {
    Run(QStringLiteral("insert into models (id, name, printlabel, class, unladen_w) values (1, 'КАМАЗ', 'КАМАЗ', 100, 0)"));
    Run(QStringLiteral("insert into vehicles (id, model_id, regnum) values (1, 1, 'А123ВС77')"));
    const int seconds = qEnvironmentVariableIsSet("VYK_STATIONS_SECONDS") ? qEnvironmentVariableIntValue("VYK_STATIONS_SECONDS") : 4;
    QStringList database = IsPostgres() ? QStringList{QStringLiteral("pg"), qEnvironmentVariable("VYK_TEST_PG"), Schema}
                                        : QStringList{QStringLiteral("sqlite"), Folder.filePath(QStringLiteral("vyk.sqlite"))};
    std::vector<std::unique_ptr<QProcess>> stations;
    const QStringList roles = {QStringLiteral("weigher"), QStringLiteral("editor"), QStringLiteral("editor")};
    for (int i = 0; i < roles.size(); ++i) {
        auto station = std::make_unique<QProcess>();
        station->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        station->start(QStringLiteral(STATION_WORKER_PATH),
                       QStringList{roles[i], QString::number(seconds), QString::number(QCoreApplication::applicationPid() + i)} + database);
        ASSERT_TRUE(station->waitForStarted());
        stations.push_back(std::move(station));
    }
    std::vector<TOutcomes> outcomes;
    for (auto& station : stations) {
        ASSERT_TRUE(station->waitForFinished((seconds + 60) * 1000));
        EXPECT_EQ(station->exitCode(), 0);
        outcomes.push_back(Parse(station->readAllStandardOutput()));
    }

    QSet<int> deleted;
    int tries = 0, ended = 0;
    for (const TOutcomes& station : outcomes) {
        EXPECT_TRUE(station.Failures.isEmpty()) << station.Failures.join(QLatin1Char('\n')).toStdString();
        deleted += station.Deleted;
        if (&station != &outcomes.front()) {
            EXPECT_EQ(station.Tries, station.Saved + station.Conflicts); // every save ended with what its station saw
            tries += station.Tries;
            ended += station.Saved;
        }
    }
    EXPECT_GT(outcomes.front().Acknowledged.size(), 20);
    EXPECT_GT(ended, 10);
    // every acknowledged weighing not deleted by a station is stored (an id deleted may be given again: left out)
    for (const int id : outcomes.front().Acknowledged - deleted)
        EXPECT_EQ(Count(QStringLiteral("measure"), QStringLiteral("id = %1").arg(id)), 1) << id;
    EXPECT_EQ(Count(QStringLiteral("(select id from records group by id having count(*) > 1) doubled")), 0);
    EXPECT_EQ(Count(QStringLiteral("records r"), QStringLiteral("not exists (select 1 from measure m where m.id = r.id)")), 0);
    EXPECT_EQ(Count(QStringLiteral("weighs w"), QStringLiteral("not exists (select 1 from measure m where m.id = w.msr_id)")), 0);
    EXPECT_EQ(Count(QStringLiteral("measure m"), QStringLiteral("not exists (select 1 from weighs w where w.msr_id = m.id)")), 0);

    // the journal shows what a direct select finds
    Form.ConfigDir = QStringLiteral(VYK_DIST_DIR "/config/");
    TVYKRecordImpl journal;
    journal.DictConfig()->FindFilter(QStringLiteral("today"))->Active = false;
    QList<int> shown;
    journal.DictConfig()->OnRefresh();
    do {
        for (journal.First(); !journal.Eof(); journal.Next())
            shown.append(journal.GetInt(QStringLiteral("id")));
    } while (journal.DictConfig()->OnFetchMore());
    QList<int> stored;
    QSqlQuery query(Db);
    ASSERT_TRUE(query.exec(QStringLiteral("select id from measure")));
    while (query.next())
        stored.append(query.value(0).toInt());
    std::sort(shown.begin(), shown.end());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(shown, stored);
    RecordProperty("saves", tries);
}

STORAGE_TEST_SUITE(Stations);
