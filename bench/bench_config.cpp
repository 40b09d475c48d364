// Reading a dictionary configuration of 20,000 columns (four keys each) the way a list view reads it: the file
// once, then every key of every column. Goal: well under a second (a scan of the file per key took 7 s).
//
//   build/bench/bench_config
#include "IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void ReadEveryColumnOfALargeDict(benchmark::State& state) {
    const int columns = int(state.range(0));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.dict"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("[main]\nSQL=select * from records\n");
        for (int i = 0; i < columns; ++i)
            file.write(QStringLiteral("[column%1]\nFieldName=field%1\nTitle=Колонка %1\nMinWidth=40\nVisible=1\n")
                           .arg(i)
                           .toUtf8());
    }
    for (auto _ : state) {
        const IniFile dict(path);
        qint64 sum = 0;
        for (int i = 0; dict.SectionExists(QStringLiteral("column%1").arg(i)); ++i) {
            const QString section = QStringLiteral("column%1").arg(i);
            sum += dict.ReadString(section, QStringLiteral("FieldName"), {}).size();
            sum += dict.ReadString(section, QStringLiteral("Title"), {}).size();
            sum += dict.ReadInteger(section, QStringLiteral("MinWidth"), 0);
            sum += dict.ReadBool(section, QStringLiteral("Visible"), false);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * columns * 4);
}

} // namespace

BENCHMARK(ReadEveryColumnOfALargeDict)->Arg(200)->Arg(20'000)->Unit(benchmark::kMillisecond);
