/*
 * A journal entry pairs a measurement with a records row under the same id. The row names a tare
 * measurement, tractor, trailer and driver, and holds the net weight. Load reads the measurement,
 * then the row, then the objects it names. It keeps StoredRow and StoredNetto, what the row held,
 * for the checks that follow. Save writes in one transaction: it locks the measurement and the
 * chosen references, and either inserts a row or updates only a row still equal to StoredRow. It
 * also stores the printed names. The net weight is kept as stored while the load state, tractor
 * and trailer stay the same, and is otherwise worked out from the first fitting tare. A save whose
 * commit is unknown is settled at the next Save.
 */
#include "JournalEntry.h"

#include "Compliance.h"
#include "Connection.h"
#include "NetWeight.h"

#include "Exception.h"
#include "TimeStamps.h"
#include "SqlDialect.h"
#include "Transaction.h"
#include "AuditCapture.h"
#include "StorageServices.h"

#include <QDateTime>

#include <algorithm>

TJournalEntryImpl::TJournalEntryImpl() {
    // Tractor and trailer are vehicles of different classes. Each of the five objects is owned by
    // the entry and lives as long as it does.
    Tractor = std::make_unique<TVYKVehicleImpl>(kTractorClass);
    Trailer = std::make_unique<TVYKVehicleImpl>(kTrailerClass);
    Measurement = std::make_unique<TVYKMeasurementImpl>();
    TareMeasurement = std::make_unique<TVYKMeasurementImpl>();
    Driver = std::make_unique<TVYKDriverImpl>();
    // Run after the objects exist, because Clear resets them as well.
    TJournalEntryImpl::Clear();
}

TJournalEntryImpl::~TJournalEntryImpl() = default;

qint32 TJournalEntryImpl::MeasuredBrutto() const {
    // 0 when the measurement has no vehicle weighing, which also makes FindTare give up.
    return Measurement->VehicleWeighing ? Measurement->VehicleWeighing->Weight : 0;
}

// Clear also resets Stored, StoredRow and Unresolved, so a Save after Clear inserts and is not
// compared with an earlier row.
void TJournalEntryImpl::Clear() {
    Stored = false;
    CompletedNames.reset();
    RefreshNames = false;
    LoadState = LOAD_NOT_STATED;
    Netto = 0;
    Brutto = 0;
    EntryType = 0;
    Document.clear();
    Tractor->Clear();
    Trailer->Clear();
    TareMeasurement->Clear();
    Measurement->Clear();
    Driver->Clear();
    TareGone = false;
    StoredNetto = {};
    StoredRow.clear();
    Recompute = false;
    Unresolved.reset();
    Id = 0;
}

bool TJournalEntryImpl::Load(int id) {
    Clear();
    // A measurement without a journal row still loads as true, with Stored false: the entry is not
    // filled yet, and Save will insert its row.
    if (id == 0 || !Measurement->Load(id))
        return false;
    // The measured gross stands until the row, if there is one, replaces it with the stored
    // brutto.
    Brutto = MeasuredBrutto();
    Id = id;
    SetSQL(QStringLiteral("select * from records where id = :id"));
    SetParam(QStringLiteral("id"), id);
    Open();
    if (!Eof()) {
        EntryType = GetInt(QStringLiteral("type"));
        LoadState = GetInt(QStringLiteral("load"));
        const int tareId = GetInt(QStringLiteral("base_id"));
        const int tractorId = GetInt(QStringLiteral("tractor_id"));
        const int trailerId = GetInt(QStringLiteral("trailer_id"));
        const int driverId = GetInt(QStringLiteral("driver_id"));
        Netto = GetInt(QStringLiteral("netto"));
        Brutto = GetInt(QStringLiteral("brutto"));
        Document = GetText(QStringLiteral("document"));
        Stored = true;
        // Rows is read before CloseQuery. A duplicate id is reported, and the first row's values
        // stay in use.
        const int rows = Rows;
        CloseQuery(); // the loads below run statements of their own
        if (rows > 1)
            ReportStorageError(QStringLiteral("[ id = %1, cnt = %2 ]\n@ TJournalEntryImpl::Load").arg(id).arg(rows),
                        QStringLiteral("Сбой при загрузке записи журнала"));
        // Set before LoadTare, which checks the tare against this stored net weight.
        StoredNetto = {LoadState, tractorId, trailerId, tareId, Netto, Brutto};
        // the ids as stored: a vehicle or driver gone since loads as none, but the row still names it
        StoredRow = RowValues(tareId, tractorId, trailerId, driverId);
        LoadTare(tareId);
        Tractor->Load(tractorId);
        Trailer->Load(trailerId);
        Driver->Load(driverId);
        // None when the entry has no kept names; PrintedNames then gives the current ones.
        CompletedNames = EntryNames::Load(*this, id);
    }
    CloseQuery();
    return true;
}

TEntryNames TJournalEntry::BookNames() const {
    // The driver's text is empty when no driver is chosen, because FullName of a cleared driver
    // would give two blanks.
    return {Tractor->Id, Tractor->Model->PrintLabel, Tractor->RegNum, Trailer->Id, Trailer->Model->PrintLabel,
            Trailer->RegNum, Driver->Id, Driver->Id != 0 ? Driver->FullName() : QString()};
}

// Keeps what the card printed for each part whose id is unchanged. With the trailer changed from 7
// to 9, the trailer gets its current model and plate, while the tractor and driver keep their
// printed texts. RefreshNames, or no kept names, gives the current names throughout.
TEntryNames TJournalEntry::PrintedNames() const {
    TEntryNames now = BookNames();
    if (!CompletedNames || RefreshNames)
        return now;
    const TEntryNames& then = *CompletedNames;
    if (then.TractorId == now.TractorId) {
        now.TractorModel = then.TractorModel;
        now.TractorPlate = then.TractorPlate;
    }
    if (then.TrailerId == now.TrailerId) {
        now.TrailerModel = then.TrailerModel;
        now.TrailerPlate = then.TrailerPlate;
    }
    if (then.DriverId == now.DriverId)
        now.Driver = then.Driver;
    return now;
}

void TJournalEntryImpl::ResolveUnknownSave() {
    if (!Unresolved)
        return;
    // When the earlier commit did not happen, Stored and StoredRow stay as they were before that
    // save, and the save that follows starts from there.
    if (StoredAfterAll(Unresolved->Ticket)) {
        // the row holds what that save wrote: the save below changes it from there
        Stored = true;
        StoredRow = Unresolved->Row;
    }
    Unresolved.reset();
}

void TJournalEntryImpl::Save() {
    // Settled before WriteRow, which picks insert or update from Stored and the update's condition
    // from StoredRow.
    ResolveUnknownSave();
    try {
        WriteRow();
    } catch (const TUnknownCommit& unknown) {
        // Records the row that save tried to write, for ResolveUnknownSave; the instance's state
        // is left as it was before the save.
        Unresolved = TUnresolvedSave{unknown.Ticket, RowValues(TareMeasurement->Id, Tractor->Id, Trailer->Id, Driver->Id)};
        throw;
    }
    // the next save of this instance changes the row it has just written, and keeps the net weight just stored
    CompletedNames = PrintedNames();
    RefreshNames = false;
    Stored = true;
    // The ids now in this instance, not the ones loaded, because the row now names them.
    StoredNetto = {LoadState, Tractor->Id, Trailer->Id, TareMeasurement->Id, Netto, Brutto};
    StoredRow = RowValues(TareMeasurement->Id, Tractor->Id, Trailer->Id, Driver->Id);
    // A requested recomputation counts only until it is saved.
    Recompute = false;
}

void TJournalEntryImpl::WriteRow() {
    RunTransaction([this] {
        // the measurement first (the order every writer keeps), locked: a delete or another first save of this
        // entry waits for this transaction, and this one sees what they did
        LockLoadedMeasurement();
        // A part not chosen (Id 0) is not looked up.
        RequireChosen(*Tractor, QStringLiteral("тягач"), QStringLiteral("vehicles"));
        RequireChosen(*Trailer, QStringLiteral("прицеп"), QStringLiteral("vehicles"));
        RequireChosen(*Driver, QStringLiteral("водитель"), QStringLiteral("drivers"));
        if (Stored) {
            // only a row still holding what this editor loaded is changed
            SetSQL(QStringLiteral("UPDATE records SET base_id =:base_id, tractor_id =:tractor_id, trailer_id =:trailer_id, "
                                  "driver_id =:driver_id, type =:type, load =:load, netto =:netto, brutto =:brutto, "
                                  "document =:document WHERE id=:id") +
                   StoredCondition(StoredRow));
            // The condition's own parameters are bound first; the values below are bound after
            // them.
            BindStored(StoredRow);
        } else {
            // No row was loaded, but one exists now, so another station completed this entry in
            // the meantime.
            if (CountWithIdRaising(QStringLiteral("select count(*) as cnt from records where id = :id"), Id) > 0)
                throw TConflictError(TConflictError::Changed, QStringLiteral("запись изменена на другой станции: она уже "
                                                                             "заполнена там"));
            SetSQL(QStringLiteral("INSERT INTO records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, "
                                  "brutto, document) VALUES (:id, :base_id, :tractor_id, :trailer_id, :driver_id, :type, "
                                  ":load, :netto, :brutto, :document)"));
        }
        NoteRowChange(QStringLiteral("records"), Id, !Stored);
        SetParam(QStringLiteral("id"), Id);
        SetParam(QStringLiteral("base_id"), TareMeasurement->Id);
        SetParam(QStringLiteral("tractor_id"), Tractor->Id);
        SetParam(QStringLiteral("trailer_id"), Trailer->Id);
        SetParam(QStringLiteral("driver_id"), Driver->Id);
        SetParam(QStringLiteral("type"), EntryType);
        SetParam(QStringLiteral("load"), LoadState);
        SetParam(QStringLiteral("netto"), Netto);
        SetParam(QStringLiteral("brutto"), Brutto);
        SetParam(QStringLiteral("document"), Document);
        Exec();
        if (Rows == 0) // the measurement is there (locked above): the journal row went or changed
            RaiseChangedOrDeleted(QStringLiteral("records"), Id);
        // Stored in the same transaction as the row, so the kept names always belong to the row
        // they were saved with.
        EntryNames::Store(*this, Id, PrintedNames());
        AnnounceChange(QStringLiteral("records"), Id);
    });
}

// The ids are passed in because they can differ from the objects: a vehicle deleted since loads
// with Id 0, but the row still names it. The other values are read from the instance at the time
// of the call.
TQuery::TStoredValues TJournalEntryImpl::RowValues(int tareId, int tractorId, int trailerId, int driverId) const {
    return {{QStringLiteral("base_id"), tareId},       {QStringLiteral("tractor_id"), tractorId},
            {QStringLiteral("trailer_id"), trailerId}, {QStringLiteral("driver_id"), driverId},
            {QStringLiteral("type"), EntryType},      {QStringLiteral("load"), LoadState},
            {QStringLiteral("netto"), Netto},          {QStringLiteral("brutto"), Brutto},
            {QStringLiteral("document"), Document}};
}

void TJournalEntryImpl::LockLoadedMeasurement() {
    // ids are given again after the newest entry is deleted: the same id with another time or weight is another
    // weighing, and this entry's is gone
    SetSQL(QStringLiteral("select m.time_stamp as time_stamp, (select w.weight from weighs w where w.msr_id = m.id and "
                          "w.type = 1 order by w.id limit 1) as gross from measure m where m.id = :id") +
           TSqlDialect::Of(ProgramDatabase()).RowLock(true));
    SetParam(QStringLiteral("id"), Id);
    Open();
    // The gross is the weight of the first weighing of type 1, in id order, the same one
    // MeasuredBrutto shows. An id reused with another time or another gross counts as the entry's
    // weighing being gone.
    const bool same = !Eof() && GetText(QStringLiteral("time_stamp")) == Measurement->StoredTimeStamp &&
                      GetInt(QStringLiteral("gross")) == MeasuredBrutto();
    CloseQuery();
    if (!same)
        throw TConflictError(TConflictError::Deleted);
}

void TJournalEntryImpl::RequireChosen(const TEntity& chosen, const QString& what, const QString& table) {
    // locked shared: it cannot be deleted before this entry naming it is committed
    if (chosen.Id != 0 && !LockRow(table, chosen.Id))
        throw Exception(QStringLiteral("%1 удалён из справочника на другой станции: выберите его снова; запись не сохранена")
                            .arg(what)
                            .toStdString());
}

bool TJournalEntryImpl::Delete(int id) {
    TDeleteCheck unchecked;
    return DeleteChecked(id, unchecked);
}

bool TJournalEntryImpl::DeleteChecked(int id, TDeleteCheck& check) {
    bool replaced = false;
    try {
        RunTransaction([this, id, &check, &replaced] {
            // the weighing the operator agreed to delete, not a later one that was given its id meanwhile
            if (check.Version) {
                SetSQL(QStringLiteral("select time_stamp from measure where id = :id") +
                       TSqlDialect::Of(ProgramDatabase()).RowLock(true));
                SetParam(QStringLiteral("id"), id);
                Open();
                // A missing measurement does not count as replaced; the deletes below then run
                // over whatever rows are left.
                replaced = !Eof() && GetText(QStringLiteral("time_stamp")) != *check.Version;
                CloseQuery();
                if (replaced)
                    return;
            }
            // measure, weighs, records: the order every writer keeps
            TVYKMeasurementImpl::DeleteRows(*this, id);
            NoteRowChange(QStringLiteral("records"), id);
            SetSQL(QStringLiteral("delete from records where id = :id"));
            SetParam(QStringLiteral("id"), id);
            Exec();
            EntryNames::Delete(*this, id);
            AnnounceChange(QStringLiteral("records"), id);
        });
    } catch (const std::exception& error) {
        ReportStorageError(QString::fromUtf8(error.what()) + QStringLiteral("\n@ TJournalEntryImpl::Delete"),
                    QStringLiteral("Сбой при выполнении запроса к БД"));
        return false;
    }
    check.Gone = replaced;
    // Refused because of a reused id: Gone is set and false is returned.
    return !replaced;
}

std::unique_ptr<TEntity> TJournalEntryImpl::CreateInstance() const { return std::make_unique<TJournalEntryImpl>(); }

bool TJournalEntryImpl::KeepsStoredNetto() const {
    // The driver, document and entry type play no part, so changing them keeps the net weight as
    // stored.
    return Stored && !Recompute && LoadState == StoredNetto.LoadState && Tractor->Id == StoredNetto.TractorId &&
           Trailer->Id == StoredNetto.TrailerId;
}

void TJournalEntryImpl::LoadTare(int id) {
    TareGone = false;
    TareMeasurement->Clear();
    if (id == 0)
        return;
    // Counted separately from loading, so a failing count raises instead of reading as a missing
    // tare.
    const bool there = CountWithIdRaising(QStringLiteral("select count(*) as cnt from measure where id = :id"), id) > 0;
    // ids are given again after the newest measurement is deleted: the tare is the one the net weight was worked out
    // against only while its weight is still the tare that net weight implies
    const bool sameTare = [&] {
        if (!there || !TareMeasurement->Load(id))
            return false;
        // Only a loaded entry whose row names this id implies a tare weight. Any other measurement
        // under the id is accepted as it is.
        if (StoredNetto.TareId != id || StoredNetto.LoadState != LOAD_LOADED)
            return true;
        // With a stored gross of 30000 and a net of 18000, the tare must weigh 12000. If it now
        // weighs 11500, it is another weighing and TareGone is set.
        return TareMeasurement->VehicleWeighing &&
               qint64(TareMeasurement->VehicleWeighing->Weight) == qint64(StoredNetto.Brutto) - qint64(StoredNetto.Netto);
    }();
    if (sameTare)
        return;
    TareMeasurement->Clear();
    // The id is kept, so ComputeNetto and the row still see the tare the row names, while TareGone
    // tells callers its weighing is gone.
    TareMeasurement->Id = id;
    TareGone = true;
}

bool TJournalEntryImpl::FindTare(TVYKMeasurement& into) {
    into.Clear();
    if (Brutto <= 0)
        return false; // no gross weight: no tare is lighter
    QList<TTareCandidate> candidates;
    try {
        // Candidates are tried in the order TareCandidates returns them. A failure is reported and
        // treated as no tare found.
        candidates = TareCandidates(Tractor->Id, Trailer->Id, Id, Brutto);
    } catch (const std::exception& error) {
        ReportStorageError(QString::fromUtf8(error.what()) + QStringLiteral("\n@ TJournalEntryImpl::FindTare"),
                           QStringLiteral("Сбой при выполнении запроса к БД"));
        return false;
    }
    for (const TTareCandidate& candidate : candidates) {
        into.Load(candidate.Id);
        // the weight measured, not the journal's copy of it, is subtracted: it must be a tare this gross can have
        if (into.VehicleWeighing && into.VehicleWeighing->Weight > 0 && into.VehicleWeighing->Weight < Brutto)
            return true;
    }
    // Cleared when no candidate fits, so into never holds a tare that was rejected.
    into.Clear();
    return false;
}

void TJournalEntryImpl::ComputeNetto() {
    if (KeepsStoredNetto()) {
        Netto = StoredNetto.Netto;
        Brutto = StoredNetto.Brutto;
        // Reloaded only when another tare is in the instance, such as after a recomputation that
        // was then dropped.
        if (TareMeasurement->Id != StoredNetto.TareId)
            LoadTare(StoredNetto.TareId);
        return;
    }
    Netto = 0;
    // From here the gross is the measured one, not the stored copy.
    Brutto = MeasuredBrutto();
    TareGone = false;
    // Only a loaded entry has a net weight; any other state leaves it at 0 with no tare.
    if (LoadState != LOAD_LOADED)
        return;
    if (FindTare(*TareMeasurement)) // both weights are positive and the tare the smaller: the difference fits
        Netto = qint32(qint64(Brutto) - qint64(TareMeasurement->VehicleWeighing->Weight));
}

void TJournalEntryImpl::RecomputeNetto() {
    // Forces a new computation even when the load state, tractor and trailer are unchanged, until
    // the next Save.
    Recompute = true;
    ComputeNetto();
}

QDateTime TJournalEntryImpl::NewerTareTime() {
    // Asked only while the stored net weight is kept for a loaded entry; otherwise the tare in use
    // was chosen just now.
    if (!KeepsStoredNetto() || LoadState != LOAD_LOADED)
        return {};
    TVYKMeasurementImpl candidate;
    if (!FindTare(candidate) || candidate.Id == StoredNetto.TareId)
        return {};
    // A candidate counts as newer when the tare in use is gone, when there is none, or when the
    // candidate was weighed later than it. The time is returned so the operator can be told of it.
    const bool newer = TareGone || TareMeasurement->Id == 0 || candidate.TimeStamp > TareMeasurement->TimeStamp;
    return newer ? candidate.TimeStamp : QDateTime();
}

int TJournalEntryImpl::TareUses(int id) {
    // Counts other entries whose load column is 2 and that name this measurement as their tare.
    // The entry itself is left out. A negative result from CountWithId becomes 0.
    return std::max(0, CountWithId(QStringLiteral("select count(*) as cnt from records where base_id = :id and id <> :id and load = 2"), id));
}

TDeleteCheck TJournalEntryImpl::CheckDelete(int id) {
    TDeleteCheck check;
    SetSQL(QStringLiteral("select time_stamp from measure where id = :id"));
    SetParam(QStringLiteral("id"), id);
    // When the check fails, the delete is refused and not reported as gone.
    if (!OpenQuery()) {
        check.Refusal = QStringLiteral("не удалось проверить запись");
        return check;
    }
    check.Gone = Eof();
    if (!check.Gone)
        check.Version = GetText(QStringLiteral("time_stamp"));
    CloseQuery();
    // The delete is not refused; the operator is told how many entries use the measurement as
    // their tare.
    if (const int uses = check.Gone ? 0 : TareUses(id); uses > 0)
        check.Note = QStringLiteral("Это взвешивание используется как тара %1.").arg(InJournalEntries(uses));
    return check;
}

void TJournalEntry::TakeValues(const TEntity& from) {
    // The cast assumes from is a journal entry. The id is not taken.
    const auto& entry = static_cast<const TJournalEntry&>(from);
    LoadState = entry.LoadState;
    Document = entry.Document;
    // The chosen parts are reloaded by id rather than copied, so they show the reference rows as
    // stored now. Id 0 clears the part.
    const auto take = [](TEntity& chosen, int id) { id != 0 ? void(chosen.Load(id)) : chosen.Clear(); };
    take(*Tractor, entry.Tractor->Id);
    take(*Trailer, entry.Trailer->Id);
    take(*Driver, entry.Driver->Id);
    // Keeps the stored net weight when the load state, tractor and trailer taken match the stored
    // ones, and works it out again otherwise.
    ComputeNetto();
}
