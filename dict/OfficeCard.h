#pragma once

#include <QString>

// The weighing card of a site's entry, made in the office from the site's replicated tables: the same card as the
// site's, named by the site, marked as the office's copy, without a card code (a code is the site's, given when
// the site prints). Nothing is written: the office's tables are the sites'. False when the entry is not there (the
// site deleted it meanwhile); printed says what the operator is told of a printed card.
bool MakeOfficeCard(int site, const QString& siteName, int id, quint8 action, QString& printed);
