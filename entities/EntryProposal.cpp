#include "EntryProposal.h"

#include "ADOEntity.h"
#include "Record.h"

#include <cstdlib>

int LoadStateAgainstTare(qint32 brutto, qint32 tare) {
    if (tare <= 0 || brutto <= 0)
        return LOAD_NOT_STATED;
    // in whole kilograms: 10 · |gross − tare| ≤ tare
    return 10 * std::llabs(qint64(brutto) - tare) <= qint64(tare) ? LOAD_EMPTY : LOAD_LOADED;
}

TEntryProposal ProposeEntry(int tractorId, int entry, qint32 brutto) {
    TEntryProposal proposal;
    if (tractorId == 0)
        return proposal;
    TADOEntity query;
    // the newest first; ties of the time stamp go to the higher id, the entry made later
    query.SetSQL(QStringLiteral("select r.id as id, r.trailer_id as trailer_id, r.driver_id as driver_id, m.time_stamp as "
                                "time_stamp from records r join measure m on m.id = r.id where r.tractor_id = :tractor_id "
                                "and r.id <> :id order by m.time_stamp desc, r.id desc limit 1"));
    query.SetParam(QStringLiteral("tractor_id"), tractorId);
    query.SetParam(QStringLiteral("id"), entry);
    query.Open();
    if (query.Eof())
        return proposal;
    proposal.TrailerId = query.GetInt(QStringLiteral("trailer_id"));
    proposal.DriverId = query.GetInt(QStringLiteral("driver_id"));
    proposal.From = query.GetTimeStamp(QStringLiteral("time_stamp"));
    query.CloseQuery();

    query.SetSQL(QStringLiteral("select r.brutto as brutto from records r join measure m on m.id = r.id where r.load = 1 "
                                "and r.tractor_id = :tractor_id and r.trailer_id = :trailer_id and r.id <> :id and "
                                "r.brutto > 0 order by m.time_stamp desc, r.id desc limit 1"));
    query.SetParam(QStringLiteral("tractor_id"), tractorId);
    query.SetParam(QStringLiteral("trailer_id"), proposal.TrailerId);
    query.SetParam(QStringLiteral("id"), entry);
    query.Open();
    if (!query.Eof()) {
        proposal.Tare = query.GetInt(QStringLiteral("brutto"));
        proposal.LoadState = LoadStateAgainstTare(brutto, proposal.Tare);
    }
    query.CloseQuery();
    return proposal;
}
