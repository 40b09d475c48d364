#pragma once

#include "Query.h"
#include "CommitOutcome.h"
#include "Weighing.h"

#include <array>
#include <functional>
#include <optional>

// Everything weighed of one vehicle on one pass: a vehicle total, up to six bogies and up to nine axles. It owns
// its weighings and derives the total and, for bogies, the axle weights.
class TVYKMeasurement : public TEntity {
public:
    static constexpr int kMaxBogies = 6;
    static constexpr int kMaxAxles = 9;

    int TypeCode() const override { return TYPE_MEASUREMENT; }
    void Clear() override;

    // Takes the weighing into the next free place of its kind and updates the totals. On true the measurement
    // owns it (weighing is emptied); on false (a second total, a seventh bogie, a tenth axle) the caller keeps it.
    virtual bool AddWeighing(std::unique_ptr<TVYKWeighing>& weighing);
    // Derives the vehicle total (bogie and axle modes) and the axles split from the bogies.
    virtual void UpdateTotals();
    // The sum of the axles or bogies, in 64 bits.
    qint64 PartsTotal() const;
    // Whether a part of this weight can be added with the total still a 32-bit weight.
    bool TotalFits(qint64 added) const;

    // The weighings in saving order: the total, the bogies 1–6, the axles 1–9, without empty places.
    std::vector<TVYKWeighing*> Weighings() const;

    int Type = 0; // the mode: the type of the last weighing added
    QDateTime TimeStamp;
    QString StoredTimeStamp; // the text read by Load; saved back unchanged when it did not parse
    std::unique_ptr<TVYKWeighing> VehicleWeighing;
    std::array<std::unique_ptr<TVYKWeighing>, kMaxBogies> BogieWeighings; // positions 1–6 at 0–5
    std::array<std::unique_ptr<TVYKWeighing>, kMaxAxles> AxleWeighings;   // positions 1–9 at 0–8
    int BogieCount = 0;
    int AxleCount = 0;

protected:
    virtual std::unique_ptr<TVYKWeighing> NewWeighing() const = 0;

private:
    TVYKWeighing& DerivedTotal();
};

class TVYKMeasurementImpl : public TVYKMeasurement, public TQuery {
public:
    TVYKMeasurementImpl();
    ~TVYKMeasurementImpl() override;

    void Clear() override;
    // Loads the measure row and its weighings; wrong or doubled weighings are reported and left out.
    bool Load(int id) override;
    // Writes the measure row, saves the weighings not yet stored and points them all at it, in one transaction.
    // A failure raises, leaves the database as it was and the ids as they were. After a save whose outcome the
    // server could not be asked about, the next save asks first and, when the first one was stored, takes its ids
    // back and writes over it instead of storing the weighing twice.
    void Save() override;
    // What a save also stores in its transaction, after the rows, with the measurement's id (its photos). It raises
    // to take the whole save back, and must bear running twice: a transaction may be run again.
    std::function<void(TQuery& query, int id)> AlsoInSave;
    // Deletes the measurement's row and its weighings; a failure is reported (once) and undoes both.
    bool Delete(int id) override;
    // The two deletes inside the caller's transaction, through query; the measure rows deleted. A failure raises.
    static int DeleteRows(TQuery& query, int id);
    std::unique_ptr<TEntity> CreateInstance() const override;

protected:
    std::unique_ptr<TVYKWeighing> NewWeighing() const override;

private:
    void LoadWeighing(int weighingId);
    // Asks what became of an unresolved save: stored, its ids come back; unknown still, raises.
    void ResolveUnknownSave();

    // A save whose COMMIT was never answered and whose outcome could not be learnt, with the ids it gave.
    struct TUnresolvedSave {
        TCommitTicket Ticket;
        int Id = 0;
        std::vector<std::pair<TVYKWeighing*, int>> Weighings;
    };
    std::optional<TUnresolvedSave> Unresolved;
};
