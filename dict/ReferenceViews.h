#pragma once

#include "Query.h"
#include "EntityView.h"

#include <QString>

class TVYKDriver;
class TVYKModel;
class TVYKVehicle;

// The windows of the reference books: a list of the kind's rows (with its own query, apart from the row being
// edited or chosen) and the kind's editor.

class TDriverView : public TEntityView {
public:
    explicit TDriverView(TVYKDriver& driver);
    explicit TDriverView(std::unique_ptr<TVYKDriver> owned);
    std::unique_ptr<TDictConfig> CreateDictConfig() override;
    std::unique_ptr<TEntityView> CreateInstanceView() const override;
    TEntityEditForm* CreateEditForm() override;
    TVYKDriver& Driver;
};

// A tractor or trailer: the list shows the vehicles of the entity's kind.
class TVehicleView : public TEntityView {
public:
    explicit TVehicleView(TVYKVehicle& vehicle);
    explicit TVehicleView(std::unique_ptr<TVYKVehicle> owned);
    std::unique_ptr<TDictConfig> CreateDictConfig() override;
    std::unique_ptr<TEntityView> CreateInstanceView() const override;
    TEntityEditForm* CreateEditForm() override;
    TVYKVehicle& Vehicle;
};

// A model of tractors or of trailers, as the entity's class says.
class TModelView : public TEntityView {
public:
    explicit TModelView(TVYKModel& model);
    explicit TModelView(std::unique_ptr<TVYKModel> owned);
    std::unique_ptr<TDictConfig> CreateDictConfig() override;
    std::unique_ptr<TEntityView> CreateInstanceView() const override;
    TEntityEditForm* CreateEditForm() override;
    TVYKModel& Model;
};

// The query of a vehicle or model list: the base SQL with the class condition of its active kind filter.
QString ClassFilteredSql(const TDictConfig& config);
// The two kind filters of a vehicle or model list; the one of modelClass's kind is on and cannot be removed.
void AddKindFilters(TDictConfig& config, int modelClass, const QString& tractorsCaption, const QString& trailersCaption);
