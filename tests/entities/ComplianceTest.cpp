// Axle-load compliance: the limits file and the verdict on a measurement.
#include "AxleLimits.h"
#include "Compliance.h"
#include "Measurement.h"
#include "JournalEntry.h"
#include "Weighing.h"

#include "StorageFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <limits>
#include <sys/stat.h>

namespace {

QString ShippedLimits() {
    QFile file(QStringLiteral(VYK_DIST_DIR "/config/limits.ini"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A measurement as the station makes it: axles (axle-group mode), bogies (weight, axles) or a whole vehicle.
std::unique_ptr<TVYKMeasurementImpl> Measured(const QList<int>& axles, const QList<std::pair<int, int>>& bogies = {},
                                              int whole = 0) {
    auto measurement = std::make_unique<TVYKMeasurementImpl>();
    const auto add = [&](int type, int weight, int num, int axleCount) {
        std::unique_ptr<TVYKWeighing> weighing = std::make_unique<TVYKWeighingImpl>();
        weighing->Type = type;
        weighing->Weight = weight;
        weighing->Num = num;
        weighing->AxleCount = axleCount;
        measurement->AddWeighing(weighing);
    };
    for (int i = 0; i < axles.size(); ++i)
        add(WEIGHING_AXLE, axles[i], i + 1, 0);
    for (int i = 0; i < bogies.size(); ++i)
        add(WEIGHING_BOGIE, bogies[i].first, i + 1, bogies[i].second);
    if (whole > 0)
        add(WEIGHING_VEHICLE, whole, 0, 0);
    return measurement;
}

} // namespace

// The shipped example limits (roads of 10 t per axle) against the cases a weighbridge meets.
TEST(Compliance, MeasurementsAgainstTheShippedLimits) {
    const TAxleLimits shipped = TAxleLimits::Parse(ShippedLimits(), QStringLiteral("limits.ini"));
    ASSERT_TRUE(shipped.Loaded) << shipped.Error.toStdString();
    struct TCase {
        const char* Name;
        std::unique_ptr<TVYKMeasurementImpl> Measurement;
        TTrailer Trailer;
        double Tolerance;
        TVerdict Verdict;
        qint64 LargestExcess;
        const char* Text;
    };
    TCase cases[] = {
        {"a legal 5-axle road train at 40,000 kg", Measured({8000, 8000, 8000, 8000, 8000}), TTrailer::Yes, 0, TVerdict::Ok, 0,
         "Нагрузки в пределах допустимых"},
        {"one axle of 11,200 kg", Measured({6000, 11200, 7500}), TTrailer::No, 0, TVerdict::Over, 1200,
         "Перегруз оси 2: +1 200 кг (12 %)"},
        {"a three-axle group of 25,000 kg", Measured({}, {{7000, 1}, {25000, 3}}), TTrailer::Yes, 0, TVerdict::Over, 1000,
         "Перегруз тележки 2 (3 оси): +1 000 кг (4 %)"},
        {"a 4-axle lorry at 33,000 kg", Measured({7000, 8000, 9000, 9000}), TTrailer::No, 0, TVerdict::Over, 1000,
         "Перегруз ТС: +1 000 кг (3 %)"},
        {"the same lorry called a road train", Measured({7000, 8000, 9000, 9000}), TTrailer::Yes, 0, TVerdict::Over, 1000,
         "Перегруз ТС: +1 000 кг (3 %)"},
        {"a tolerance of 5 % takes in an excess of 3 %", Measured({7000, 8000, 9000, 9000}), TTrailer::No, 5, TVerdict::Ok, 0,
         "Нагрузки в пределах допустимых (допуск 5 %)"},
        {"a tolerance of 5 % leaves some of an excess of 12 %", Measured({6000, 11200, 7500}), TTrailer::No, 5, TVerdict::Over,
         640, "Перегруз оси 2: +640 кг (6 %) (допуск 5 %)"},
        {"a few kilograms over", Measured({6000, 10030, 7500}), TTrailer::No, 0, TVerdict::Over, 30,
         "Перегруз оси 2: +30 кг (<1 %)"},
        {"a 6-axle road train at 44,000 kg", Measured({7000, 7000, 7500, 7500, 7500, 7500}), TTrailer::Yes, 0, TVerdict::Ok, 0,
         "Нагрузки в пределах допустимых"},
        {"the same 6 axles without a trailer", Measured({7000, 7000, 7500, 7500, 7500, 7500}), TTrailer::No, 0, TVerdict::Over,
         4000, "Перегруз ТС: +4 000 кг (10 %)"},
        {"trailer not known at the station: the lenient limit", Measured({7000, 7000, 7500, 7500, 7500, 7500}),
         TTrailer::NotKnown, 0, TVerdict::Ok, 0, "Нагрузки в пределах допустимых"},
        {"weighed whole: the axles, and so the limit, unknown", Measured({}, {}, 41000), TTrailer::Yes, 0, TVerdict::Unknown, 0,
         "Нагрузки не проверены: ТС взвешено целиком, число осей не известно"},
        {"a bogie of four axles: the file gives no limit for it", Measured({}, {{20000, 4}}), TTrailer::No, 0, TVerdict::Unknown,
         0, "Допустимые нагрузки заданы не для всех взвешиваний"},
        {"a single axle weighed as a bogie of one", Measured({}, {{10500, 1}, {14000, 2}}), TTrailer::No, 0, TVerdict::Over, 500,
         "Перегруз оси 1: +500 кг (5 %)"},
    };
    for (TCase& test : cases) {
        TAxleLimits limits = shipped;
        limits.TolerancePercent = test.Tolerance;
        const TCompliance result = CheckCompliance(*test.Measurement, test.Trailer, limits);
        EXPECT_EQ(result.Verdict, test.Verdict) << test.Name;
        EXPECT_EQ(result.LargestExcess, test.LargestExcess) << test.Name;
        EXPECT_EQ(result.VerdictText(), QString::fromUtf8(test.Text)) << test.Name;
    }
}

// Half-way through a vehicle the station compares the total with the most lenient limit of this axle count or more:
// a legal 6-axle road train of 44 t is not overloaded after its third axle; the same three axles as a whole vehicle
// are.
TEST(Compliance, AVehicleHalfWayIsNotCalledOverloaded) {
    const TAxleLimits shipped = TAxleLimits::Parse(ShippedLimits(), QStringLiteral("limits.ini"));
    const auto firstThree = Measured({7500, 9500, 9500});
    EXPECT_EQ(CheckCompliance(*firstThree, TTrailer::NotKnown, shipped, true).Verdict, TVerdict::Ok);
    EXPECT_EQ(CheckCompliance(*firstThree, TTrailer::NotKnown, shipped, false).Verdict, TVerdict::Over);
    const auto heavyAxle = Measured({7500, 10500});
    EXPECT_EQ(CheckCompliance(*heavyAxle, TTrailer::NotKnown, shipped, true).VerdictText(),
              QStringLiteral("Перегруз оси 2: +500 кг (5 %)")); // an axle is over whatever comes after it
}

// An axle count the file does not list is Unknown, not Ok; every check carries its limit and excess.
TEST(Compliance, WhatTheFileDoesNotCoverIsUnknown) {
    const TAxleLimits limits = TAxleLimits::Parse(QStringLiteral("[limits]\naxle=10000\n[vehicle]\n2=18000\n3=25000\n"),
                                                  QStringLiteral("limits.ini"));
    ASSERT_TRUE(limits.Loaded);
    const auto lorry = Measured({6000, 7000, 7000, 7000});
    const TCompliance result = CheckCompliance(*lorry, TTrailer::No, limits);
    EXPECT_EQ(result.Verdict, TVerdict::Unknown);
    ASSERT_EQ(result.Checks.size(), 5);
    EXPECT_EQ(result.Checks[0].Verdict, TVerdict::Ok);
    EXPECT_EQ(result.Checks[0].Limit, 10000);
    EXPECT_EQ(result.Checks[4].What, TLoadCheck::Vehicle);
    EXPECT_EQ(result.Checks[4].Limit, 0);
    EXPECT_EQ(result.Checks[4].Verdict, TVerdict::Unknown);
    // no file: nothing checked, nothing said to be in order
    EXPECT_EQ(CheckCompliance(*lorry, TTrailer::No, TAxleLimits{}).Verdict, TVerdict::Unknown);
    EXPECT_TRUE(CheckCompliance(*lorry, TTrailer::No, TAxleLimits{}).Checks.isEmpty());
}

TEST(AxleLimits, ADamagedFileNamesItsLineAndAMissingOneChecksNothing) {
    struct TCase {
        const char* Text;
        const char* Error;
    };
    const TCase cases[] = {
        {"[limits]\naxle=10000\ngroup2=восемнадцать\n", "limits.ini, строка 3: «group2=восемнадцать» — нагрузка — целое число килограммов от 1 до 100000"},
        {"[limits]\naxle=-5\n", "limits.ini, строка 2: «axle=-5» — нагрузка — целое число килограммов от 1 до 100000"},
        {"; note\n[vehicle]\n12=40000\n", "limits.ini, строка 3: «12=40000» — число осей — от 2 до 9"},
        {"[limits]\ntolerance=150\n", "limits.ini, строка 2: «tolerance=150» — допуск — число процентов от 0 до 10"},
        {"[wheels]\n", "limits.ini, строка 1: «[wheels]» — неизвестный раздел (есть [limits], [vehicle], [road_train])"},
        {"axle=10000\n", "limits.ini, строка 1: «axle=10000» — строка вне раздела"},
        {"[limits]\naxle 10000\n", "limits.ini, строка 2: «axle 10000» — нужна строка вида ключ=значение"},
        {"[limits]\nwheel=10000\n", "limits.ini, строка 2: «wheel=10000» — неизвестный ключ"},
    };
    for (const TCase& test : cases) {
        const TAxleLimits limits = TAxleLimits::Parse(QString::fromUtf8(test.Text), QStringLiteral("limits.ini"));
        EXPECT_FALSE(limits.Loaded) << test.Text;
        EXPECT_EQ(limits.Error, QString::fromUtf8(test.Error)) << test.Text;
    }
    // comments after a value or a section, as the README's example has them
    const TAxleLimits good = TAxleLimits::Parse(
        QStringLiteral("[limits]\ntolerance=2,5 ; for the scales\naxle=10000 # a single axle\n[vehicle]   ; alone\n2=18000\n"),
        QStringLiteral("limits.ini"));
    EXPECT_TRUE(good.Loaded) << good.Error.toStdString();
    EXPECT_DOUBLE_EQ(good.TolerancePercent, 2.5);
    EXPECT_EQ(good.Vehicle.at(2), 18000);
    QTemporaryDir folder;
    const TAxleLimits missing = TAxleLimits::Read(folder.path() + QStringLiteral("/limits.ini"));
    EXPECT_FALSE(missing.Loaded);
    EXPECT_TRUE(missing.Error.isEmpty());
}

// A number that is no sane limit never reaches a comparison: "nan" in any case read as a tolerance made every
// vehicle "within limits", and a key given twice silently took its last value.
TEST(AxleLimits, ANumberOutOfRangeOrGivenTwiceIsAnErrorNamingItsLines) {
    struct TCase {
        const char* Text;
        const char* Error;
    };
    const TCase cases[] = {
        {"[limits]\ntolerance=nan\n", "строка 2: «tolerance=nan» — допуск — число процентов от 0 до 10"},
        {"[limits]\ntolerance=NaN\n", "строка 2: «tolerance=NaN» — допуск — число процентов от 0 до 10"},
        {"[limits]\ntolerance=NAN\n", "строка 2: «tolerance=NAN» — допуск — число процентов от 0 до 10"},
        {"[limits]\ntolerance=-nan\n", "строка 2: «tolerance=-nan» — допуск — число процентов от 0 до 10"},
        {"[limits]\ntolerance=inf\n", "строка 2: «tolerance=inf» — допуск — число процентов от 0 до 10"},
        {"[limits]\ntolerance=-INF\n", "строка 2: «tolerance=-INF» — допуск — число процентов от 0 до 10"},
        {"[limits]\ntolerance=1e400\n", "строка 2: «tolerance=1e400» — допуск — число процентов от 0 до 10"},
        {"[limits]\ntolerance=99,9999\n", "строка 2: «tolerance=99,9999» — допуск — число процентов от 0 до 10"},
        {"[limits]\ntolerance=10.01\n", "строка 2: «tolerance=10.01» — допуск — число процентов от 0 до 10"},
        {"[limits]\naxle=100001\n", "строка 2: «axle=100001» — нагрузка — целое число килограммов от 1 до 100000"},
        {"[limits]\naxle=9223372036854775807\n",
         "строка 2: «axle=9223372036854775807» — нагрузка — целое число килограммов от 1 до 100000"},
        {"[limits]\naxle=0\n", "строка 2: «axle=0» — нагрузка — целое число килограммов от 1 до 100000"},
        {"[limits]\naxle=10000\ngroup2=18000\nAxle=99999\n", "строка 4: «Axle=99999» — ключ уже задан в строке 2"},
        {"[vehicle]\n2=18000\n[road_train]\n2=20000\n[VEHICLE]\n3=25000\n",
         "строка 5: «[VEHICLE]» — раздел уже начат в строке 1"},
        {"[vehicle]\n2=18000\n02=40000\n", "строка 3: «02=40000» — ключ уже задан в строке 2"},
    };
    for (const TCase& test : cases) {
        const TAxleLimits limits = TAxleLimits::Parse(QString::fromUtf8(test.Text), QStringLiteral("limits.ini"));
        EXPECT_FALSE(limits.Loaded) << test.Text;
        EXPECT_EQ(limits.Error, QStringLiteral("limits.ini, ") + QString::fromUtf8(test.Error)) << test.Text;
    }
    // the edges themselves are limits
    const TAxleLimits edges = TAxleLimits::Parse(QStringLiteral("[limits]\ntolerance=10\naxle=100000\ngroup2=1\n"),
                                                 QStringLiteral("limits.ini"));
    EXPECT_TRUE(edges.Loaded) << edges.Error.toStdString();
}

// Limits that came by another road than the file get the same care: the arithmetic never overflows and an insane
// tolerance or a negative weight is never "within limits".
TEST(Compliance, InsaneLimitsOrWeightsAreNeverWithinLimits) {
    const auto lorry = Measured({15000, 15000}, {}, 30000);
    const auto damaged = Measured({-5, std::numeric_limits<int>::max()}, {}, std::numeric_limits<int>::min());
    for (const double tolerance : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(), 99.9999, -1.0, 1e300}) {
        TAxleLimits limits;
        limits.Loaded = true;
        limits.TolerancePercent = tolerance;
        limits.Axle = 10000;
        limits.Vehicle[2] = 18000;
        for (const auto* measurement : {lorry.get(), damaged.get()}) {
            const TCompliance result = CheckCompliance(*measurement, TTrailer::No, limits);
            EXPECT_EQ(result.Verdict, TVerdict::Unknown) << tolerance;
            EXPECT_NE(result.VerdictText(), QStringLiteral("Нагрузки в пределах допустимых")) << tolerance;
        }
    }
    // a bogie's axle count is a stored number too: a damaged one neither overflows the numbering nor passes
    const auto wildBogies = Measured({}, {{20000, std::numeric_limits<int>::max()}, {25000, 2}});
    TAxleLimits sane;
    sane.Loaded = true;
    sane.TolerancePercent = 10;
    sane.Axle = 100000;
    const TCompliance extreme = CheckCompliance(*damaged, TTrailer::No, sane);
    ASSERT_NE(extreme.AxleCheck(2), nullptr);
    EXPECT_EQ(extreme.AxleCheck(2)->Verdict, TVerdict::Over);
    EXPECT_EQ(extreme.AxleCheck(1)->Verdict, TVerdict::Unknown); // a negative weight is a damaged row
    sane.Group[2] = 18000;
    EXPECT_EQ(CheckCompliance(*wildBogies, TTrailer::No, sane).Verdict, TVerdict::Over);
}

// A file that is no page of text is refused unread, at once: /dev/zero as the file exhausted memory, a pipe would
// block the station's start. What was refused is kept as such, so the card of a weighing then says nothing either.
TEST(AxleLimits, AFileThatIsNoPageOfTextIsRefusedUnreadAndKeptAsRefused) {
    QTemporaryDir folder;
    const QString config = folder.path() + QLatin1Char('/');
    const QString path = config + QStringLiteral("limits.ini");
    const QDateTime monday(QDate(2026, 12, 7), QTime(8, 0));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[limits]\naxle=10000\n");
    }
    TAxleLimits::KeepCurrent(config, monday);
    struct TCase {
        const char* Name;
        std::function<void()> Make;
        const char* Error;
    };
    const TCase cases[] = {
        {"2 MB", [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("[limits]\naxle=10000\n");
             file.write(QByteArray(2 * 1024 * 1024, ';'));
         }, "limits.ini: файл больше 1 МБ: не читается"},
        {"/dev/zero", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); },
         "limits.ini: не обычный файл (устройство, канал или папка): не читается"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         "limits.ini: не обычный файл (устройство, канал или папка): не читается"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); },
         "limits.ini: не обычный файл (устройство, канал или папка): не читается"},
    };
    int day = 1;
    for (const TCase& test : cases) {
        QFile::remove(path);
        QDir(path).removeRecursively();
        test.Make();
        QElapsedTimer clock;
        clock.start();
        const TAxleLimits limits = TAxleLimits::Read(path);
        EXPECT_FALSE(limits.Loaded) << test.Name;
        EXPECT_EQ(limits.Error, QString::fromUtf8(test.Error)) << test.Name;
        const QDateTime later = monday.addDays(day++);
        EXPECT_TRUE(TAxleLimits::KeepCurrent(config, later).isEmpty()) << test.Name;
        EXPECT_LT(clock.elapsed(), 5000) << test.Name;
        EXPECT_FALSE(TAxleLimits::InForceAt(config, later.addSecs(60)).Loaded) << test.Name;
        EXPECT_EQ(TAxleLimits::InForceAt(config, monday.addSecs(3600)).Axle, 10000) << test.Name;
    }
}

// The journal asks for the limits at every refresh: a file is read once per change, and every change is seen.
TEST(AxleLimits, AFileIsReadOncePerChange) {
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/limits.ini");
    const auto write = [&](const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    // the file was written a while ago: a file written within the last seconds is read at every call
    const auto age = [&] {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    };
    write("[limits]\naxle=10000\n");
    EXPECT_EQ(TAxleLimits::Read(path).Axle, 10000);
    const quint64 fresh = TAxleLimits::FilesRead();
    EXPECT_EQ(TAxleLimits::Read(path).Axle, 10000);
    EXPECT_EQ(TAxleLimits::FilesRead(), fresh + 1);
    age();
    const quint64 before = TAxleLimits::FilesRead();
    EXPECT_EQ(TAxleLimits::Read(path).Axle, 10000);
    for (int refresh = 0; refresh < 5; ++refresh)
        EXPECT_EQ(TAxleLimits::Read(path).Axle, 10000);
    EXPECT_EQ(TAxleLimits::FilesRead(), before + 1);
    // the same size, its time set back as it was: still a change (the inode's change time moved)
    write("[limits]\naxle=11000\n");
    age();
    EXPECT_EQ(TAxleLimits::Read(path).Axle, 11000);
    // replaced by another file, as an editor saves
    write("[limits]\naxle=12000\n");
    QFile::rename(path, path + QStringLiteral(".old"));
    write("[limits]\naxle=12500\n");
    EXPECT_EQ(TAxleLimits::Read(path).Axle, 12500);
    QFile::remove(path);
    EXPECT_FALSE(TAxleLimits::Read(path).Loaded);
    EXPECT_EQ(TAxleLimits::FilesRead(), before + 3);
}

// The card prints the limits in force when the vehicle was weighed: each change of the file is kept with its time.
TEST(AxleLimits, TheLimitsInForceAtAMomentAreTheOnesKeptBeforeIt) {
    QTemporaryDir folder;
    const QString config = folder.path() + QLatin1Char('/');
    const auto write = [&](int axle) {
        QFile file(config + QStringLiteral("limits.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[limits]\naxle=%1\n").arg(axle).toUtf8());
    };
    const QDateTime monday(QDate(2026, 12, 7), QTime(8, 0)), thursday(QDate(2026, 12, 10), QTime(8, 0));
    write(10000);
    TAxleLimits::KeepCurrent(config, monday);
    TAxleLimits::KeepCurrent(config, monday.addSecs(3600)); // unchanged: nothing new kept
    write(11500);
    TAxleLimits::KeepCurrent(config, thursday);
    EXPECT_EQ(QDir(config + QStringLiteral("limits")).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(TAxleLimits::InForceAt(config, monday.addDays(1)).Axle, 10000);
    EXPECT_EQ(TAxleLimits::InForceAt(config, thursday.addSecs(60)).Axle, 11500);
    // before the first kept: which limits were in force is not known
    EXPECT_FALSE(TAxleLimits::InForceAt(config, monday.addDays(-30)).Loaded);
    // a copy of another name in the folder is no version, and makes no new one at every start
    QFile::copy(config + QStringLiteral("limits.ini"), config + QStringLiteral("limits/limits-backup.ini"));
    TAxleLimits::KeepCurrent(config, thursday.addDays(1));
    EXPECT_EQ(QDir(config + QStringLiteral("limits")).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(TAxleLimits::InForceAt(config, thursday.addDays(2)).Axle, 11500);
    // the file taken away on Saturday: from then on no limits were in force; once said, not said again
    const QDateTime saturday(QDate(2026, 12, 12), QTime(8, 0));
    QFile::remove(config + QStringLiteral("limits.ini"));
    TAxleLimits::KeepCurrent(config, saturday);
    TAxleLimits::KeepCurrent(config, saturday.addDays(1));
    EXPECT_EQ(QDir(config + QStringLiteral("limits")).entryList(QDir::Files).size(), 4);
    EXPECT_FALSE(TAxleLimits::InForceAt(config, saturday.addSecs(60)).Loaded);
    EXPECT_EQ(TAxleLimits::InForceAt(config, saturday.addSecs(-60)).Axle, 11500);
}
