#pragma once

#include "CommitOutcome.h"
#include "Driver.h"
#include "EntryNames.h"
#include "Measurement.h"
#include "Vehicle.h"

#include <optional>

// Load states of a journal entry.
enum : int { LOAD_NOT_STATED = 0, LOAD_EMPTY = 1, LOAD_LOADED = 2 };

// The operator's account of one measurement: tractor, trailer, driver, load state, waybill, gross weight and, for
// a loaded vehicle, the net weight against its latest empty weighing. It shares its id with its measurement.
class TJournalEntry : public TEntity {
public:
    void TakeValues(const TEntity& from) override;
    int TypeCode() const override { return TYPE_ENTRY; }

    // The net-weight rule: Brutto from the measurement; for a loaded vehicle, the latest empty weighing of the same
    // tractor and trailer lighter than this one becomes TareMeasurement and Netto = Brutto − its weight. A stored
    // entry whose load state, tractor and trailer are still those stored keeps its stored tare and net weight (the
    // card printed from it stays what the journal says) until RecomputeNetto is asked for.
    virtual void ComputeNetto() = 0;
    // Works the net weight out anew even where the stored one would be kept.
    virtual void RecomputeNetto() = 0;
    // The time of an empty weighing that a recomputation would take instead of the kept tare; null when there is
    // none (or the net weight is not being kept).
    virtual QDateTime NewerTareTime() = 0;

    std::unique_ptr<TVYKMeasurement> Measurement;
    std::unique_ptr<TVYKMeasurement> TareMeasurement;
    std::unique_ptr<TVYKVehicle> Tractor;
    std::unique_ptr<TVYKVehicle> Trailer;
    std::unique_ptr<TVYKDriver> Driver;
    qint32 Netto = 0;
    qint32 Brutto = 0;
    qint32 LoadState = LOAD_NOT_STATED;
    qint32 EntryType = 0; // written back as read
    QString Document;      // waybill number
    // The stored tare measurement was deleted after the net weight was worked out against it: TareMeasurement keeps
    // only its id, Netto the stored net weight.
    bool TareGone = false;
    bool Stored = false; // Load found the journal row: the next Save updates it
    // The names the entry was completed with (its card prints them, whatever the books say now); none for an entry
    // not completed, or completed before names were kept.
    std::optional<TEntryNames> CompletedNames;
    // "обновить из справочника": the next save takes the names the books give now.
    bool RefreshNames = false;
    // The names the card prints: each of tractor, trailer and driver as completed while it is the one chosen then,
    // else as the books name it now.
    TEntryNames PrintedNames() const;
    // The names the books give the chosen tractor, trailer and driver now.
    TEntryNames BookNames() const;
};

class TJournalEntryImpl : public TJournalEntry, public TQuery {
public:
    TJournalEntryImpl();
    ~TJournalEntryImpl() override;

    void Clear() override;
    // The measurement and, where there is one, its journal row. False when the measurement is not there.
    bool Load(int id) override;
    // Inserts the journal row after a Load that found none, else updates it, in one transaction. Nothing is written
    // when another station deleted the entry or completed or changed it since it was loaded (TConflictError), or
    // deleted a vehicle or driver it names; a failure raises.
    void Save() override;
    // Deletes the measurement with its weighings and the journal row, all or nothing; false (reported) on failure.
    bool Delete(int id) override;
    // The same for the weighing CheckDelete saw: a later one given its id meanwhile is left, and check says Gone.
    bool DeleteChecked(int id, TDeleteCheck& check) override;
    std::unique_ptr<TEntity> CreateInstance() const override;
    void ComputeNetto() override;
    void RecomputeNetto() override;
    QDateTime NewerTareTime() override;
    // The journal entries whose net weight was worked out against entry id's empty weighing.
    int TareUses(int id);
    // The measurement gone: Gone; used as a tare: a Note saying by how many entries.
    TDeleteCheck CheckDelete(int id) override;

private:
    // What Load found in the journal row, which ComputeNetto keeps while the entry still says the same.
    struct TStoredNetto {
        qint32 LoadState = LOAD_NOT_STATED, TractorId = 0, TrailerId = 0, TareId = 0, Netto = 0, Brutto = 0;
    } StoredNetto;
    bool Recompute = false; // the operator asked for the net weight to be worked out anew
    // The journal row as Load (or the last Save) found it: an update writes only while it is still so.
    TStoredValues StoredRow;
    // The journal row this instance writes, with the given ids.
    TStoredValues RowValues(int tareId, int tractorId, int trailerId, int driverId) const;
    // Inside the save's transaction: locks the measurement, and raises TConflictError when it is gone or is no
    // longer the weighing loaded (another time or gross weight under the same id).
    void LockLoadedMeasurement();
    // Inside the save's transaction: a chosen vehicle or driver must still exist, and stays until commit.
    void RequireChosen(const TEntity& chosen, const QString& what, const QString& table);
    bool KeepsStoredNetto() const;
    // A save whose COMMIT was never answered and whose outcome could not be learnt, with the row it wrote: when it
    // turns out stored, the next save changes that row instead of calling it another station's change.
    struct TUnresolvedSave {
        TCommitTicket Ticket;
        TStoredValues Row;
    };
    std::optional<TUnresolvedSave> Unresolved;
    void ResolveUnknownSave();
    // The save's one transaction: the journal row inserted or changed, checked against what was loaded.
    void WriteRow();
    // Loads the tare measurement without the load's own failure report: a tare deleted since is said by TareGone.
    void LoadTare(int id);
    // Fills into with the latest valid empty weighing of the same pair lighter than Brutto; false (into cleared)
    // when there is none.
    bool FindTare(TVYKMeasurement& into);

    // The gross weight the station measured: the measurement's vehicle weighing, 0 without one.
    qint32 MeasuredBrutto() const;
};

