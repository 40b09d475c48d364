#pragma once

#include "EntityEditForm.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TColoredEdit;
class TPlateBox;
class TVYKDriver;
class TVYKModel;
class TVYKVehicle;
class TModelView;

// A vehicle model: its unique name (upper case) and the label printed on documents; both required, and no other
// model of its kind may have the name.
class TVYKModelEditForm : public TEntityEditForm {
    Q_OBJECT
public:
    explicit TVYKModelEditForm(TVYKModel* model);
    void LoadControls() override;
    void SaveEntity() override;
    TAct SaveAct() const override;

    TColoredEdit* NameEdit = nullptr;
    TColoredEdit* PrintLabelEdit = nullptr;
    QLineEdit* UnladenWeightEdit = nullptr; // kept, not shown: the stored value does not change

private:
    void Validate();
    TVYKModel* Model;
};

// A driver: surname and name required, the patronymic where there is one.
class TVYKDriverEditForm : public TEntityEditForm {
    Q_OBJECT
public:
    explicit TVYKDriverEditForm(TVYKDriver* driver);
    void LoadControls() override;
    void SaveEntity() override;
    TAct SaveAct() const override;

    TColoredEdit* SurnameEdit = nullptr;
    TColoredEdit* NameEdit = nullptr;
    QLineEdit* PatronymicEdit = nullptr;

private:
    void Validate();
    TVYKDriver* Driver;
};

// A tractor or trailer: its model, chosen from the models of its kind, and its registration number, shown as a
// plate while it is typed.
class TVYKVehicleEditForm : public TEntityEditForm {
    Q_OBJECT
public:
    explicit TVYKVehicleEditForm(TVYKVehicle* vehicle);
    ~TVYKVehicleEditForm() override;
    void LoadControls() override;
    void SaveEntity() override;
    TAct SaveAct() const override;
    void ShowModel();
    void SelectModelBtnClick();

    QLabel* ModelLbl = nullptr;
    QPushButton* SelectModelBtn = nullptr;
    TColoredEdit* NumberEdit = nullptr;
    TPlateBox* Plate = nullptr;
    // The tear-down order matters: the selection list goes before the model it chooses into.
    std::unique_ptr<TVYKModel> SelectionModel; // the choice, until Save
    std::unique_ptr<TModelView> SelectionModelView;

private:
    void Validate();
    TVYKVehicle* Vehicle;
};
