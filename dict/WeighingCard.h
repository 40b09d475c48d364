#pragma once

#include <QString>

class IReporter;
struct TReportResult;
class TJournalEntry;

// Loads the weighing card's variables of entry into reporter: the entry as it stands (its net weight is what the
// editor shows, or what the journal stored), and its axle loads against the limits file in force in configDir on
// the day of the weighing (none when configDir is empty).
void FillCardVariables(const TJournalEntry& entry, IReporter& reporter, const QString& configDir);

// Adds the cameras' photos of entry's weighing to reporter: ФОТО_1 … ФОТО_4, the first photo of each camera at the
// vehicle's fixation or its last axle, a null picture where a camera has none (the card then draws nothing there).
// Photos that cannot be read are logged and left out: the card's weights are printed all the same.
void FillCardPhotos(const TJournalEntry& entry, IReporter& reporter);

// Runs the card's template (config/reports/card.frf) with the variables the reporter holds: preview or print.
TReportResult MakeCardReport(IReporter& reporter, quint8 action);

// Makes the weighing card of entry (config/reports/card.frf) with the reporter action: preview or print.
// Returns what the operator is told of a printed card ("карточка передана в очередь …"); empty when nothing printed.
QString MakeWeighingCard(const TJournalEntry& entry, quint8 action);

// The card of journal entry id straight from the journal, without its editor; false when the entry is gone.
bool MakeWeighingCardOf(int id, quint8 action, QString& printed);
