#pragma once

#include "Database.h"

// vykdb verify-card CODE, or --text with the text of the card's QR code: whether a weighing card matches the
// journal, and if not, which printed value differs from the stored one. Exit status 0 the card matches, 1 it does not
// (or no card of that code was printed here), 2 could not check (a code typed wrong, no database, no audit).
int VerifyCard(const TDatabaseSettings& settings, const QString& code, const QString& qrText);
