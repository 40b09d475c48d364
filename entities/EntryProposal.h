#pragma once

#include <QDateTime>

// What the journal proposes for a new entry once its tractor is known: the trailer and driver of the tractor's
// latest completed entry. The operator sees each as a proposal and may change it.
struct TEntryProposal {
    int TrailerId = 0;
    int DriverId = 0;
    QDateTime From; // the time of the entry they come from; null when the tractor has none
};

// The proposal for an entry of tractorId; entry (its own id) is left out of the search. A failing query raises.
TEntryProposal ProposeCompany(int tractorId, int entry);

// The load state a gross weight suggests against the pair's tare: within 10 % of it empty, more than 10 % above it
// loaded; nothing for a gross far below the tare, which no load explains.
int LoadStateAgainstTare(qint32 brutto, qint32 tare);
