#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What a station does with the audit when it opens its database: gives a database of an older installation its
// audit tables and baseline, checks the chain from the head it saw last (the whole chain the first time), finds a
// chain older than that head (a restore from an older copy, a cut-off tail), and keeps the new head.
struct TAuditStart {
    qint64 TakenOnRecord = -1; // rows of an older installation taken on record now; −1 when there were none to take
    QStringList Faults;        // one line each, for the status bar and the log
};
// Raises when the audit cannot be read or made.
TAuditStart CheckAuditAtStart(const QSqlDatabase& db, const QString& location);
