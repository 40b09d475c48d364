#include "AuditedSettingsFile.h"

#include "AuditCapture.h"
#include "StorageServices.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

const QString kMissing = QStringLiteral("нет файла\n");

QString FileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : kMissing;
}

bool IsPasswordKey(const QString& key) { return key.trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) == 0; }

// Walks the lines of an ini text: the section each is in (lower case), and for a key line its key and value.
template <typename Each>
void ForEachLine(const QString& text, Each each) {
    QString section;
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[') && trimmed.contains(u']'))
            section = trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed().toLower();
        const qsizetype equals = trimmed.startsWith(u';') ? -1 : line.indexOf(u'=');
        each(line, section, equals < 0 ? QString() : line.left(equals), equals < 0 ? QString() : line.mid(equals + 1));
    }
}

// Each section's first password, as the program reads it.
QHash<QString, QString> Passwords(const QString& text) {
    QHash<QString, QString> passwords;
    ForEachLine(text, [&](const QString&, const QString& section, const QString& key, const QString& value) {
        if (IsPasswordKey(key) && !passwords.contains(section))
            passwords.insert(section, value.trimmed());
    });
    return passwords;
}

} // namespace

TAuditedSettingsFile::TAuditedSettingsFile(const QString& path, const QString& act)
    : Path(path), Act(act), Before(FileText(path)) {}

TAuditedSettingsFile::~TAuditedSettingsFile() {
    const QString after = FileText(Path);
    if (after == Before)
        return;
    const QString file = QStringLiteral("файл=%1\n").arg(Path);
    try {
        RecordAuditEvent(Act, {}, 0, file + Masked(Before), file + Masked(after, Before));
    } catch (const std::exception& error) {
        ReportStorageError(QString::fromUtf8(error.what()) + QStringLiteral("\n@ TAuditedSettingsFile"),
                           QStringLiteral("Изменение файла %1 не записано в журнал изменений").arg(Path));
    }
}

QString TAuditedSettingsFile::Masked(const QString& text, const QString& earlier) {
    const QHash<QString, QString> before = earlier.isNull() ? QHash<QString, QString>() : Passwords(earlier);
    QStringList lines;
    ForEachLine(text, [&](const QString& line, const QString& section, const QString& key, const QString& value) {
        if (!IsPasswordKey(key) || value.trimmed().isEmpty()) { // an empty password says only that there is none
            // a password written into an address ("http://user:secret@camera/…") is masked there too
            static const QRegularExpression userInfo(QStringLiteral("(://[^/@:\\s]*:)[^/@\\s]*@"));
            lines.append(QString(line).replace(userInfo, QStringLiteral("\\1***@")));
            return;
        }
        const bool changed = !earlier.isNull() && before.value(section) != value.trimmed();
        lines.append(key + QStringLiteral("=***") + (changed ? QStringLiteral(" (изменён)") : QString()));
    });
    return lines.join(u'\n');
}
