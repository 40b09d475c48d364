#pragma once

#include <QString>

class TVYKRecord;

// Makes the weighing card of record (config/reports/card.frf) with the reporter action: preview or print. The record
// is taken as it stands: its net weight is what the editor shows, or what the journal stored.
// Returns what the operator is told of a printed card ("карточка передана в очередь …"); empty when nothing printed.
QString MakeWeighingCard(TVYKRecord& record, quint8 action);

// The card of journal entry id straight from the journal, without its editor; false when the entry is gone.
bool MakeWeighingCardOf(int id, quint8 action, QString& printed);
