/*
 * Holds one measurement's weighings in fixed places: one vehicle total, bogies and axles, the mode
 * following the last kind added. In bogie or axle mode, AddWeighing and UpdateTotals derive the
 * vehicle total from the parts, and in bogie mode also rebuild the axles split from the bogies.
 * The storing class loads the measure row and then its weighings in id order, reporting bad ones.
 * Save writes the row, the weighings and whatever AlsoInSave adds in one retried transaction. A
 * commit whose outcome is unknown is remembered so that the next Save can take back the ids it
 * gave.
 */
#include "Measurement.h"

#include "Exception.h"
#include "TimeStamps.h"
#include "Connection.h"
#include "Photos.h"
#include "Transaction.h"
#include "AuditCapture.h"
#include "StorageServices.h"

#include <algorithm>
#include <limits>

namespace {

const QString kLoadFailed = QStringLiteral("Сбой при загрузке измерения из БД");

} // namespace

// Resets every place, so the measurement owns no weighing afterwards and its counts start from 0
// again.
void TVYKMeasurement::Clear() {
    VehicleWeighing.reset();
    for (auto& bogie : BogieWeighings)
        bogie.reset();
    for (auto& axle : AxleWeighings)
        axle.reset();
    Type = 0;
    TimeStamp = QDateTime();
    StoredTimeStamp.clear();
    AxleCount = 0;
    BogieCount = 0;
    Id = 0;
}

bool TVYKMeasurement::AddWeighing(std::unique_ptr<TVYKWeighing>& weighing) {
    if (!weighing)
        return false;
    // Only parts are checked, against the sum of the current mode's parts. For example, parts
    // summing to 2,000,000,000 refuse an added 200,000,000, because 2,200,000,000 is above
    // 2,147,483,647.
    if (weighing->Type != WEIGHING_VEHICLE && !TotalFits(qint64(weighing->Weight)))
        return false; // a total that a 32-bit weight cannot hold would come out as some other number
    switch (weighing->Type) {
    case WEIGHING_VEHICLE:
        if (VehicleWeighing)
            return false;
        VehicleWeighing = std::move(weighing);
        // The mode follows the last kind added; a vehicle weighing switches the totals off in
        // UpdateTotals.
        Type = WEIGHING_VEHICLE;
        break;
    case WEIGHING_BOGIE:
        if (BogieCount >= kMaxBogies)
            return false;
        // The count before the increment is the free place, so the first bogie goes to index 0 and
        // the count ends as the number held.
        BogieWeighings[size_t(BogieCount++)] = std::move(weighing);
        Type = WEIGHING_BOGIE;
        break;
    case WEIGHING_AXLE:
        if (AxleCount >= kMaxAxles)
            return false;
        AxleWeighings[size_t(AxleCount++)] = std::move(weighing);
        Type = WEIGHING_AXLE;
        break;
    default:
        return false;
    }
    UpdateTotals();
    return true;
}

TVYKWeighing& TVYKMeasurement::DerivedTotal() {
    // When no total exists, a calculated one is made; any existing total, measured or not, is
    // zeroed and stamped now, and UpdateTotals then sets its weight.
    if (!VehicleWeighing) {
        VehicleWeighing = NewWeighing();
        VehicleWeighing->Type = WEIGHING_VEHICLE;
        VehicleWeighing->Calc = true;
    }
    VehicleWeighing->Weight = 0;
    VehicleWeighing->TimeStamp = QDateTime::currentDateTime();
    return *VehicleWeighing;
}

// Sums in 64 bits over the places of the current mode only. The std::min keeps counts read from
// storage within the arrays, and empty places add nothing.
qint64 TVYKMeasurement::PartsTotal() const {
    qint64 total = 0;
    if (Type == WEIGHING_BOGIE) {
        for (int i = 0; i < std::min(BogieCount, kMaxBogies); ++i)
            if (BogieWeighings[size_t(i)])
                total += BogieWeighings[size_t(i)]->Weight;
    } else if (Type == WEIGHING_AXLE) {
        for (int i = 0; i < std::min(AxleCount, kMaxAxles); ++i)
            if (AxleWeighings[size_t(i)])
                total += AxleWeighings[size_t(i)]->Weight;
    }
    return total;
}

bool TVYKMeasurement::TotalFits(qint64 added) const {
    const qint64 total = PartsTotal() + added;
    return total >= std::numeric_limits<qint32>::min() && total <= std::numeric_limits<qint32>::max();
}

// In bogie mode the axles are rebuilt from scratch: AxleCount restarts at 0 and existing axle
// objects are reused and overwritten in order.
void TVYKMeasurement::UpdateTotals() {
    if (Type == WEIGHING_BOGIE) {
        DerivedTotal();
        AxleCount = 0;
        for (int i = 0; i < std::min(BogieCount, kMaxBogies); ++i) {
            if (!BogieWeighings[size_t(i)])
                continue; // a place a damaged stored measurement left empty
            const TVYKWeighing& bogie = *BogieWeighings[size_t(i)];
            // A bogie with AxleCount 0 or below yields no axles, so no division by zero happens.
            // Splitting stops once all nine axle places are filled.
            for (int split = 0; split < bogie.AxleCount && AxleCount < kMaxAxles; ++split) {
                auto& place = AxleWeighings[size_t(AxleCount)];
                if (!place)
                    place = NewWeighing();
                place->Calc = true;
                place->Type = WEIGHING_AXLE;
                place->AxleCount = 1;
                place->Num = AxleCount + 1;
                place->TimeStamp = bogie.TimeStamp;
                // For example, a bogie of 10001 on 2 axles gives two axles of 5000. The total
                // still comes from the bogies, so it stays 10001.
                place->Weight = bogie.Weight / bogie.AxleCount; // the remainder is dropped
                place->BogieIndex = i;
                ++AxleCount;
            }
        }
    } else if (Type == WEIGHING_AXLE) {
        DerivedTotal();
    }
    // The clamp covers parts that AddWeighing never checked, such as those loaded from storage.
    if (Type == WEIGHING_BOGIE || Type == WEIGHING_AXLE)
        VehicleWeighing->Weight = int(std::clamp<qint64>(PartsTotal(), std::numeric_limits<qint32>::min(),
                                                         std::numeric_limits<qint32>::max()));
}

// Only non-empty places are listed. The pointers stay owned by the measurement and are valid until
// a place is reset or replaced.
std::vector<TVYKWeighing*> TVYKMeasurement::Weighings() const {
    std::vector<TVYKWeighing*> list;
    if (VehicleWeighing)
        list.push_back(VehicleWeighing.get());
    for (const auto& bogie : BogieWeighings)
        if (bogie)
            list.push_back(bogie.get());
    for (const auto& axle : AxleWeighings)
        if (axle)
            list.push_back(axle.get());
    return list;
}

// Clear runs here too because the Impl's own Clear also drops any unresolved save.
TVYKMeasurementImpl::TVYKMeasurementImpl() { Clear(); }

void TVYKMeasurementImpl::Clear() {
    TVYKMeasurement::Clear();
    Unresolved.reset();
}

TVYKMeasurementImpl::~TVYKMeasurementImpl() { Clear(); }

std::unique_ptr<TVYKWeighing> TVYKMeasurementImpl::NewWeighing() const { return std::make_unique<TVYKWeighingImpl>(); }

std::unique_ptr<TEntity> TVYKMeasurementImpl::CreateInstance() const { return std::make_unique<TVYKMeasurementImpl>(); }

bool TVYKMeasurementImpl::Load(int id) {
    Clear();
    if (id == 0)
        return false;
    SetSQL(QStringLiteral("select * from measure where id = :id"));
    SetParam(QStringLiteral("id"), id);
    Open();
    // No row, or more than one row, for the id both count as a failure.
    if (Rows != 1) {
        ReportStorageError(QStringLiteral("[ id %1, cnt %2 ]").arg(id).arg(Rows) +
                        QStringLiteral("\n@ TVYKMeasurementImpl::Load"),
                    kLoadFailed);
        CloseQuery();
        return false;
    }
    StoredTimeStamp = GetText(QStringLiteral("time_stamp"));
    TimeStamp = ParseTimeStamp(StoredTimeStamp);
    Type = GetInt(QStringLiteral("type"));
    AxleCount = GetInt(QStringLiteral("axes_cnt"));
    BogieCount = GetInt(QStringLiteral("bogies_cnt"));
    CloseQuery();
    // The counts are checked against the array sizes before any weighing is placed. A damaged row
    // leaves the measurement cleared and Id at 0.
    if (AxleCount < 0 || AxleCount > kMaxAxles || BogieCount < 0 || BogieCount > kMaxBogies) {
        ReportStorageError(QStringLiteral("измерение повреждено: осей %1, тележек %2 [ id = %3 ]")
                            .arg(AxleCount)
                            .arg(BogieCount)
                            .arg(id) +
                        QStringLiteral("\n@ TVYKMeasurementImpl::Load"),
                    kLoadFailed);
        Clear();
        return false;
    }
    // Id is set before the weighings load, so Load returns true for a valid row even when some of
    // its weighings are rejected.
    Id = id;

    // in id order: of two weights for one place, the first stored wins on every driver
    SetSQL(QStringLiteral("select id from weighs where msr_id = :id order by id"));
    SetParam(QStringLiteral("id"), id);
    Open();
    // All ids are read and the query closed before any weighing is loaded.
    std::vector<int> ids;
    for (; !Eof(); Next())
        ids.push_back(GetInt(QStringLiteral("id")));
    CloseQuery();
    for (int weighingId : ids)
        LoadWeighing(weighingId);
    return Id != 0;
}

namespace {

void ReportRejected(const QString& text) {
    ReportStorageError(text + QStringLiteral("\n@ TVYKMeasurementImpl::LoadWeighing"), kLoadFailed);
}

// Puts a loaded bogie or axle into place n (from 1) unless n is out of range or taken, which is reported.
template <size_t Places>
void PlaceWeighing(std::array<std::unique_ptr<TVYKWeighing>, Places>& places, std::unique_ptr<TVYKWeighing>& weighing,
                   int weighingId, const QString& wrongNumber, const QString& doubled) {
    // Num counts from 1. For example, bogie n = 7 is out of range and a second axle n = 3 is
    // doubled; either way the weighing stays with the caller and is dropped.
    const int n = weighing->Num;
    if (n < 1 || n > int(Places))
        ReportRejected(wrongNumber.arg(weighingId).arg(n));
    else if (places[size_t(n - 1)])
        ReportRejected(doubled.arg(weighingId).arg(n));
    else
        places[size_t(n - 1)] = std::move(weighing);
}

} // namespace

void TVYKMeasurementImpl::LoadWeighing(int weighingId) {
    std::unique_ptr<TVYKWeighing> weighing = std::make_unique<TVYKWeighingImpl>();
    // A weighing that fails to load is skipped here without a report of its own.
    if (!weighing->Load(weighingId))
        return;
    switch (weighing->Type) {
    case WEIGHING_VEHICLE:
        if (VehicleWeighing)
            ReportRejected(QStringLiteral("дублирование веса ТС [ id = %1 ]").arg(weighingId));
        else
            VehicleWeighing = std::move(weighing);
        break;
    case WEIGHING_BOGIE:
        PlaceWeighing(BogieWeighings, weighing, weighingId, QStringLiteral("некорректный номер тележки [ id = %1, n = %2 ]"),
                      QStringLiteral("дублирование веса тележки [ id = %1, n = %2 ]"));
        break;
    case WEIGHING_AXLE:
        PlaceWeighing(AxleWeighings, weighing, weighingId, QStringLiteral("некорректный номер оси [ id = %1, n = %2 ]"),
                      QStringLiteral("дублирование веса оси [ id = %1, n = %2 ]"));
        break;
    default:
        break; // a weight of an unknown kind is not kept
    }
}

void TVYKMeasurementImpl::ResolveUnknownSave() {
    if (!Unresolved)
        return;
    // When the earlier save is found stored, its measurement and weighing ids come back, so this
    // save updates those rows instead of inserting them again. Otherwise the ids stay as the undo
    // left them and the rows are inserted anew. Clear drops Unresolved together with the weighings
    // its pointers name.
    if (StoredAfterAll(Unresolved->Ticket)) {
        // the save below writes over it, with whatever was weighed since
        Id = Unresolved->Id;
        for (const auto& [weighing, id] : Unresolved->Weighings)
            weighing->Id = id;
    }
    Unresolved.reset();
}

void TVYKMeasurementImpl::Save() {
    ResolveUnknownSave();
    // Taken after the resolve, so an undo returns to any ids the resolve restored.
    const int oldId = Id;
    std::vector<TVYKWeighing*> inserted; // weighings this save gives an id
    // Puts back the measurement id and zeroes only the ids this attempt gave. Weighings stored
    // earlier keep theirs.
    const auto undo = [&] {
        Id = oldId;
        for (TVYKWeighing* weighing : inserted)
            weighing->Id = 0;
        inserted.clear();
    };
    try {
        RunTransaction([&] { // the measure row and its weighings: all or nothing
            undo();           // a transaction run again starts from the beginning
            SaveRow(Id, QStringLiteral("measure"),
                    QStringLiteral("INSERT INTO measure (id, time_stamp, type, axes_cnt, bogies_cnt) "
                                   "VALUES (:id, :time_stamp, :type, :axes_cnt, :bogies_cnt)"),
                    QStringLiteral("UPDATE measure SET time_stamp = :time_stamp, type = :type, axes_cnt = :axes_cnt, "
                                   "bogies_cnt = :bogies_cnt WHERE id = :id"),
                    [this] {
                        // a stored time stamp that did not parse is kept as it was, not replaced by an empty one
                        SetParam(QStringLiteral("time_stamp"), TimeStamp.isNull() && Id > 0 && !StoredTimeStamp.isEmpty()
                                                                   ? StoredTimeStamp
                                                                   : FormatTimeStamp(TimeStamp));
                        SetParam(QStringLiteral("type"), Type);
                        SetParam(QStringLiteral("axes_cnt"), AxleCount);
                        SetParam(QStringLiteral("bogies_cnt"), BogieCount);
                    });

            // Includes the calculated total and the axles split from bogies, so those are stored
            // too. Every weighing, new or old, is pointed at Id afterwards.
            for (TVYKWeighing* weighing : Weighings()) {
                if (weighing->Id == 0) {
                    weighing->Save();
                    inserted.push_back(weighing);
                } else {
                    // A weighing that already has a row is only noted as changed before its msr_id
                    // update.
                    NoteRowChange(QStringLiteral("weighs"), weighing->Id);
                }
                SetSQL(QStringLiteral("UPDATE weighs SET msr_id=:msr_id WHERE id=:id"));
                SetParam(QStringLiteral("msr_id"), Id);
                SetParam(QStringLiteral("id"), weighing->Id);
                Exec();
            }
            if (AlsoInSave)
                AlsoInSave(*this, Id);
        });
    } catch (const TUnknownCommit& unknown) {
        // Built before undo, which zeroes the ids and empties inserted; the ids given are kept for
        // the next save's resolve.
        TUnresolvedSave unresolved{unknown.Ticket, Id, {}};
        for (TVYKWeighing* weighing : inserted)
            unresolved.Weighings.emplace_back(weighing, weighing->Id);
        undo();
        Unresolved = std::move(unresolved);
        throw;
    } catch (...) {
        undo();
        throw;
    }
}

int TVYKMeasurementImpl::DeleteRows(TQuery& query, int id) {
    // the measure row before its weighings: the order in which a station's save locks them
    NoteRowChange(QStringLiteral("measure"), id);
    NoteRowsChange(QStringLiteral("weighs"), QStringLiteral("msr_id"), id);
    // its photos go with it: the next measurement may get its ids, and must not show its photos
    if (HasPhotosTable(ProgramDatabase())) {
        NoteRowsChange(QStringLiteral("photos"), QStringLiteral("msr_id"), id);
        query.SetSQL(QStringLiteral("delete from photos where msr_id = :id"));
        query.SetParam(QStringLiteral("id"), id);
        query.Exec();
    }
    query.SetSQL(QStringLiteral("delete from measure where id = :id"));
    query.SetParam(QStringLiteral("id"), id);
    query.Exec();
    // Taken here because the weighs delete below overwrites Rows. When no measure row exists the
    // result is 0, yet the weighs delete still runs.
    const int rows = query.Rows;
    query.SetSQL(QStringLiteral("delete from weighs where msr_id = :id"));
    query.SetParam(QStringLiteral("id"), id);
    query.Exec();
    return rows;
}

bool TVYKMeasurementImpl::Delete(int id) {
    int deleted = 0;
    try {
        RunTransaction([this, id, &deleted] {
            deleted = DeleteRows(*this, id);
            // A change is announced only when a measure row went, and only from inside the
            // transaction.
            if (deleted > 0)
                AnnounceChange(QStringLiteral("measure"), id);
        });
        return deleted > 0;
    } catch (const std::exception& error) {
        ReportStorageError(QString::fromUtf8(error.what()) + QStringLiteral("\n@ TVYKMeasurementImpl::Delete"),
                    QStringLiteral("Сбой при выполнении запроса к БД"));
        return false;
    }
}
