#pragma once

#include "Exception.h"

#include <QSqlDatabase>

// A COMMIT whose answer never came (the server restarted, the network fell silent) may have stored everything or
// nothing. The server knows which: the transaction's id, taken before the COMMIT, is asked about on a new
// connection, so the operator hears "saved" or "not saved" and saving again never stores a weighing twice.

struct TCommitTicket {
    qint64 Xid = 0;        // the transaction's id, as txid_current() gives it
    int ServerProcess = 0; // the server process of the connection that ran it
};

enum class TCommitOutcome { Committed, RolledBack, Unknown };

// Opens the program's connection anew and asks the server what became of the transaction, within milliseconds.
// A transaction the server still holds for the lost connection is ended first, so the answer is final: it can
// no longer commit later.
TCommitOutcome LearnCommitOutcome(const TCommitTicket& ticket, int milliseconds);

// The COMMIT's outcome could not be learnt in time: the data may or may not be stored. The writer keeps the
// ticket and asks again before it writes the same data again.
class TUnknownCommit : public Exception {
public:
    TUnknownCommit(const std::string& text, const TCommitTicket& ticket) : Exception(text), Ticket(ticket) {}
    TCommitTicket Ticket;
};

// The operator's text when a save's outcome is still unknown.
QString UnknownCommitText();

// Before a writer writes again what an earlier save of unknown outcome wrote: whether that save was stored after
// all. Raises Exception (UnknownCommitText) while the server still cannot say.
bool StoredAfterAll(const TCommitTicket& ticket);
