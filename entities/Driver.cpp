/*
 * The driver reference kind: three name parts in a "drivers" row. Load fills the instance through
 * LoadRow's callback. Save hands SaveRow the insert and update statements together with Loaded,
 * the values this instance last read or wrote. Deletion goes through kDrivers, whose statements
 * find the journal entries that name the driver.
 */
#include "Driver.h"


void TVYKDriver::Clear() {
    Surname.clear();
    FirstName.clear();
    Patronymic.clear();
    Id = 0;
}

QString TVYKDriver::FullName() const { return Surname + QLatin1Char(' ') + FirstName + QLatin1Char(' ') + Patronymic; }

// Clear sets the names empty and Id to 0, so a new instance counts as new until it is loaded or
// saved.
TVYKDriverImpl::TVYKDriverImpl() { Clear(); }

bool TVYKDriverImpl::Load(int id) {
    // Cleared first, so a failed load leaves an empty instance and not the previous driver.
    Clear();
    if (id == 0)
        return false;
    // Id is set only inside the callback, which runs when a row is read. So the return value below
    // is true exactly when row id was found.
    LoadRow(QStringLiteral("drivers"), id, [this, id] {
        FirstName = GetText(QStringLiteral("name"));
        Surname = GetText(QStringLiteral("surname"));
        Patronymic = GetText(QStringLiteral("patronimyc"));
        // Loaded is taken from the values just read, so it matches the row as this instance saw
        // it.
        Loaded = StoredValues();
        Id = id;
    });
    return Id != 0;
}

TQuery::TStoredValues TVYKDriverImpl::StoredValues() const {
    return {{QStringLiteral("name"), FirstName},
            {QStringLiteral("surname"), Surname},
            {QStringLiteral("patronimyc"), Patronymic}};
}

void TVYKDriverImpl::Save() {
    // Id chooses between the insert and the update statement. The lambda binds the name parts, and
    // SaveRow binds the id itself.
    SaveRow(Id, QStringLiteral("drivers"),
            QStringLiteral("INSERT INTO drivers (id, name, surname, patronimyc) VALUES (:id, :name, :surname, :patronimyc)"),
            QStringLiteral("UPDATE drivers SET name =:name, surname =:surname, patronimyc =:patronimyc WHERE id=:id "),
            [this] {
                SetParam(QStringLiteral("name"), FirstName);
                SetParam(QStringLiteral("surname"), Surname);
                SetParam(QStringLiteral("patronimyc"), Patronymic);
            },
            Loaded);
    // Refreshed after every save, so the next save of this instance starts from what was just
    // written and not from the first load.
    Loaded = StoredValues();
}

namespace {

// The first statement's count is 0 or 1, because of limit 1: it only tells whether any entry names
// the driver. The second counts them all, and the lambda turns that count into the text shown to
// the operator.
const TReferenceKind kDrivers{
    QStringLiteral("drivers"),
    QStringLiteral("select count(*) as cnt from (select 1 from records where driver_id = :id limit 1) found"),
    QStringLiteral("select count(*) as cnt from records where driver_id = :id"),
    [](int uses) { return QStringLiteral("используется ") + InJournalEntries(uses); }};

} // namespace

bool TVYKDriverImpl::Delete(int id) {
    // An empty check carries no version, so this is the same delete without the operator's earlier
    // check.
    TDeleteCheck unchecked;
    return DeleteChecked(id, unchecked);
}

bool TVYKDriverImpl::DeleteChecked(int id, TDeleteCheck& check) { return DeleteRow(kDrivers, id, check); }

TDeleteCheck TVYKDriverImpl::CheckDelete(int id) { return CheckDeleteOf(kDrivers, id); }

std::unique_ptr<TEntity> TVYKDriverImpl::CreateInstance() const { return std::make_unique<TVYKDriverImpl>(); }

void TVYKDriver::TakeValues(const TEntity& from) {
    // The cast assumes from is a driver. Only the name parts are copied, so this instance keeps
    // its own Id.
    const auto& driver = static_cast<const TVYKDriver&>(from);
    Surname = driver.Surname;
    FirstName = driver.FirstName;
    Patronymic = driver.Patronymic;
}
