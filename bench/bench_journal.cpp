// The journal view on the storage benchmark's data sets (one measurement a minute: 10,000 is a week, 1,000,000 two
// years). The data sets end long before today, so "a day" is the "date" filter on the data set's last full day: the
// 1,440 measurements a busy station makes in a day, like "today" on a working installation.
// Goals: a day's refresh at 1,000,000 within 1.5 × that at 10,000; the refresh after one station save within 1.5 ×
// the plain refresh; the whole journal at 1,000,000 shown in ≤ 1 s with ≤ 300 MB peak; a plate typed into the
// filter over the whole journal answered in ≤ 300 ms; a day's refresh with three photos on each of 300,000 entries
// (three in ten) within 1.1 × the same refresh with the photos table empty. A refresh counts until its last page is in the view; the
// whole journal's first screen is the first page painted, its load every page taken.
#include "BenchInterfaceForm.h"
#include "DBGridFit.h"
#include "Database.h"
#include "DictConfig.h"
#include "DictForm.h"
#include "FilterBars.h"
#include "JournalView.h"
#include "DictModel.h"
#include "Measurement.h"
#include "JournalEntry.h"
#include "Photos.h"
#include "Connection.h"
#include "StorageData.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The program's own memory now: resident pages not backed by a file. SQLite maps the database file into memory, and
// the pages of it that a query touched count in the resident set as well, though they are the system's file cache.
double AnonymousRssMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

class Journal {
public:
    // photos: three photos on each of three in ten entries. Their images are small stand-ins: the journal asks the
    // photos table's index only, never a row, so the images' size does not reach what is measured.
    explicit Journal(int measurements, bool photos = false) : Data(measurements) {
        TDatabaseSettings settings;
        settings.Driver = QStringLiteral("QSQLITE");
        settings.Folder = Copy.path() + QLatin1Char('/');
        settings.Name = QStringLiteral("vyk.sqlite");
        QFile::copy(Data.CachedFile(QStringLiteral(VYK_BENCH_DATA_DIR)), settings.Folder + settings.Name);
        OpenDatabase(settings);
        EnsurePhotosTable(ProgramDatabase());
        if (photos)
            AddPhotos(measurements);
        Entry = std::make_unique<TJournalEntryImpl>();
        List = std::make_unique<TJournalView>(*Entry);
        // the last full day of the data set
        const qint64 lastMinute = 1500000000LL + qint64(measurements) * 60;
        LastDay = QDateTime::fromSecsSinceEpoch(lastMinute, Qt::UTC).date().addDays(-1);
    }
    ~Journal() {
        List.reset();
        Entry.reset();
        CloseDatabase();
    }
    // The operator's steps: "today" off, "за определённую дату" on, the day picked.
    void OneDay() {
        TDictForm& view = View();
        TDictConfig* config = List->DictConfig();
        view.RemoveFilterBar(config->FindFilter(QStringLiteral("today")));
        TFilter* date = config->FindFilter(QStringLiteral("date"));
        view.FilterMenuClick(date);
        view.Bars->BarOf(date)->findChild<QDateTimeEdit*>()->setDateTime(QDateTime(LastDay, QTime(12, 0)));
    }
    void Whole() {
        TDictForm& view = View();
        for (const auto& filter : List->DictConfig()->Filters)
            view.RemoveFilterBar(filter.get());
    }
    TDictForm& View() {
        if (!List->DictForm()) {
            List->ShowDictionary();
            List->DictForm()->resize(1000, 700);
        }
        return *List->DictForm();
    }
    // A refresh with every page taken.
    void Refresh() {
        View().Refresh();
        FinishLoading();
    }
    void FinishLoading() {
        while (View().Loading()) {
            QCoreApplication::processEvents();
            PeakAnonymousMb = std::max(PeakAnonymousMb, AnonymousRssMb());
        }
    }

    static void AddPhotos(int measurements) {
        QSqlDatabase db = ProgramDatabase();
        QSqlQuery insert(db);
        db.transaction();
        insert.prepare(QStringLiteral("insert into photos (id, msr_id, weigh_id, camera, camera_name, taken_at, width, height, "
                                      "sha256, image, thumb) values (?, ?, ?, ?, 'К', '2017.07.14 02:40:00.000', 1280, 720, ?, ?, ?)"));
        const QByteArray image(200, 'j'), thumb(60, 't'), hash = PhotoHash(image);
        qint64 id = 0;
        for (int msr = 1; msr <= measurements; ++msr) {
            if (msr % 10 >= 3)
                continue;
            for (int camera = 1; camera <= 3; ++camera) {
                insert.addBindValue(++id);
                insert.addBindValue(msr);
                insert.addBindValue(msr * 10);
                insert.addBindValue(camera);
                insert.addBindValue(QString::fromLatin1(hash));
                insert.addBindValue(image);
                insert.addBindValue(thumb);
                insert.exec();
            }
        }
        db.commit();
        QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
    }

    BenchInterfaceForm Services;
    TStorageData Data;
    QTemporaryDir Copy;
    std::unique_ptr<TJournalEntryImpl> Entry;
    std::unique_ptr<TJournalView> List;
    QDate LastDay;
    double PeakAnonymousMb = 0; // sampled between the pages of a refresh
};

void DayRefresh(benchmark::State& state) {
    Journal journal(int(state.range(0)));
    journal.OneDay();
    TDictForm& view = journal.View();
    for (auto _ : state)
        journal.Refresh();
    state.counters["rows"] = view.Rows->rowCount();
}

// The same day's refresh with the photos table empty (0) and with photos on 300,000 of the entries (1).
void DayRefreshPhotos(benchmark::State& state) {
    Journal journal(int(state.range(0)), state.range(1) != 0);
    journal.OneDay();
    TDictForm& view = journal.View();
    for (auto _ : state)
        journal.Refresh();
    state.counters["rows"] = view.Rows->rowCount();
    state.SetLabel(state.range(1) ? "photos on 300,000 entries" : "no photos");
}

void DayRefreshAfterSave(benchmark::State& state) {
    Journal journal(int(state.range(0)));
    journal.OneDay();
    TDictForm& view = journal.View();
    for (auto _ : state) {
        state.PauseTiming();
        TVYKMeasurementImpl measurement; // what the station saves
        std::unique_ptr<TVYKWeighing> total = std::make_unique<TVYKWeighingImpl>();
        total->Type = WEIGHING_VEHICLE;
        total->Weight = 40000;
        total->TimeStamp = QDateTime(journal.LastDay, QTime(13, 0));
        measurement.AddWeighing(total);
        measurement.TimeStamp = QDateTime(journal.LastDay, QTime(13, 0));
        measurement.Save();
        state.ResumeTiming();
        journal.Refresh(); // what the station's announced save runs
    }
    state.counters["rows"] = view.Rows->rowCount();
}

void WholeJournalFirstScreen(benchmark::State& state) {
    Journal journal(int(state.range(0)));
    journal.Whole();
    TDictForm& view = journal.View();
    for (auto _ : state) {
        view.Refresh();
        benchmark::DoNotOptimize(view.DBGrid->viewport()->grab()); // the first screen painted
    }
    state.counters["rows"] = view.Rows->rowCount();
}

void WholeJournalLoaded(benchmark::State& state) {
    Journal journal(int(state.range(0)));
    journal.Whole();
    TDictForm& view = journal.View();
    for (auto _ : state)
        journal.Refresh();
    state.counters["rows"] = view.Rows->rowCount();
    state.counters["peak_anon_mb"] = journal.PeakAnonymousMb;
    state.counters["peak_rss_with_mapped_db_mb"] = PeakRssMb();
}

void PlateFilterOverWholeJournal(benchmark::State& state) {
    Journal journal(int(state.range(0)));
    journal.Whole();
    TDictForm& view = journal.View();
    TFilter* plate = journal.List->DictConfig()->FindFilter(QStringLiteral("regmark"));
    view.FilterMenuClick(plate);
    journal.FinishLoading();
    QLineEdit* edit = view.Bars->BarOf(plate)->findChild<QLineEdit*>();
    int round = 0;
    for (auto _ : state)
        edit->setText(QStringLiteral("А%1").arg(100 + round++ % 50)); // one keystroke's re-filter
    state.counters["rows_shown"] = view.Rows->rowCount();
}

} // namespace

BENCHMARK(DayRefresh)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(DayRefreshPhotos)->Args({1'000'000, 0})->Args({1'000'000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(DayRefreshAfterSave)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeJournalFirstScreen)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeJournalLoaded)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(PlateFilterOverWholeJournal)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(5);
