#include "AxleLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

const QString kFileName = QStringLiteral("limits.ini");
const QString kHistoryFolder = QStringLiteral("limits");
const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");

// A permitted load: a whole number of kilograms above zero and below a thousand tonnes.
bool Kilograms(const QString& text, int& value) {
    bool whole = false;
    const int number = text.toInt(&whole);
    if (!whole || number <= 0 || number > 1000000)
        return false;
    value = number;
    return true;
}

QString ReadText(const QString& path, bool& exists, bool* readable = nullptr) {
    QFile file(path);
    exists = file.exists();
    const bool opened = exists && file.open(QIODevice::ReadOnly);
    if (readable)
        *readable = opened;
    return opened ? QString::fromUtf8(file.readAll()) : QString();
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
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return fail(number, line, QStringLiteral("нужна строка вида ключ=значение"));
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        int kilograms = 0;
        if (section == QLatin1String("limits") && key == QLatin1String("tolerance")) {
            bool ok = false;
            const double percent = QString(value).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (!ok || percent < 0 || percent >= 100)
                return fail(number, line, QStringLiteral("допуск — число процентов, не меньше 0 и меньше 100"));
            limits.TolerancePercent = percent;
            continue;
        }
        if (!Kilograms(value, kilograms))
            return fail(number, line, QStringLiteral("нагрузка — целое число килограммов больше нуля"));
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

TAxleLimits TAxleLimits::Read(const QString& path) {
    bool exists = false, readable = false;
    const QString text = ReadText(path, exists, &readable);
    if (!exists)
        return {};
    if (!readable) {
        TAxleLimits unreadable;
        unreadable.Error = QStringLiteral("%1: файл не читается").arg(QFileInfo(path).fileName());
        return unreadable;
    }
    return Parse(text, QFileInfo(path).fileName());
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
    bool exists = false;
    const QString current = ReadText(configDir + kFileName, exists);
    const QStringList kept = History(configDir);
    // a file taken away is kept as an empty version: weighings from then on were checked against nothing
    if (!exists && (kept.isEmpty() || QFileInfo(configDir + kHistoryFolder + QLatin1Char('/') + kept.last()).size() == 0))
        return {};
    if (!kept.isEmpty()) {
        bool keptExists = false;
        if (ReadText(configDir + kHistoryFolder + QLatin1Char('/') + kept.last(), keptExists) == current)
            return {};
    }
    QDir().mkpath(configDir + kHistoryFolder);
    QFile copy(configDir + kHistoryFolder + QStringLiteral("/limits-") + now.toString(kStampFormat) + QStringLiteral(".ini"));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(current.toUtf8()) < 0)
        return QStringLiteral("не удалось сохранить %1: карточки напечатают допустимые нагрузки, действующие сейчас")
            .arg(copy.fileName());
    return {};
}
