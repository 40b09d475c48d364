// A station on PostgreSQL behind a relay that fails at chosen moments of a save, a journal edit and a delete:
// silent before the operation, silent in its middle, the COMMIT held back, the COMMIT's station cut off for good,
// the connection ended right after the COMMIT (as a server restart ends it),
// the COMMIT's answer lost, silent after. For each: what the station reports is what is stored, the interface
// thread never waits past the statement bound, and a second station saves again well within 20 s of the fault.
#include "AnswerBound.h"
#include "CommitOutcome.h"
#include "Connection.h"
#include "Database.h"
#include "JournalEntry.h"
#include "Schema.h"
#include "Transaction.h"

#include "RelayedDatabase.h"
#include "ServerSettings.h"
#include "StorageFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <future>
#include <thread>

namespace {

using TMode = TPgRelay::TMode;
enum class TOp { SaveMeasurement, EditJournal, DeleteEntry };
enum class TReported { Saved, NotSaved, Unknown };

struct TFault {
    TOp Op;
    TMode Mode;
};

const char* Name(TOp op) {
    switch (op) {
    case TOp::SaveMeasurement: return "Save";
    case TOp::EditJournal: return "JournalEdit";
    case TOp::DeleteEntry: return "Delete";
    }
    return "";
}

const char* Name(TMode mode) {
    switch (mode) {
    case TMode::Forward: return "SilentAfter"; // the relay falls silent only after the operation
    case TMode::Silent: return "SilentBefore";
    case TMode::SilentInTransaction: return "SilentDuring";
    case TMode::HoldCommit: return "CommitHeld";
    case TMode::CutAtCommit: return "StationCutAtCommit";
    case TMode::DropCommitAnswer: return "CommitAnswerLost";
    case TMode::CloseAtCommit: return "ConnectionEndsAtCommit";
    }
    return "";
}

// The slack over the bound a stall may take: the watchdog's wake-up and a busy machine.
constexpr int kSlackMs = 2000;
// How soon a second station must save again after the fault.
constexpr int kOthersSaveWithinMs = 20000;

// A second station on its own connection (not through the relay): from the moment the relay acts it tries what
// every save begins with, the locks of the three journal tables, until it gets them. Gives the time it took.
std::future<qint64> SecondStationSaving(const TDatabaseSettings& settings, const TPgRelay& relay) {
    return std::async(std::launch::async, [settings, &relay]() -> qint64 {
        const QString name = QStringLiteral("second-station");
        qint64 took = -1;
        {
            QSqlDatabase db = OpenDatabase(settings, name, true);
            QElapsedTimer sinceFault;
            for (QElapsedTimer waiting; !relay.HasTriggered();) {
                if (!waiting.isValid())
                    waiting.start();
                if (waiting.elapsed() > 30000)
                    return -1;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            sinceFault.start();
            while (sinceFault.elapsed() < kOthersSaveWithinMs + 10000) {
                QSqlQuery query(db);
                const bool saved = query.exec(QStringLiteral("BEGIN")) &&
                                   query.exec(QStringLiteral("SET LOCAL lock_timeout = '500ms'")) &&
                                   query.exec(QStringLiteral("LOCK TABLE measure, weighs, records IN SHARE ROW EXCLUSIVE MODE")) &&
                                   query.exec(QStringLiteral("COMMIT"));
                if (saved) {
                    took = sinceFault.elapsed();
                    break;
                }
                query.exec(QStringLiteral("ROLLBACK"));
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        }
        QSqlDatabase::removeDatabase(name);
        return took;
    });
}

class LostAnswer : public RelayedDatabase, public ::testing::WithParamInterface<TFault> {
protected:
    QVariant Value(const QString& statement) {
        QSqlQuery query(QSqlDatabase::database(kDirect));
        EXPECT_TRUE(query.exec(statement) && query.next()) << statement.toStdString();
        return query.value(0);
    }

    // A lorry fixed on the scales: its weighing stored at fixation, as the station does.
    std::unique_ptr<TVYKMeasurementImpl> FixedLorry(int weight) {
        auto measurement = std::make_unique<TVYKMeasurementImpl>();
        auto weighing = std::make_unique<TVYKWeighingImpl>();
        weighing->Type = WEIGHING_VEHICLE;
        weighing->Weight = weight;
        weighing->TimeStamp = QDateTime::currentDateTime();
        weighing->Save();
        std::unique_ptr<TVYKWeighing> added(std::move(weighing));
        measurement->AddWeighing(added);
        measurement->TimeStamp = QDateTime::currentDateTime();
        return measurement;
    }
    // The journal entries of lorries of this weight.
    int Entries(int weight) {
        return Value(QStringLiteral("select count(*) from measure m join weighs w on w.msr_id = m.id where w.weight = %1")
                         .arg(weight))
            .toInt();
    }
    int EmptyMeasurements() {
        return Value(QStringLiteral("select count(*) from measure m where not exists "
                                    "(select 1 from weighs w where w.msr_id = m.id)"))
            .toInt();
    }

    // Runs operation as the interface thread would, noting how long it held the thread, and says its outcome.
    TReported Reported(const std::function<void()>& operation) {
        QElapsedTimer clock;
        clock.start();
        TReported reported = TReported::Saved;
        try {
            operation();
        } catch (const TUnknownCommit& unknown) {
            reported = TReported::Unknown;
            Said = QString::fromUtf8(unknown.what());
        } catch (const std::exception& failure) {
            reported = TReported::NotSaved;
            Said = QString::fromUtf8(failure.what());
        }
        Stalls.append(clock.elapsed());
        return reported;
    }
    // A delete reports through the error sink; an unknown outcome is said in its text.
    TReported ReportedDelete(int id) {
        Errors.Reports.clear();
        bool deleted = false;
        const TReported reported = Reported([&] { deleted = TJournalEntryImpl().Delete(id); });
        EXPECT_EQ(reported, TReported::Saved);
        if (deleted)
            return TReported::Saved;
        Said = Errors.Reports.isEmpty() ? QString() : Errors.Reports.last().Info;
        return Said.contains(QStringLiteral("узнать, записано ли")) ? TReported::Unknown : TReported::NotSaved;
    }

    TReported Expected(TMode mode) const {
        switch (mode) {
        case TMode::Forward:
        case TMode::DropCommitAnswer:
        case TMode::CloseAtCommit: return TReported::Saved;
        case TMode::CutAtCommit: return TReported::Unknown;
        default: return TReported::NotSaved;
        }
    }

    // The connection back after the fault, as the station's next statement would find it.
    void Heal() {
        Relay->SetMode(TMode::Forward);
        if (ConnectionLost()) {
            ASSERT_TRUE(ReopenConnectionNow(5));
        }
    }

    RecordingErrorSink Errors;
    QList<qint64> Stalls; // how long each operation held the interface thread, ms
    QString Said;
};

} // namespace

TEST_P(LostAnswer, WhatTheStationSaysIsWhatIsStoredAndNobodyWaitsLong) {
    const TFault fault = GetParam();
    const int weight = 31000 + int(fault.Mode) * 10 + int(fault.Op);
    // the entry the journal edit and the delete work on, stored while all is well
    auto stored = FixedLorry(weight);
    stored->Save();
    const int id = stored->Id;
    TJournalEntryImpl record;
    ASSERT_TRUE(record.Load(id));
    record.LoadState = LOAD_LOADED;
    record.Document = QStringLiteral("ТТН-1");
    record.Save();
    auto lorry = FixedLorry(weight + 1); // the one the save stores

    const bool faultDuring = fault.Mode != TMode::Forward;
    std::future<qint64> second;
    if (faultDuring) {
        second = SecondStationSaving(Direct, *Relay);
    }
    auto editor = std::make_unique<TJournalEntryImpl>(); // an editor open on the entry, its statements prepared
    ASSERT_TRUE(editor->Load(id));
    Relay->SetMode(fault.Mode);
    TReported reported = TReported::Saved;
    switch (fault.Op) {
    case TOp::SaveMeasurement: reported = Reported([&] { lorry->Save(); }); break;
    case TOp::EditJournal:
        record.Document = QStringLiteral("ТТН-2");
        reported = Reported([&] { record.Save(); });
        break;
    case TOp::DeleteEntry: reported = ReportedDelete(id); break;
    }
    EXPECT_EQ(reported, Expected(fault.Mode)) << Said.toStdString();
    if (!faultDuring) {
        // silent after the operation: closing the editor and clearing the station drop their statements without a
        // round trip, and the next statement gives up within the bound
        Relay->SetMode(TMode::Silent);
        QElapsedTimer clock;
        clock.start();
        editor.reset();
        stored.reset();
        lorry->Clear();
        EXPECT_LT(clock.elapsed(), 1000) << "dropping statements waited for the server";
        EXPECT_EQ(Reported([&] {
                      if (!TJournalEntryImpl().Load(id))
                          throw Exception("not loaded");
                  }),
                  TReported::NotSaved);
    } else {
        const qint64 took = second.get();
        EXPECT_GE(took, 0) << "a second station could not save for " << kOthersSaveWithinMs + 10000 << " ms";
        EXPECT_LT(took, kOthersSaveWithinMs);
    }
    for (const qint64 stall : Stalls)
        EXPECT_LT(stall, kAnswerSeconds * 1000 + kSlackMs);

    // what is stored is what was said; saying it again (the operator's next press) stores nothing twice
    Heal();
    const bool saved = reported == TReported::Saved;
    switch (fault.Op) {
    case TOp::SaveMeasurement:
        if (faultDuring) {
            EXPECT_EQ(Entries(weight + 1), saved ? 1 : 0);
            EXPECT_NO_THROW(lorry->Save());
            EXPECT_EQ(Entries(weight + 1), 1);
        }
        break;
    case TOp::EditJournal:
        EXPECT_EQ(Value(QStringLiteral("select document from records where id = %1").arg(id)).toString(),
                  saved ? QStringLiteral("ТТН-2") : QStringLiteral("ТТН-1"));
        record.Document = QStringLiteral("ТТН-3");
        EXPECT_NO_THROW(record.Save()); // its own write is not another station's change
        EXPECT_EQ(Value(QStringLiteral("select document from records where id = %1").arg(id)).toString(),
                  QStringLiteral("ТТН-3"));
        break;
    case TOp::DeleteEntry:
        EXPECT_EQ(Value(QStringLiteral("select count(*) from measure where id = %1").arg(id)).toInt(), saved ? 0 : 1);
        EXPECT_TRUE(TJournalEntryImpl().Delete(id));
        EXPECT_EQ(Value(QStringLiteral("select count(*) from measure where id = %1").arg(id)).toInt(), 0);
        break;
    }
    EXPECT_EQ(Entries(weight), fault.Op == TOp::DeleteEntry ? 0 : 1);
    EXPECT_EQ(EmptyMeasurements(), 0);
}

INSTANTIATE_TEST_SUITE_P(Relay, LostAnswer,
                         ::testing::ValuesIn([] {
                             std::vector<TFault> faults;
                             for (const TOp op : {TOp::SaveMeasurement, TOp::EditJournal, TOp::DeleteEntry})
                                 for (const TMode mode : {TMode::Silent, TMode::SilentInTransaction, TMode::HoldCommit,
                                                          TMode::CutAtCommit, TMode::DropCommitAnswer, TMode::CloseAtCommit,
                                                          TMode::Forward})
                                     faults.push_back({op, mode});
                             return faults;
                         }()),
                         [](const ::testing::TestParamInfo<TFault>& fault) {
                             return std::string(Name(fault.param.Op)) + Name(fault.param.Mode);
                         });

namespace {

struct TVykdbRun {
    int ExitCode = -1;
    QString Output;
    qint64 Took = 0;
};

} // namespace

// The database tool on a server that falls silent once it is connected (the first statement after its BEGIN is
// lost): it gives up within the statement bound with a clear message and leaves no half-made copy.
class VykdbOnASilentServer : public RelayedDatabase {
protected:
    TVykdbRun Vykdb(const QStringList& arguments) {
        const QString configDir = Folder.filePath(QStringLiteral("cfg/"));
        QDir().mkpath(configDir);
        QFile::remove(Folder.filePath(QStringLiteral("vykdb")));
        QFile::copy(QStringLiteral(VYKDB_PATH), Folder.filePath(QStringLiteral("vykdb")));
        QFile vykIni(Folder.filePath(QStringLiteral("vyk.ini")));
        vykIni.open(QIODevice::WriteOnly);
        vykIni.write("[config]\ndir=" + configDir.toUtf8() + "\n");
        vykIni.close();
        const TDatabaseSettings relayed = Relayed();
        QFile config(configDir + QStringLiteral("config.ini"));
        config.open(QIODevice::WriteOnly);
        config.write(QStringLiteral("[database]\ndriver=QPSQL\nhost=%1\nport=%2\nname=%3\nuser=%4\n")
                         .arg(relayed.Host)
                         .arg(relayed.Port)
                         .arg(relayed.Name, relayed.User)
                         .toUtf8());
        config.close();
        Relay->SetMode(TMode::SilentInTransaction);
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        process.start(Folder.filePath(QStringLiteral("vykdb")), arguments);
        process.waitForFinished(60000);
        return {process.exitCode(), QString::fromUtf8(process.readAll()), clock.elapsed()};
    }
    QTemporaryDir Folder;
};

TEST_F(VykdbOnASilentServer, CheckGivesUpWithinTheBound) {
    const TVykdbRun run = Vykdb({QStringLiteral("check")});
    EXPECT_TRUE(Relay->HasTriggered());
    EXPECT_EQ(run.ExitCode, 2) << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains(QStringLiteral("did not answer for %1 s").arg(kAnswerSeconds))) << run.Output.toStdString();
    EXPECT_LT(run.Took, (kAnswerSeconds + 5) * 1000);
}

TEST_F(VykdbOnASilentServer, BackupGivesUpWithinTheBoundAndLeavesNoHalfMadeCopy) {
    const QString copy = Folder.filePath(QStringLiteral("copy.dump"));
    const TVykdbRun run = Vykdb({QStringLiteral("backup"), copy});
    EXPECT_TRUE(Relay->HasTriggered());
    EXPECT_EQ(run.ExitCode, 1) << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains(QStringLiteral("pg_dump was stopped"))) << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains(QStringLiteral("no backup was made"))) << run.Output.toStdString();
    EXPECT_LT(run.Took, (kAnswerSeconds + 8) * 1000);
    EXPECT_EQ(QDir(Folder.path()).entryList({QStringLiteral("copy.dump*")}, QDir::Files), QStringList());
}
