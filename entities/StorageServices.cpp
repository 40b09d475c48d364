/*
 * Keeps process-wide storage settings behind functions with static locals: an error sink, the
 * configuration folder, the audit actor and the current approver. Each setter replaces the stored
 * value outright, and readers fall back to a default when nothing was set.
 */
#include "StorageServices.h"

#include "Logger.h"

#include <QSysInfo>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

// A function-local static exists on first use, so a report made before anything sets a sink still
// finds an empty sink and goes to the log.
TStorageErrorSink& Sink() {
    static TStorageErrorSink sink;
    return sink;
}

QString& ConfigDir() {
    static QString folder;
    return folder;
}

} // namespace

void SetStorageErrorSink(TStorageErrorSink sink) { Sink() = std::move(sink); }

void ReportStorageError(const QString& info, const QString& text) {
    // An empty std::function is false, so with no sink set the text and the details go to the log
    // as one line.
    if (Sink())
        Sink()(info, text);
    else
        Logger().Log("%s", (text + QLatin1Char('\n') + info).toUtf8().constData());
}

void SetStorageConfigDir(const QString& folder) { ConfigDir() = folder; }

QString StorageConfigDir() { return ConfigDir(); }

namespace {

std::optional<TAuditActor>& Actor() {
    static std::optional<TAuditActor> actor;
    return actor;
}

QString& Approver() {
    static QString approver;
    return approver;
}

} // namespace

QString SystemUserName() {
    // getpwuid can return null or a nameless entry; the numeric effective uid then names the user
    // instead.
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(geteuid());
}

void SetAuditActor(const TAuditActor& actor) { Actor() = actor; }

TAuditActor AuditActor() {
    if (Actor())
        return *Actor();
    return {QSysInfo::machineHostName(), SystemUserName()};
}

// The approver it replaces is kept and restored on destruction, so nested approvals unwind in
// order and the outer one's name comes back.
TAuditApproval::TAuditApproval(const QString& supervisor) : Previous(Approver()) { Approver() = supervisor; }
TAuditApproval::~TAuditApproval() { Approver() = Previous; }
QString TAuditApproval::Current() { return Approver(); }
