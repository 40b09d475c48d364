/*
 * Entity views for drivers, vehicles and models. Each one builds the list configuration of its
 * reference book, a view over a new empty instance of its kind, and its edit form. Each list reads
 * its rows through the view's query, which is reopened with SQL built from the configuration on
 * every refresh. The vehicle and model lists add two kind filters, tractors and trailers, and an
 * active one appends a class condition to that SQL.
 */
#include "ReferenceViews.h"

#include "DictConfig.h"
#include "Driver.h"
#include "Model.h"
#include "ReferenceEditors.h"
#include "Vehicle.h"

#include <functional>

namespace {

// Reopens rows with sql.
void Reopen(TQuery& rows, const QString& sql) {
    // Closed first, so the new SQL is never set on an open query.
    rows.CloseQuery();
    rows.SetSQL(sql);
    rows.OpenQuery();
}

// The list of a reference book: its rows read through rows with the SQL sqlOf makes from the configuration; rows
// are added, edited and deleted there.
std::unique_ptr<TDictConfig> ReferenceConfig(const QString& name, TQuery& rows,
                                             std::function<QString(const TDictConfig&)> sqlOf) {
    auto config = std::make_unique<TDictConfig>(name);
    config->DataSet = &rows;
    config->CanAdd = config->CanEdit = config->CanDelete = true;
    // rows is captured by reference and must outlive the configuration. The raw config pointer is
    // safe to use only because the configuration owns this callback.
    config->OnRefresh = [&rows, config = config.get(), sqlOf = std::move(sqlOf)] { Reopen(rows, sqlOf(*config)); };
    return config;
}

// The text box a reference list opens with, searching field.
std::unique_ptr<TFilter> SearchFilter(const QString& name, const QString& caption, const QString& field) {
    auto filter = std::make_unique<TFilter>();
    filter->Name = name;
    filter->Caption = caption;
    filter->Active = true;
    filter->Removable = true;
    filter->Kind = TFilter::KindText;
    filter->FieldName = field;
    return filter;
}

// The new empty instance of entity's kind, as the view of that kind takes it.
template <typename Kind>
std::unique_ptr<Kind> NewInstance(const TEntity& entity) {
    // CreateInstance's result is cast to Kind without a check, so entity must be of Kind.
    return std::unique_ptr<Kind>(static_cast<Kind*>(entity.CreateInstance().release()));
}

} // namespace

TDriverView::TDriverView(TVYKDriver& driver) : TEntityView(driver), Driver(driver) {}

// Entity is used instead of owned because owned has already been moved into TEntityView by then.
TDriverView::TDriverView(std::unique_ptr<TVYKDriver> owned) : TEntityView(std::move(owned)), Driver(static_cast<TVYKDriver&>(Entity)) {}

std::unique_ptr<TDictConfig> TDriverView::CreateDictConfig() {
    // The drivers list has no kind filter, so its SQL is the configuration's own, unchanged.
    auto config = ReferenceConfig(QStringLiteral("Drivers"), *Rows, [](const TDictConfig& list) { return list.SQL; });
    config->AddFilter(SearchFilter(QStringLiteral("surname"), QStringLiteral("по фамилии"), QStringLiteral("SURNAME")));
    return config;
}

std::unique_ptr<TEntityView> TDriverView::CreateInstanceView() const {
    return std::make_unique<TDriverView>(NewInstance<TVYKDriver>(Driver));
}

TEntityEditForm* TDriverView::CreateEditForm() { return new TVYKDriverEditForm(&Driver); }

TVehicleView::TVehicleView(TVYKVehicle& vehicle) : TEntityView(vehicle), Vehicle(vehicle) {}

TVehicleView::TVehicleView(std::unique_ptr<TVYKVehicle> owned)
    : TEntityView(std::move(owned)), Vehicle(static_cast<TVYKVehicle&>(Entity)) {}

std::unique_ptr<TDictConfig> TVehicleView::CreateDictConfig() {
    auto config = ReferenceConfig(QStringLiteral("vehicles"), *Rows, ClassFilteredSql);
    AddKindFilters(*config, Vehicle.Model->Class, QStringLiteral("справочник тягачей"), QStringLiteral("справочник прицепов"));
    // the first letter of the caption is a Latin c
    config->AddFilter(SearchFilter(QStringLiteral("regmark"), QStringLiteral("c гос. номером"), QStringLiteral("REGNUM")))
        ->Plate = true;
    return config;
}

std::unique_ptr<TEntityView> TVehicleView::CreateInstanceView() const {
    return std::make_unique<TVehicleView>(NewInstance<TVYKVehicle>(Vehicle));
}

TEntityEditForm* TVehicleView::CreateEditForm() { return new TVYKVehicleEditForm(&Vehicle); }

TModelView::TModelView(TVYKModel& model) : TEntityView(model), Model(model) {}

TModelView::TModelView(std::unique_ptr<TVYKModel> owned) : TEntityView(std::move(owned)), Model(static_cast<TVYKModel&>(Entity)) {}

std::unique_ptr<TDictConfig> TModelView::CreateDictConfig() {
    auto config = ReferenceConfig(QStringLiteral("models"), *Rows, ClassFilteredSql);
    AddKindFilters(*config, Model.Class, QStringLiteral("справочник моделей тягачей"),
                   QStringLiteral("справочник моделей прицепов"));
    return config;
}

std::unique_ptr<TEntityView> TModelView::CreateInstanceView() const {
    return std::make_unique<TModelView>(NewInstance<TVYKModel>(Model));
}

TEntityEditForm* TModelView::CreateEditForm() { return new TVYKModelEditForm(&Model); }

QString ClassFilteredSql(const TDictConfig& config) {
    // The base SQL must have no where clause of its own, since a " where" is appended to it.
    // Example: with only the trailers filter active the result ends in " where (m.class >= 200)";
    // with neither filter active it is unchanged.
    QString sql = config.SQL;
    bool conditioned = false;
    if (const TFilter* tractors = config.FindFilter(QStringLiteral("tractors")); tractors && tractors->Active) {
        sql += QStringLiteral(" where (m.class < 200)");
        conditioned = true;
    }
    if (const TFilter* trailers = config.FindFilter(QStringLiteral("trailers")); trailers && trailers->Active)
        sql += (conditioned ? QStringLiteral(" and") : QStringLiteral(" where")) + QStringLiteral(" (m.class >= 200)");
    return sql;
}

// The filter for the given class's kind starts active and in the menu, and the other starts
// inactive and hidden. Neither can be removed, and changing either requeries the list.
void AddKindFilters(TDictConfig& config, int modelClass, const QString& tractorsCaption, const QString& trailersCaption) {
    const bool trailer = IsTrailerClass(modelClass);
    for (const auto& [name, caption, own] : {std::tuple{QStringLiteral("tractors"), tractorsCaption, !trailer},
                                             std::tuple{QStringLiteral("trailers"), trailersCaption, trailer}}) {
        auto filter = std::make_unique<TFilter>();
        filter->Name = name;
        filter->Caption = caption;
        filter->Active = own;
        filter->InMenu = own;
        filter->Removable = false;
        filter->Requery = true;
        config.AddFilter(std::move(filter));
    }
}
