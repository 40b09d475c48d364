#pragma once

#include "AuditTrail.h"

#include <QString>

// The newest head of the audit a station has seen, kept in the user's state folder per database: a database whose
// chain no longer holds it was restored from an older copy or had its tail cut off, which the chain alone cannot
// show.

// The head kept for the database at location (TDatabaseSettings::Location); id 0 when none was kept.
TAuditHead KeptAuditHead(const QString& location);
// Keeps head for location, unless a newer one is kept already. A failure to write is logged, never raised.
void KeepAuditHead(const QString& location, const TAuditHead& head);
// Forgets what was kept for location (a database restored on purpose, confirmed by a person).
void ForgetKeptAuditHead(const QString& location);
