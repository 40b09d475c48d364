/*
 * Records a file's change in the audit in two ways. An object built before an edit describes the
 * file then; its destructor describes it again and writes one audit row under the act only when
 * the two descriptions differ. The free function instead compares the file now with the newest
 * audit row of that act for the path. A description is either the whole text or the size and
 * SHA-256, always headed by a path line, which the free function's LIKE pattern relies on.
 */
#include "AuditedFile.h"

#include "AuditCapture.h"
#include "Query.h"
#include "StorageServices.h"

#include <QCryptographicHash>
#include <QFile>

TAuditedFile::TAuditedFile(const QString& path, const QString& act, bool asText)
    : Path(path), Act(act), AsText(asText), Before(Description(path, asText)) {}

TAuditedFile::~TAuditedFile() {
    const QString after = Description(Path, AsText);
    // An edit that writes back the same bytes leaves no row.
    if (after == Before)
        return;
    // The exception is caught here because one leaving a destructor would terminate the program,
    // since destructors are noexcept by default.
    try {
        RecordAuditEvent(Act, {}, 0, Before, after);
    } catch (const std::exception& error) {
        ReportStorageError(QString::fromUtf8(error.what()) + QStringLiteral("\n@ TAuditedFile"),
                           QStringLiteral("Изменение файла %1 не записано в журнал изменений").arg(Path));
    }
}

QString TAuditedFile::Description(const QString& path, bool asText) {
    QFile file(path);
    // A missing or unopenable file has a description of its own, so creating or deleting the file
    // still reads as a change.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("файл=%1\nнет файла\n").arg(path);
    const QByteArray bytes = file.readAll();
    if (asText)
        return QStringLiteral("файл=%1\n").arg(path) + QString::fromUtf8(bytes);
    return QStringLiteral("файл=%1\nразмер=%2\nsha256=%3\n")
        .arg(path)
        .arg(bytes.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
}

void AuditFileSinceLastSeen(const QString& path, const QString& act) {
    if (!AuditAvailable())
        return;
    try {
        // Always the hashed form, so a text-form row written under the same act never matches it.
        const QString now = TAuditedFile::Description(path, false);
        TQuery query;
        // The pattern passed as file matches only descriptions whose first line names this path.
        // Newest first, so only the first row is read.
        query.SetSQL(QStringLiteral("select after_text from audit where tbl = '' and row_id = 0 and act = :act and after_text like :file "
                                    "order by id desc"));
        query.SetParam(QStringLiteral("act"), act);
        query.SetParam(QStringLiteral("file"), QStringLiteral("файл=") + path + QStringLiteral("\n%"));
        query.Open();
        // With no earlier row, last is empty and the first call records the file with an empty
        // before.
        const QString last = query.Eof() ? QString() : query.GetText(QStringLiteral("after_text"));
        query.CloseQuery();
        if (last != now)
            RecordAuditEvent(act, {}, 0, last, now);
    } catch (const std::exception& error) {
        ReportStorageError(QString::fromUtf8(error.what()) + QStringLiteral("\n@ AuditFileSinceLastSeen"),
                           QStringLiteral("Изменение файла %1 не записано в журнал изменений").arg(path));
    }
}
