#pragma once

#include <QDateTime>

// What the journal proposes for a new entry once its tractor is known: the trailer and driver of the tractor's
// latest completed entry, and the load state from the gross weight against that pair's latest empty weighing
// (within 10 % of it: empty, else loaded). The operator sees each as a proposal and may change it.
struct TEntryProposal {
    int TrailerId = 0;
    int DriverId = 0;
    int LoadState = 0;     // LOAD_NOT_STATED when no empty weighing of the pair is known
    QDateTime From;        // the time of the entry the trailer and driver come from; null when there is none
    qint32 Tare = 0;       // the gross weight of the pair's latest empty weighing, 0 when there is none

    bool Empty() const { return !From.isValid() && LoadState == 0; }
};

// The proposal for an entry of tractorId weighing brutto; entry (its own id) is left out of the search. A failing
// query raises.
TEntryProposal ProposeEntry(int tractorId, int entry, qint32 brutto);

// The load state a gross weight suggests against a tare: within 10 % of the tare empty, else loaded.
int LoadStateAgainstTare(qint32 brutto, qint32 tare);
