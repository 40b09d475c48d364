/*
 * Stores vehicle models whose class tells tractors from trailers. Load keeps a snapshot of the row
 * as read in Loaded, and Save passes it to SaveRow together with a check that refuses a name
 * already used by another model of the same kind. Deleting goes through a reference kind whose
 * queries look for vehicles using the model.
 */
#include "Model.h"


#include <tuple>

void TVYKModel::Clear() {
    ModelName.clear();
    PrintLabel.clear();
    // Any class is reduced to its kind, so 250 becomes 200 and 150 becomes 100.
    Class = IsTrailerClass(Class) ? kTrailerClass : kTractorClass;
    UnladenWeight = 0;
    Id = 0;
}

TVYKModelImpl::TVYKModelImpl(int modelClass) {
    // Set before Clear so that Clear keeps the kind asked for.
    Class = modelClass;
    Clear();
}

bool TVYKModelImpl::Load(int id) {
    Clear();
    if (id == 0)
        return false;
    LoadRow(QStringLiteral("models"), id, [this, id] {
        ModelName = GetText(QStringLiteral("name"));
        PrintLabel = GetText(QStringLiteral("printlabel"));
        UnladenWeight = GetInt(QStringLiteral("unladen_w"));
        Class = GetInt(QStringLiteral("class"));
        // The snapshot of the row as read, handed to SaveRow on the next save.
        Loaded = StoredValues();
        // Id is set only inside the row callback, so Load gives true only when that ran.
        Id = id;
    });
    return Id != 0;
}

TQuery::TStoredValues TVYKModelImpl::StoredValues() const {
    return {{QStringLiteral("name"), ModelName},
            {QStringLiteral("printlabel"), PrintLabel},
            {QStringLiteral("class"), Class},
            {QStringLiteral("unladen_w"), UnladenWeight}};
}

void TVYKModelImpl::Save() {
    // The name is trimmed first, so both the stored name and the twin comparison use it without
    // blanks around it.
    ModelName = ModelName.trimmed();
    SaveRow(
        Id, QStringLiteral("models"),
        QStringLiteral("INSERT INTO models (id, name, printlabel, class, unladen_w) "
                       "VALUES (:id, :name, :printlabel, :class, :unladen_w)"),
        QStringLiteral("UPDATE models SET name =:name, printlabel =:printlabel, class =:class, "
                       "unladen_w =:unladen_w WHERE id=:id "),
        [this] {
            SetParam(QStringLiteral("name"), ModelName);
            SetParam(QStringLiteral("printlabel"), PrintLabel);
            SetParam(QStringLiteral("class"), Class);
            SetParam(QStringLiteral("unladen_w"), UnladenWeight);
        },
        Loaded,
        [this] {
            // Only models of the same kind are searched, and the row itself is left out by id.
            // Stored names are trimmed and compared without regard to letter case.
            const int twin = FindTwin(
                QStringLiteral("select id, name from models where id <> :id and %1")
                    .arg(IsTrailerClass(Class) ? QStringLiteral("class >= 200") : QStringLiteral("class < 200")),
                Id, QStringLiteral("name"),
                [this](const QString& name) { return name.trimmed().compare(ModelName, Qt::CaseInsensitive) == 0; });
            if (twin != 0)
                throw TDuplicateError(QStringLiteral("Модель %1 уже есть в справочнике").arg(ModelName), twin);
        });
    // After a successful save the snapshot matches the row just written; a raised error leaves the
    // old snapshot.
    Loaded = StoredValues();
}

namespace {

const TReferenceKind kModels{
    QStringLiteral("models"),
    QStringLiteral("select count(*) as cnt from (select 1 from vehicles where model_id = :id limit 1) found"),
    QStringLiteral("select count(*) as cnt from vehicles where model_id = :id"),
    [](int uses) { return QStringLiteral("используется в справочнике ТС (%1)").arg(uses); }};

} // namespace

bool TVYKModelImpl::Delete(int id) {
    TDeleteCheck unchecked;
    // A fresh check object is passed, so this delete runs with nothing checked in advance.
    return DeleteChecked(id, unchecked);
}

bool TVYKModelImpl::DeleteChecked(int id, TDeleteCheck& check) { return DeleteRow(kModels, id, check); }

TDeleteCheck TVYKModelImpl::CheckDelete(int id) { return CheckDeleteOf(kModels, id); }

std::unique_ptr<TEntity> TVYKModelImpl::CreateInstance() const {
    return std::make_unique<TVYKModelImpl>(IsTrailerClass(Class) ? kTrailerClass : kTractorClass);
}

void TVYKModel::TakeValues(const TEntity& from) {
    // The cast assumes from is a model; only the value fields are copied, not Id.
    const auto& model = static_cast<const TVYKModel&>(from);
    Class = model.Class;
    ModelName = model.ModelName;
    PrintLabel = model.PrintLabel;
    UnladenWeight = model.UnladenWeight;
}
