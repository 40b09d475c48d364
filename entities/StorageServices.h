#pragma once

#include <QString>
#include <functional>

// What storage needs from the program around it, handed in at start by whoever runs it (the main window, a tool, a
// test): where an error goes and where the configuration lives. Storage itself knows no window.

// info: the details followed by "\n@ " and the reporting Class::Method; text: what the operator is told, empty
// for a line that only goes to the log.
using TStorageErrorSink = std::function<void(const QString& info, const QString& text)>;

// Without a sink (tools, tests that set none) an error goes to the log only.
void SetStorageErrorSink(TStorageErrorSink sink);
void ReportStorageError(const QString& info, const QString& text);

// The configuration folder, ending in '/' (limits.ini and its dated copies are read from it); empty: none, so no
// limits file is in force.
void SetStorageConfigDir(const QString& folder);
QString StorageConfigDir();

// Who the audit names for the changes storage makes: the station and the operator signed in there. Tools and tests
// that set none act as the system user who runs them, at this machine.
struct TAuditActor {
    QString Station;
    QString Operator;
};
void SetAuditActor(const TAuditActor& actor);
TAuditActor AuditActor();
// The system user running the program, as the audit names a tool's acts.
QString SystemUserName();

// A supervisor confirming one act in place of the operator signed in: while the object lives, the audit names them
// as the act's approver.
class TAuditApproval {
public:
    explicit TAuditApproval(const QString& supervisor);
    ~TAuditApproval();
    TAuditApproval(const TAuditApproval&) = delete;
    TAuditApproval& operator=(const TAuditApproval&) = delete;
    // The approver of the act running now; empty when none.
    static QString Current();

private:
    QString Previous;
};
