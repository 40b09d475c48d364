#include "ReferenceViews.h"

#include "DictConfig.h"
#include "Driver.h"
#include "Model.h"
#include "ReferenceEditors.h"
#include "Vehicle.h"

namespace {

// Reopens rows with sql.
void Reopen(TQuery& rows, const QString& sql) {
    rows.CloseQuery();
    rows.SetSQL(sql);
    rows.OpenQuery();
}

// The new empty instance of entity's kind, as the view of that kind takes it.
template <typename Kind>
std::unique_ptr<Kind> NewInstance(const TEntity& entity) {
    return std::unique_ptr<Kind>(static_cast<Kind*>(entity.CreateInstance().release()));
}

} // namespace

TDriverView::TDriverView(TVYKDriver& driver) : TEntityView(driver), Driver(driver) {}

TDriverView::TDriverView(std::unique_ptr<TVYKDriver> owned) : TEntityView(std::move(owned)), Driver(static_cast<TVYKDriver&>(Entity)) {}

std::unique_ptr<TDictConfig> TDriverView::CreateDictConfig() {
    auto config = std::make_unique<TDictConfig>(QStringLiteral("Drivers"));
    config->DataSet = &Rows;
    config->CanAdd = config->CanEdit = config->CanDelete = true;
    config->OnRefresh = [this, config = config.get()] { Reopen(Rows, config->SQL); };
    auto surname = std::make_unique<TFilter>();
    surname->Name = QStringLiteral("surname");
    surname->Caption = QStringLiteral("по фамилии");
    surname->Active = true;
    surname->Removable = true;
    surname->Kind = TFilter::KindText;
    surname->FieldName = QStringLiteral("SURNAME");
    config->AddFilter(std::move(surname));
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
    auto config = std::make_unique<TDictConfig>(QStringLiteral("vehicles"));
    config->DataSet = &Rows;
    config->CanAdd = config->CanEdit = config->CanDelete = true;
    config->OnRefresh = [this, config = config.get()] { Reopen(Rows, ClassFilteredSql(*config)); };
    AddKindFilters(*config, Vehicle.Model->Class, QStringLiteral("справочник тягачей"), QStringLiteral("справочник прицепов"));
    auto regmark = std::make_unique<TFilter>();
    regmark->Name = QStringLiteral("regmark");
    regmark->Caption = QStringLiteral("c гос. номером"); // the first letter is a Latin c
    regmark->Active = true;
    regmark->Removable = true;
    regmark->Kind = TFilter::KindText;
    regmark->FieldName = QStringLiteral("REGNUM");
    regmark->Plate = true;
    config->AddFilter(std::move(regmark));
    return config;
}

std::unique_ptr<TEntityView> TVehicleView::CreateInstanceView() const {
    return std::make_unique<TVehicleView>(NewInstance<TVYKVehicle>(Vehicle));
}

TEntityEditForm* TVehicleView::CreateEditForm() { return new TVYKVehicleEditForm(&Vehicle); }

TModelView::TModelView(TVYKModel& model) : TEntityView(model), Model(model) {}

TModelView::TModelView(std::unique_ptr<TVYKModel> owned) : TEntityView(std::move(owned)), Model(static_cast<TVYKModel&>(Entity)) {}

std::unique_ptr<TDictConfig> TModelView::CreateDictConfig() {
    auto config = std::make_unique<TDictConfig>(QStringLiteral("models"));
    config->DataSet = &Rows;
    config->CanAdd = config->CanEdit = config->CanDelete = true;
    config->OnRefresh = [this, config = config.get()] { Reopen(Rows, ClassFilteredSql(*config)); };
    AddKindFilters(*config, Model.Class, QStringLiteral("справочник моделей тягачей"),
                   QStringLiteral("справочник моделей прицепов"));
    return config;
}

std::unique_ptr<TEntityView> TModelView::CreateInstanceView() const {
    return std::make_unique<TModelView>(NewInstance<TVYKModel>(Model));
}

TEntityEditForm* TModelView::CreateEditForm() { return new TVYKModelEditForm(&Model); }

QString ClassFilteredSql(const TDictConfig& config) {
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
