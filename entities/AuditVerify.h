#pragma once

#include "AuditTrail.h"

#include <QSqlDatabase>
#include <QSet>
#include <QString>
#include <functional>

// Checking the audit: the chain link by link, and every row of the six tables against its last audited state.

struct TAuditFault {
    enum Kind {
        BrokenLink,      // a row's previous hash is not the hash of the row before it
        AlteredRow,      // a row's hash is not the hash of its own text: the row was changed
        MissingRows,     // ids missing from the chain (rows deleted from the audit)
        HeadMismatch,    // the head row does not name the chain's last row, or the chain is older than a head seen
        ChangedOutside,  // a row of the six tables differs from its last audited state
        InsertedOutside, // a row of the six tables that the audit never saw inserted
        DeletedOutside,  // a row the audit says is there is gone
    };
    Kind What = BrokenLink;
    QString Table; // "audit" for the chain's own faults
    qint64 Id = 0;
    QString Text; // what a person is told, without the table and id
    // a row of the six tables: its last audited state and what it holds (empty: none)
    QString Audited = {}, Stored = {};
};
using TAuditFaultSink = std::function<void(const TAuditFault&)>;

// Walks the chain from the row after `from` (the whole chain from the genesis by default) and says each fault.
// Returns the last row seen (the new head). Raises when the chain cannot be read.
TAuditHead CheckAuditChain(const QSqlDatabase& db, const TAuditFaultSink& fault, const TAuditHead& from = {0, kAuditGenesis});
// Whether the chain still holds the row `seen` with its hash (a head this station saw before): false when it is
// gone or another, as after a restore from an older copy or a cut-off tail.
bool AuditChainHolds(const QSqlDatabase& db, const TAuditHead& seen);
// The whole check in one pass over the audit: the chain from the genesis and the head row, then every row of the six
// tables against its last audited state. last: the chain's last row. Returns the table rows compared.
qint64 VerifyAudit(const QSqlDatabase& db, const TAuditFaultSink& fault, TAuditHead& last);
// Compares every row of the six tables with its last audited state and says each difference. Returns the number of
// rows compared. Raises when a table cannot be read.
qint64 CheckAuditedRows(const QSqlDatabase& db, const TAuditFaultSink& fault);

// The rows of the six tables that differ from their last audited state, as "table id".
QSet<QString> RowsOutOfAudit(const QSqlDatabase& db);
// Inside the caller's transaction: a tool that changed rows by its own statements (a repair) audits what it did as
// its act: one audit row by operatorName per row that differs from its last audited state, except the rows in
// before (those that differed before the tool began: their fault stays for vykdb verify to say). Returns the rows
// audited.
qint64 AuditToolChanges(const QSqlDatabase& db, const QString& act, const QString& operatorName,
                        const QSet<QString>& before);

// The fault as one line: "records №12: изменено вне программы: netto: в журнале изменений «…», в таблице «…»".
QString AuditFaultLine(const TAuditFault& fault);
