#pragma once

#include <QList>
#include <QtGlobal>

// The tare rule, written once for the net weight of an entry and for the load state proposed to the operator: the
// tare of an entry is the latest empty weighing of the same tractor and trailer (0: without one), the entry itself
// left out, ties of the time stamp going to the lower id (the same on every database). Its weight is what the scales
// measured (the vehicle total), never the journal's copy. Without a tractor and a trailer nothing says which
// vehicle this is, and there is no tare.
struct TTareCandidate {
    int Id = 0;
    qint32 Weight = 0;
};

// The candidates, newest first: weights above 0 and, where lighterThan is above 0, below it; at most limit of them
// (0: all). Of a measurement with two totals, the first stored counts, as its load takes it. A failing query raises.
QList<TTareCandidate> TareCandidates(int tractorId, int trailerId, int entry, qint32 lighterThan = 0, int limit = 0);

// The weight of the latest candidate; 0 when there is none. A failing query raises.
qint32 LatestTare(int tractorId, int trailerId, int entry);
