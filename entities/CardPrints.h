#pragma once

#include "CardCode.h"

#include <QSqlDatabase>
#include <QString>

// The prints of weighing cards in the audit: each print and reprint with what the card showed, its code, the
// audit's head at printing and where it went; and the card values the journal holds now, to check a card against.

struct TCardPrint {
    qint64 AuditId = 0;
    int EntryId = 0;
    int Copy = 1; // 1 the first print, 2 the first duplicate, …
    TCardValues Values;
    QString Code;
    QString At, Operator, Queue;
};

// How many times the card of entry id was printed on db.
int CardPrintCount(const QSqlDatabase& db, int entryId);
// The print row of a card the printer took (first print or duplicate by copy), on the program's connection.
void RecordCardPrint(const TCardPrint& print, const TAuditHead& head);
// The print of a card by its code; false when no card with that code was printed on db.
bool FindCardPrint(const QSqlDatabase& db, const QString& code, TCardPrint& print);
// The card values of entry id as the journal holds them now (site: left empty); false when the entry is gone.
bool StoredCardValues(const QSqlDatabase& db, int entryId, TCardValues& values);
// The values that differ between a card and the journal, one "name: на карточке «…», в журнале «…»" each.
QStringList CardDifferences(const TCardValues& printed, const TCardValues& stored);
