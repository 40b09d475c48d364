#pragma once

#include <QString>
#include <optional>

class TQuery;

// The names a journal entry's card prints: the tractor's and trailer's model and plate and the driver's name, with
// the ids they were taken from. A completed entry keeps those it was completed with (table record_names).
struct TEntryNames {
    int TractorId = 0;
    QString TractorModel, TractorPlate;
    int TrailerId = 0;
    QString TrailerModel, TrailerPlate;
    int DriverId = 0;
    QString Driver;
    bool operator==(const TEntryNames&) const = default;
};

namespace EntryNames {
// The names kept for entry id; none for an entry completed before names were kept, or a database without the table.
std::optional<TEntryNames> Load(TQuery& query, int id);
// Inside the entry's transaction: keeps names for entry id (replacing what was kept).
void Store(TQuery& query, int id, const TEntryNames& names);
void Delete(TQuery& query, int id);
// The statement that keeps the names every completed entry of db has now: run when the table is made.
QString FillStatement();
} // namespace EntryNames
