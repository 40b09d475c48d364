/*
 * Keeps vehicles in the vehicles table: Load reads a row and then the model it names, and Save
 * normalises the plate before writing. Save checks the model and looks for a twin plate inside the
 * same write as the row. Deletion goes through one reference kind, which counts the journal
 * entries naming the vehicle. The model object is made once in the constructor and reused by Load,
 * Clear and TakeValues, which only reload or clear it.
 */
#include "Vehicle.h"

#include "Exception.h"
#include "PlateNumber.h"

TVYKVehicleImpl::TVYKVehicleImpl(int modelClass) {
    // Made before Clear, because Clear reaches into the model.
    Model = std::make_unique<TVYKModelImpl>(modelClass);
    Clear();
}

void TVYKVehicleImpl::Clear() {
    Model->Clear();
    RegNum.clear();
    Id = 0;
}

bool TVYKVehicleImpl::Load(int id) {
    // Clearing first means an id of 0 or a missing row leaves an empty vehicle with Id 0.
    Clear();
    if (id == 0)
        return false;
    int modelId = 0;
    LoadRow(QStringLiteral("vehicles"), id, [this, id, &modelId] {
        RegNum = GetText(QStringLiteral("regnum"));
        modelId = GetInt(QStringLiteral("model_id"));
        // The values as read; Save hands them to SaveRow and replaces them once the row is
        // written.
        Loaded = {{QStringLiteral("model_id"), modelId}, {QStringLiteral("regnum"), RegNum}};
        // Id is set only inside the row callback, so it stays 0 unless the row was read, and the
        // model is loaded only then.
        Id = id;
    });
    if (Id != 0)
        Model->Load(modelId);
    return Id != 0;
}

void TVYKVehicleImpl::Save() {
    // Normalised before binding, so the stored plate and the twin comparison use the same form.
    RegNum = NormalisePlate(RegNum);
    SaveRow(
        Id, QStringLiteral("vehicles"),
        QStringLiteral("INSERT INTO vehicles (id, model_id, regnum) VALUES (:id, :model_id, :regnum)"),
        QStringLiteral("UPDATE vehicles SET model_id =:model_id, regnum =:regnum WHERE id=:id "),
        [this] {
            SetParam(QStringLiteral("model_id"), Model->Id);
            SetParam(QStringLiteral("regnum"), RegNum);
        },
        Loaded,
        [this] {
            // the model stays until this vehicle naming it is committed
            if (Model->Id != 0 && !LockRow(QStringLiteral("models"), Model->Id))
                throw Exception("модель удалена из справочника на другой станции: выберите её снова; запись не сохранена");
            // rows written before plates were normalised are compared as they would be stored now
            const int twin = FindTwin(
                QStringLiteral("select v.id as id, v.regnum as regnum from vehicles v join models m on "
                               "m.id = v.model_id where v.id <> :id and %1")
                    .arg(IsTrailer() ? QStringLiteral("m.class >= 200") : QStringLiteral("m.class < 200")),
                Id, QStringLiteral("regnum"), [this](const QString& plate) { return NormalisePlate(plate) == RegNum; });
            if (twin != 0)
                throw TDuplicateError(QStringLiteral("%1 с номером %2 уже есть в справочнике")
                                          .arg(IsTrailer() ? QStringLiteral("Прицеп") : QStringLiteral("Тягач"), RegNum),
                                      twin);
        });
    // Taken only after SaveRow returns; a raising Save keeps the old values.
    Loaded = {{QStringLiteral("model_id"), Model->Id}, {QStringLiteral("regnum"), RegNum}};
}

namespace {

// The first query stops at one matching journal row (limit 1), which is enough to refuse; the
// second counts all uses for the message.
const TReferenceKind kVehicles{
    QStringLiteral("vehicles"),
    QStringLiteral("select count(*) as cnt from (select 1 from records where tractor_id = :id or trailer_id = :id "
                   "limit 1) found"),
    QStringLiteral("select count(*) as cnt from records where tractor_id = :id or trailer_id = :id"),
    [](int uses) { return QStringLiteral("используется ") + InJournalEntries(uses); }};

} // namespace

bool TVYKVehicleImpl::Delete(int id) {
    // A fresh check object, so the deletion is checked here rather than relying on an earlier
    // CheckDelete.
    TDeleteCheck unchecked;
    return DeleteChecked(id, unchecked);
}

bool TVYKVehicleImpl::DeleteChecked(int id, TDeleteCheck& check) { return DeleteRow(kVehicles, id, check); }

TDeleteCheck TVYKVehicleImpl::CheckDelete(int id) { return CheckDeleteOf(kVehicles, id); }

std::unique_ptr<TEntity> TVYKVehicleImpl::CreateInstance() const {
    // Only the kind is carried over; the new instance's model is otherwise empty.
    return std::make_unique<TVYKVehicleImpl>(IsTrailer() ? kTrailerClass : kTractorClass);
}

void TVYKVehicle::TakeValues(const TEntity& from) {
    // Assumes from is a vehicle; any other entity here is undefined behaviour.
    const auto& vehicle = static_cast<const TVYKVehicle&>(from);
    RegNum = vehicle.RegNum;
    // The model is reloaded only when the ids differ; a source without a model (id 0) clears it.
    if (vehicle.Model->Id != Model->Id)
        vehicle.Model->Id != 0 ? void(Model->Load(vehicle.Model->Id)) : Model->Clear();
}
