// One weighing station of the several-station test, as a process of its own on the shared database.
//   station_worker weigher|editor <seconds> <seed> sqlite <file>
//   station_worker weigher|editor <seconds> <seed> pg "<host=… port=… user=… dbname=…>" <schema>
// Like the program, it catches every failure of the database (a server restarting, a connection lost) and goes
// on; a weigher saves its lorry again until it is stored, as an operator presses F2 again. It prints one line
// per outcome:
//   ACK <id> <weight>               a measurement saved (each lorry has a weight of its own)
//   FAIL <weight> <reason>          a lorry given up, reported not saved
//   SAVED/CONFLICT <id> <document>  a journal save
//   REFUSED <id> <document> <reason>, UNKNOWN <id> <document>   a journal save reported failed, or of unknown outcome
//   DELETED/NOTDELETED <id>
// and at the end TRIES <n> (journal saves attempted).
#include "CommitOutcome.h"
#include "Connection.h"
#include "Database.h"
#include "Entity.h"
#include "Exception.h"
#include "Measurement.h"
#include "JournalEntry.h"
#include "ServerSettings.h"
#include "Weighing.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>
#include <cstdio>

namespace {

void Say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString FirstLine(const std::exception& error) { return QString::fromUtf8(error.what()).section(QLatin1Char('\n'), 0, 0); }

QList<int> MeasurementIds() {
    QList<int> ids;
    QSqlQuery query(ProgramDatabase());
    // the newest few: the stations meet on the same entries, as operators do on the lorry just weighed
    query.exec(QStringLiteral("select id from measure order by id desc limit 4"));
    while (query.next())
        ids.append(query.value(0).toInt());
    return ids;
}

int Lorries = 0;

void Weigh(const QElapsedTimer& clock, int seconds) {
    const int weight = 10000 + ++Lorries;
    TVYKMeasurementImpl measurement;
    auto weighing = std::make_unique<TVYKWeighingImpl>();
    weighing->Type = WEIGHING_VEHICLE;
    weighing->Weight = weight;
    weighing->TimeStamp = QDateTime::currentDateTime();
    std::unique_ptr<TVYKWeighing> added(std::move(weighing));
    measurement.AddWeighing(added);
    measurement.TimeStamp = QDateTime::currentDateTime();
    for (;;) {
        try {
            measurement.Save();
            Say(QStringLiteral("ACK %1 %2").arg(measurement.Id).arg(weight));
            return;
        } catch (const std::exception& error) {
            // the operator tries again a while after the end of the shift too: a lorry is not left half-known
            if (clock.elapsed() > (seconds + 30) * 1000) {
                Say(QStringLiteral("FAIL %1 %2").arg(weight).arg(FirstLine(error)));
                return;
            }
            QThread::msleep(300);
        }
    }
}

int Tries = 0;

void Edit(QRandomGenerator& random) {
    const QList<int> ids = MeasurementIds();
    if (ids.isEmpty())
        return;
    const int id = ids[int(random.bounded(qsizetype(ids.size())))];
    if (random.bounded(8) == 0) {
        Say(QStringLiteral("%1 %2").arg(TJournalEntryImpl().Delete(id) ? QStringLiteral("DELETED") : QStringLiteral("NOTDELETED")).arg(id));
        return;
    }
    TJournalEntryImpl record;
    if (!record.Load(id))
        return;
    record.LoadState = random.bounded(2) ? LOAD_EMPTY : LOAD_LOADED;
    // a waybill of this save's own: a save reported failed must not be found stored
    record.Document = QStringLiteral("D%1-%2").arg(QCoreApplication::applicationPid()).arg(Tries + 1);
    if (random.bounded(2))
        record.Tractor->Load(1);
    QThread::msleep(random.bounded(30)); // the other stations act between the load and the save
    ++Tries;
    try {
        record.Save();
        Say(QStringLiteral("SAVED %1 %2").arg(id).arg(record.Document));
    } catch (const TConflictError& conflict) {
        Say(QStringLiteral("CONFLICT %1 %2").arg(id).arg(int(conflict.What)));
    } catch (const TUnknownCommit&) {
        Say(QStringLiteral("UNKNOWN %1 %2").arg(id).arg(record.Document));
    } catch (const std::exception& error) {
        Say(QStringLiteral("REFUSED %1 %2 %3").arg(id).arg(record.Document, FirstLine(error)));
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 6)
        return 64;
    const QString role = arguments[1];
    const int seconds = arguments[2].toInt();
    QRandomGenerator random(arguments[3].toUInt());
    TDatabaseSettings settings;
    if (arguments[4] == QLatin1String("sqlite")) {
        settings.Driver = QStringLiteral("QSQLITE");
        settings.Folder = arguments[5].section(QLatin1Char('/'), 0, -2) + QLatin1Char('/');
        settings.Name = arguments[5].section(QLatin1Char('/'), -1);
    } else {
        settings = PostgresSettings(arguments[5]);
    }
    try {
        OpenDatabase(settings, QLatin1String(QSqlDatabase::defaultConnection), true);
    } catch (const std::exception& error) {
        Say(QStringLiteral("NOOPEN %1").arg(QString::fromUtf8(error.what())));
        return 2;
    }
    if (settings.Driver == QLatin1String("QPSQL"))
        QSqlQuery(ProgramDatabase()).exec(QStringLiteral("SET search_path TO %1").arg(arguments[6]));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        try {
            if (role == QLatin1String("weigher")) {
                Weigh(clock, seconds);
                QThread::msleep(10 + random.bounded(20));
            } else {
                Edit(random);
            }
        } catch (const std::exception& error) { // a load that failed: the program says so and goes on
            Say(QStringLiteral("LOADFAILED %1").arg(FirstLine(error)));
            QThread::msleep(100);
        }
    }
    Say(QStringLiteral("TRIES %1").arg(Tries));
    CloseDatabase();
    return 0;
}
