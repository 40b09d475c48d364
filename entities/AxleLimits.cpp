#include "AxleLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QString ReadText(const QString& path, bool& exists) {
    QFile file(path);
    exists = file.exists();
    if (!exists || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The kept versions, oldest first.
QStringList History(const QString& configDir) {
    QStringList names = QDir(configDir + kHistoryFolder).entryList({QStringLiteral("limits-*.ini")}, QDir::Files, QDir::Name);
    return names;
}

QDateTime StampOf(const QString& name) {
    return QDateTime::fromString(name.mid(7, 15), kStampFormat);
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
        const QString line = lines[i].trimmed();
        const int number = i + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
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
        QString value = line.mid(equals + 1).trimmed();
        if (const qsizetype comment = value.indexOf(QLatin1Char(';')); comment >= 0)
            value = value.left(comment).trimmed();
        int kilograms = 0;
        if (section == QLatin1String("limits") && key == QLatin1String("tolerance")) {
            bool ok = false;
            const double percent = QString(value).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (!ok || percent < 0 || percent >= 100)
                return fail(number, line, QStringLiteral("допуск — число процентов от 0 до 100"));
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
    bool exists = false;
    const QString text = ReadText(path, exists);
    if (!exists)
        return {};
    return Parse(text, QFileInfo(path).fileName());
}

TAxleLimits TAxleLimits::InForceAt(const QString& configDir, const QDateTime& moment) {
    QString chosen;
    for (const QString& name : History(configDir))
        if (StampOf(name).isValid() && StampOf(name) <= moment)
            chosen = name;
    if (chosen.isEmpty())
        return Read(configDir + kFileName);
    return Read(configDir + kHistoryFolder + QLatin1Char('/') + chosen);
}

void TAxleLimits::KeepCurrent(const QString& configDir, const QDateTime& now) {
    bool exists = false;
    const QString current = ReadText(configDir + kFileName, exists);
    if (!exists)
        return;
    const QStringList kept = History(configDir);
    if (!kept.isEmpty()) {
        bool keptExists = false;
        if (ReadText(configDir + kHistoryFolder + QLatin1Char('/') + kept.last(), keptExists) == current)
            return;
    }
    QDir().mkpath(configDir + kHistoryFolder);
    QFile copy(configDir + kHistoryFolder + QStringLiteral("/limits-") + now.toString(kStampFormat) + QStringLiteral(".ini"));
    if (copy.open(QIODevice::WriteOnly))
        copy.write(current.toUtf8());
}
