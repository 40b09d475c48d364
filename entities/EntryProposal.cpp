/*
 * Two helpers for filling a new journal entry. LoadStateAgainstTare guesses the load state from a
 * gross weight against a tare. ProposeCompany reads the trailer and driver of the tractor's newest
 * other entry.
 */
#include "EntryProposal.h"

#include "Query.h"
#include "JournalEntry.h"

#include <cstdlib>

int LoadStateAgainstTare(qint32 brutto, qint32 tare) {
    if (tare <= 0 || brutto <= 0)
        return LOAD_NOT_STATED;
    // in whole kilograms: 10 · |gross − tare| ≤ tare
    const qint64 difference = 10 * (qint64(brutto) - tare);
    // With a tare of 10000, a gross of 10800 gives 8000 and a gross of 9200 gives −8000. Both are
    // within 10000, so the vehicle is empty. A gross of 11500 gives 15000: loaded.
    if (std::llabs(difference) <= qint64(tare))
        return LOAD_EMPTY;
    // A gross far below the tare, such as 8000 against 10000, gives −20000 and no stated load.
    return difference > 0 ? LOAD_LOADED : LOAD_NOT_STATED;
}

TEntryProposal ProposeCompany(int tractorId, int entry) {
    TEntryProposal proposal;
    // No tractor gives an empty proposal: ids 0 and a null From.
    if (tractorId == 0)
        return proposal;
    TQuery query;
    // the newest first; ties of the time stamp go to the higher id, the entry made later
    query.SetSQL(QStringLiteral("select r.trailer_id as trailer_id, r.driver_id as driver_id, m.time_stamp as time_stamp "
                                "from records r join measure m on m.id = r.id where r.tractor_id = :tractor_id and "
                                "r.id <> :id order by m.time_stamp desc, r.id desc limit 1"));
    query.SetParam(QStringLiteral("tractor_id"), tractorId);
    // The entry itself is left out, so an entry already saved for this tractor never proposes its
    // own trailer and driver.
    query.SetParam(QStringLiteral("id"), entry);
    query.Open();
    // No earlier entry of the tractor leaves the proposal empty, just as for tractor 0.
    if (!query.Eof()) {
        proposal.TrailerId = query.GetInt(QStringLiteral("trailer_id"));
        proposal.DriverId = query.GetInt(QStringLiteral("driver_id"));
        proposal.From = query.GetTimeStamp(QStringLiteral("time_stamp"));
    }
    query.CloseQuery();
    return proposal;
}
