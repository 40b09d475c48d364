#pragma once

#include "Database.h"

// The office's side of several sites, on the configured PostgreSQL database of the office.

// vykdb central init: makes the database an office: its table of sites and the merged journal central_journal.
// Exit status 0 done (also when it was one already), 1 failed, 2 refused (SQLite).
int InitCentral(const TDatabaseSettings& settings);

// vykdb central add-site NAME 'CONNINFO': subscribes to the publication of the site that the libpq connection
// string reaches, whose name must be NAME; its rows land in the office's schema of its number. A site number the
// office has rows of, or had for another site's database, is refused. Exit status 0 added, 1 failed, 2 refused;
// nothing is changed unless added.
int AddSite(const TDatabaseSettings& settings, const QString& name, const QString& conninfo);

// vykdb central remove-site NAME [--drop-rows]: ends the subscription; the rows stay, marked as no longer
// replicated, unless dropRows. Exit status 0 done, 1 failed, 2 no such site.
int RemoveSite(const TDatabaseSettings& settings, const QString& name, bool dropRows);

// vykdb central status: a line per site: its state, its lag, the time of the last change received.
// Exit status 0 every replicated site is up to date, 1 one is behind or stopped, 2 could not read.
int CentralStatus(const TDatabaseSettings& settings);
