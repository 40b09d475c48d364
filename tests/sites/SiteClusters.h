#pragma once

// Two sites and an office, each a PostgreSQL cluster of its own with logical replication, started once for the
// whole test program and removed with it. Silences are noticed within seconds, as the tests need them to be.

#include "../vykdb/Installation.h"
#include "AuditCapture.h"
#include "JournalEntry.h"
#include "Measurement.h"
#include "Sites.h"
#include "ThrowAwayCluster.h"
#include "Weighing.h"

#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <memory>

inline const QString kReplicationSettings =
    QStringLiteral("-c wal_level=logical -c wal_sender_timeout=4s -c wal_receiver_timeout=4s -c wal_retrieve_retry_interval=500ms");

struct TSiteClusters {
    TThrowAwayCluster FirstSite{kReplicationSettings}, SecondSite{kReplicationSettings}, Office{kReplicationSettings};
    bool IsReady() const { return FirstSite.IsReady() && SecondSite.IsReady() && Office.IsReady(); }
};

// The clusters, made at the first call.
inline TSiteClusters& Clusters() {
    static TSiteClusters clusters;
    return clusters;
}

// The libpq string that reaches an installation's database.
inline QString Conninfo(const TInstallation& installation) {
    return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
        .arg(installation.Settings.Host)
        .arg(installation.Settings.Port)
        .arg(installation.Settings.User, installation.Settings.Name);
}

// Every row of a statement on an installation's database, values joined by '|', on a connection of its own.
inline QStringList Select(const TDatabaseSettings& settings, const QString& statement) {
    static int counter = 0;
    const QString name = QStringLiteral("select-%1").arg(++counter);
    QStringList rows;
    {
        const QSqlDatabase db = OpenDatabase(settings, name, true);
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(statement)) << query.lastError().text().toStdString() << "\n" << statement.toStdString();
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values.append(query.value(i).toString());
            rows.append(values.join(QLatin1Char('|')));
        }
    }
    CloseDatabase(name);
    return rows;
}

// Waits up to ms for condition, letting the event loop run.
inline bool WaitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return true;
}

// Whether the office has finished the first copy of every site's tables.
inline bool OfficeInSync(const TDatabaseSettings& office) {
    return Select(office, QStringLiteral("select count(*) from pg_subscription_rel where srsubstate <> 'r'")) == QStringList{QStringLiteral("0")};
}

// A site's station: it saves through the program's own entities on the program's connection.
class TSiteStation {
public:
    explicit TSiteStation(const TInstallation& site) {
        OpenDatabase(site.Settings);
        ForgetAuditState(); // another database's answer is not this one's
    }
    ~TSiteStation() { CloseDatabase(); }

    // A vehicle weighed whole, saved with its journal entry (empty, with a waybill); returns the entry's id.
    int Weigh(int weight, const QString& document) {
        TVYKMeasurementImpl measurement;
        std::unique_ptr<TVYKWeighing> total = Weighing(WEIGHING_VEHICLE, weight, 0);
        measurement.AddWeighing(total);
        return Saved(measurement, document);
    }
    // A vehicle weighed axle by axle (its total worked out), saved with its journal entry; returns the entry's id.
    int WeighAxles(const QList<int>& axles, const QString& document) {
        TVYKMeasurementImpl measurement;
        for (const int weight : axles) {
            std::unique_ptr<TVYKWeighing> axle = Weighing(WEIGHING_AXLE, weight, measurement.AxleCount + 1);
            axle->Save(); // as the station saves each axle at its fixation
            measurement.AddWeighing(axle);
        }
        return Saved(measurement, document);
    }
    void ChangeDocument(int id, const QString& document) {
        TJournalEntryImpl entry;
        ASSERT_TRUE(entry.Load(id));
        entry.Document = document;
        entry.Save();
    }
    void Delete(int id) { ASSERT_TRUE(TJournalEntryImpl().Delete(id)); }

private:
    static std::unique_ptr<TVYKWeighing> Weighing(int type, int weight, int number) {
        auto weighing = std::make_unique<TVYKWeighingImpl>();
        weighing->Type = type;
        weighing->Weight = weight;
        weighing->Num = number;
        weighing->TimeStamp = QDateTime::currentDateTime();
        return weighing;
    }
    // The measurement saved now, with its journal entry.
    static int Saved(TVYKMeasurementImpl& measurement, const QString& document) {
        measurement.TimeStamp = QDateTime::currentDateTime();
        measurement.Save();
        TJournalEntryImpl entry;
        entry.Load(measurement.Id);
        entry.LoadState = LOAD_EMPTY;
        entry.Document = document;
        entry.Save();
        return measurement.Id;
    }
};
