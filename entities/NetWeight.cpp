/*
 * Finds tare candidates for an entry: loaded records with the same tractor and trailer, joined to
 * their vehicle-total weighings, newest first. LatestTare takes the first of at most one
 * candidate.
 */
#include "NetWeight.h"

#include "Query.h"

QList<TTareCandidate> TareCandidates(int tractorId, int trailerId, int entry, qint32 lighterThan, int limit) {
    // No tractor and no trailer: no candidates, and the query is never run.
    if (tractorId == 0 && trailerId == 0)
        return {};
    TQuery query;
    query.SetSQL(QStringLiteral("select r.id as id, w.weight as weight from records r join measure m on m.id = r.id join "
                                "weighs w on w.msr_id = r.id and w.type = 1 where r.load = 1 and r.tractor_id = :tractor_id "
                                "and r.trailer_id = :trailer_id and r.id <> :id and w.weight > 0%1 order by m.time_stamp "
                                "desc, r.id, w.id%2")
                     .arg(lighterThan > 0 ? QStringLiteral(" and w.weight < :lighter") : QString(),
                          limit > 0 ? QStringLiteral(" limit %1").arg(limit) : QString()));
    query.SetParam(QStringLiteral("tractor_id"), tractorId);
    query.SetParam(QStringLiteral("trailer_id"), trailerId);
    query.SetParam(QStringLiteral("id"), entry);
    // The parameter is bound only when the clause that names it was added.
    if (lighterThan > 0)
        query.SetParam(QStringLiteral("lighter"), lighterThan);
    query.Open();
    QList<TTareCandidate> candidates;
    for (; !query.Eof(); query.Next()) {
        const int id = query.GetInt(QStringLiteral("id"));
        // Ordering by r.id and then w.id puts a measurement's rows next to each other, first
        // stored first. For example, rows (5, 900), (5, 950) give one candidate of 900.
        if (candidates.isEmpty() || candidates.last().Id != id) // a measurement with two totals is one candidate
            candidates.append({id, query.GetInt(QStringLiteral("weight"))});
    }
    query.CloseQuery();
    return candidates;
}

qint32 LatestTare(int tractorId, int trailerId, int entry) {
    const QList<TTareCandidate> latest = TareCandidates(tractorId, trailerId, entry, 0, 1);
    return latest.isEmpty() ? 0 : latest.first().Weight;
}
