#include "AxleLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <mutex>
#include <sys/stat.h>

namespace {

const QString kFileName = QStringLiteral("limits.ini");
const QString kHistoryFolder = QStringLiteral("limits");
const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");

// A limits file is a page of text: anything larger is not one, and reading it would stall the station's start and
// every refresh of the journal.
constexpr qint64 kMaxFileBytes = 1024 * 1024;
constexpr int kMaxKilograms = 100000;
constexpr double kMaxTolerancePercent = 10;
constexpr qint64 kRacyNanoseconds = 3'000'000'000;

// A permitted load: a whole number of kilograms, from one to a hundred tonnes.
bool Kilograms(const QString& text, int& value) {
    bool whole = false;
    const int number = text.toInt(&whole);
    if (!whole || number < 1 || number > kMaxKilograms)
        return false;
    value = number;
    return true;
}

// The text of a limits file. A device, a pipe or a folder under that name is refused before it is opened (reading
// /dev/zero never ends, a pipe blocks), and so is a file too large to be one.
struct TFileText {
    bool Exists = false;
    QString Refused; // why the file was not read
    QString Text;
};

TFileText ReadText(const QString& path) {
    TFileText read;
    const QFileInfo info(path);
    read.Exists = info.exists();
    if (!read.Exists)
        return read;
    if (!info.isFile()) {
        read.Refused = QStringLiteral("не обычный файл (устройство, канал или папка): не читается");
        return read;
    }
    QFile file(path);
    if (info.size() > kMaxFileBytes || !file.open(QIODevice::ReadOnly)) {
        read.Refused = info.size() > kMaxFileBytes ? QStringLiteral("файл больше 1 МБ: не читается")
                                                   : QStringLiteral("файл не читается");
        return read;
    }
    const QByteArray bytes = file.read(kMaxFileBytes + 1); // it may have grown since
    if (bytes.size() > kMaxFileBytes)
        read.Refused = QStringLiteral("файл больше 1 МБ: не читается");
    else
        read.Text = QString::fromUtf8(bytes);
    return read;
}

// What a file is, as far as telling a change goes: a write changes its size or times, a replacement its inode.
struct TFileStamp {
    qint64 Device = 0, Inode = 0, Size = 0, Modified = 0, Changed = 0;
    bool operator==(const TFileStamp&) const = default;
};

bool StampFile(const QString& path, TFileStamp& stamp) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    stamp = {qint64(status.st_dev), qint64(status.st_ino), qint64(status.st_size),
             qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
             qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec};
    return true;
}

// Files read, by path, with what they were when read: the journal asks at every refresh and a card at every print,
// and an unchanged file is not read again.
struct TReadFiles {
    std::mutex Guard;
    QHash<QString, std::pair<TFileStamp, TAxleLimits>> Files;
    quint64 Parsed = 0;
};

TReadFiles& ReadFiles() {
    static TReadFiles files;
    return files;
}

QDateTime StampOf(const QString& name) {
    return name.size() == 26 ? QDateTime::fromString(name.mid(7, 15), kStampFormat) : QDateTime();
}

// The kept versions, oldest first; a file of another name there (a copy, a note) is none of them.
QStringList History(const QString& configDir) {
    QStringList names = QDir(configDir + kHistoryFolder).entryList({QStringLiteral("limits-*.ini")}, QDir::Files, QDir::Name);
    names.removeIf([](const QString& name) { return !StampOf(name).isValid(); });
    return names;
}

} // namespace

TAxleLimits TAxleLimits::Parse(const QString& text, const QString& file) {
    TAxleLimits limits;
    const auto fail = [&](int line, const QString& content, const QString& why) {
        TAxleLimits damaged;
        damaged.Error = QStringLiteral("%1, строка %2: «%3» — %4").arg(file).arg(line).arg(content, why);
        return damaged;
    };
    QString section;
    // where each section began and each key was given: a second one would silently win over the first
    QHash<QString, int> sectionLines, keyLines;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // a comment runs from ";" or "#" to the end of the line
        if (const qsizetype comment = line.indexOf(QRegularExpression(QStringLiteral("[;#]"))); comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        const int number = i + 1;
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return fail(number, line, QStringLiteral("раздел не закрыт скобкой"));
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            if (section != QLatin1String("limits") && section != QLatin1String("vehicle") && section != QLatin1String("road_train"))
                return fail(number, line, QStringLiteral("неизвестный раздел (есть [limits], [vehicle], [road_train])"));
            if (const int earlier = sectionLines.value(section); earlier > 0)
                return fail(number, line, QStringLiteral("раздел уже начат в строке %1").arg(earlier));
            sectionLines.insert(section, number);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return fail(number, line, QStringLiteral("нужна строка вида ключ=значение"));
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        if (!section.isEmpty()) {
            // "02" and "2" are one axle count
            bool numeric = false;
            const int axles = key.toInt(&numeric);
            const QString where = section + QLatin1Char('/') + (numeric ? QString::number(axles) : key);
            if (const int earlier = keyLines.value(where); earlier > 0)
                return fail(number, line, QStringLiteral("ключ уже задан в строке %1").arg(earlier));
            keyLines.insert(where, number);
        }
        int kilograms = 0;
        if (section == QLatin1String("limits") && key == QLatin1String("tolerance")) {
            bool ok = false;
            const double percent = QString(value).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            // "nan" and "inf" read as numbers: neither may ever pass as a tolerance
            if (!ok || !SaneTolerance(percent))
                return fail(number, line, QStringLiteral("допуск — число процентов от 0 до 10"));
            limits.TolerancePercent = percent;
            continue;
        }
        if (!Kilograms(value, kilograms))
            return fail(number, line, QStringLiteral("нагрузка — целое число килограммов от 1 до 100000"));
        if (section == QLatin1String("limits") && key == QLatin1String("axle")) {
            limits.Axle = kilograms;
        } else if (section == QLatin1String("limits") && (key == QLatin1String("group2") || key == QLatin1String("group3"))) {
            limits.Group[key.back().digitValue()] = kilograms;
        } else if (section == QLatin1String("vehicle") || section == QLatin1String("road_train")) {
            bool whole = false;
            const int axles = key.toInt(&whole);
            if (!whole || axles < 2 || axles > 9)
                return fail(number, line, QStringLiteral("число осей — от 2 до 9"));
            (section == QLatin1String("vehicle") ? limits.Vehicle : limits.RoadTrain)[axles] = kilograms;
        } else if (section.isEmpty()) {
            return fail(number, line, QStringLiteral("строка вне раздела"));
        } else {
            return fail(number, line, QStringLiteral("неизвестный ключ"));
        }
    }
    limits.Loaded = true;
    return limits;
}

bool TAxleLimits::SaneTolerance(double percent) {
    return std::isfinite(percent) && percent >= 0 && percent <= kMaxTolerancePercent;
}

TAxleLimits TAxleLimits::Read(const QString& path) {
    TReadFiles& files = ReadFiles();
    TFileStamp stamp;
    const bool stamped = StampFile(path, stamp);
    {
        std::lock_guard lock(files.Guard);
        if (const auto known = files.Files.constFind(path); stamped && known != files.Files.cend() && known->first == stamp)
            return known->second;
        files.Files.remove(path);
    }
    const TFileText read = ReadText(path);
    if (!read.Exists)
        return {};
    TAxleLimits limits;
    if (!read.Refused.isEmpty())
        limits.Error = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), read.Refused);
    else
        limits = Parse(read.Text, QFileInfo(path).fileName());
    std::lock_guard lock(files.Guard);
    ++files.Parsed;
    // stamped before the read: a write during it shows as a change next time. A file written within the last
    // seconds is not kept: a second write of the same size within one tick of a coarse clock (vfat, a network
    // share) would leave the stamp as it was
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000;
    if (stamped && now - stamp.Modified > kRacyNanoseconds)
        files.Files.insert(path, {stamp, limits});
    return limits;
}

quint64 TAxleLimits::FilesRead() {
    std::lock_guard lock(ReadFiles().Guard);
    return ReadFiles().Parsed;
}

TAxleLimits TAxleLimits::InForceAt(const QString& configDir, const QDateTime& moment) {
    const QStringList kept = History(configDir);
    if (kept.isEmpty())
        return Read(configDir + kFileName); // no history kept (yet): the file as it is
    QString chosen;
    for (const QString& name : kept)
        if (StampOf(name) <= moment)
            chosen = name;
    if (chosen.isEmpty())
        return {}; // weighed before the first limits the station saw: which were in force is not known
    const QString path = configDir + kHistoryFolder + QLatin1Char('/') + chosen;
    if (QFileInfo(path).size() == 0)
        return {}; // kept empty: the file had been taken away, no limits were in force
    return Read(path);
}

QString TAxleLimits::KeepCurrent(const QString& configDir, const QDateTime& now) {
    const TFileText read = ReadText(configDir + kFileName);
    // a file refused unread is kept as its refusal, a line no reading takes for limits: the cards of the weighings
    // checked against nothing then say nothing either
    const QString current = read.Refused.isEmpty() ? read.Text : QStringLiteral("%1: %2\n").arg(kFileName, read.Refused);
    const QStringList kept = History(configDir);
    // a file taken away is kept as an empty version: weighings from then on were checked against nothing
    if (!read.Exists && (kept.isEmpty() || QFileInfo(configDir + kHistoryFolder + QLatin1Char('/') + kept.last()).size() == 0))
        return {};
    if (!kept.isEmpty() && ReadText(configDir + kHistoryFolder + QLatin1Char('/') + kept.last()).Text == current)
        return {};
    QDir().mkpath(configDir + kHistoryFolder);
    QFile copy(configDir + kHistoryFolder + QStringLiteral("/limits-") + now.toString(kStampFormat) + QStringLiteral(".ini"));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(current.toUtf8()) < 0)
        return QStringLiteral("не удалось сохранить %1: карточки напечатают допустимые нагрузки, действующие сейчас")
            .arg(copy.fileName());
    return {};
}
