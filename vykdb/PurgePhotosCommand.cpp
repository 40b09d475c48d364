/*
 * Reads the number of days to keep, then runs the photo purge on a connection of its own.
 * PurgeOldPhotos computes the cutoff as the current local time minus the days and passes it, with
 * the system user's name, to PurgePhotos. It reports the count to stdout and the log, or the error
 * to stderr and the log. The connection is closed on both paths.
 */
#include "PurgePhotosCommand.h"

#include "Logger.h"
#include "Output.h"
#include "Photos.h"
#include "StorageServices.h"

namespace {

const QString kConnection = QStringLiteral("vykdb-purge");
constexpr int kDone = 0, kFailed = 1;
constexpr int kMaxKeepDays = 36500; // a century: a larger number is a typing slip, not a policy

} // namespace

std::optional<int> KeepDays(const QString& text, const QString& where) {
    bool ok = false;
    // The text is trimmed, so " 30 " is accepted; "30d", "0", "-5" and "36501" are each turned
    // away with the message below.
    const int days = text.trimmed().toInt(&ok);
    if (ok && days >= 1 && days <= kMaxKeepDays)
        return days;
    Print(stderr, QStringLiteral("vykdb: %1 must be a whole number of days from 1 to %2, not «%3».").arg(where).arg(kMaxKeepDays).arg(text));
    return std::nullopt;
}

int PurgeOldPhotos(const TDatabaseSettings& settings, int days) {
    // The status stays kFailed unless PurgePhotos returns normally.
    int status = kFailed;
    try {
        const QSqlDatabase db = OpenDatabase(settings, kConnection);
        const QDateTime before = QDateTime::currentDateTime().addDays(-days);
        const qint64 removed = PurgePhotos(db, before, SystemUserName());
        const QString moment = before.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        Print(stdout, QStringLiteral("vykdb: removed %1 photo(s) taken before %2, more than %3 days ago.").arg(removed).arg(moment).arg(days));
        Logger().Log("vykdb purge-photos: удалено снимков: %lld, снятых до %s (хранятся %d дн.), пользователь %s",
                     static_cast<long long>(removed), moment.toUtf8().constData(), days, SystemUserName().toUtf8().constData());
        status = kDone;
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("vykdb: the photos were not removed: %1").arg(QString::fromUtf8(error.what())));
        Logger().LogError("vykdb purge-photos: снимки не удалены: %s", error.what());
    }
    // Closed after success and after a caught failure alike.
    CloseDatabase(kConnection);
    return status;
}
