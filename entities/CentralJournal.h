#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The office's own objects: its table of sites, the triggers that follow what arrives, and the merged journal.

// Creates what the office keeps beside the sites' schemas (when missing). officeSchema: the schema the office's
// stations read, whose change channel the triggers notify.
void CreateCentralObjects(const QSqlDatabase& db, const QString& officeSchema);

// Creates the tables of a site in its schema of the office database, as the site has them, with the triggers that
// announce arriving rows to the office's stations and note when the site's last change came.
void CreateSiteTables(const QSqlDatabase& db, int number, const QString& officeSchema);

// central_journal made anew over every site whose rows the office holds (none: an empty view of the same columns).
void RebuildCentralJournal(const QSqlDatabase& db);
