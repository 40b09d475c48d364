#pragma once

#include <QtGlobal>

class TVYKRecord;

// Makes the weighing card of record (config/reports/card.frf) with the reporter action: preview or print. The record
// is taken as it stands: its net weight is what the editor shows, or what the journal stored.
void MakeWeighingCard(TVYKRecord& record, quint8 action);

// The card of journal entry id straight from the journal, without its editor; false when the entry is gone.
bool MakeWeighingCardOf(int id, quint8 action);
