/*
 * Edit forms for three reference books: vehicle models, drivers, and vehicles (tractors and
 * trailers). Each form builds its fields in its constructor and fills them in LoadControls. It
 * checks the required fields on every text change through Validate and ReportValid, and in
 * SaveEntity writes them back to its entity before calling Save. SaveAct chooses which act a save
 * counts as, from whether entries already refer to the row. The vehicle form chooses its model
 * through a separate model object and its selector, and copies the choice into the vehicle only on
 * save.
 */
#include "ReferenceEditors.h"

#include "ColoredEdit.h"
#include "Driver.h"
#include "PlateBox.h"
#include "LengthLimit.h"
#include "Model.h"
#include "PlateNumber.h"
#include "ReferenceViews.h"
#include "Vehicle.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Upper case however the text comes, typed or set, the cursor kept where it was.
void ForceUpperCase(QLineEdit* edit) {
    // Setting the text emits textChanged again. The second call finds the text already in upper
    // case and returns, so this goes only one level deep.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        // setText moves the cursor to the end, and restoring it lets typing in the middle carry on
        // in place.
        edit->setCursorPosition(cursor);
    });
}

// A required field: coloured while empty, held to its column's length.
TColoredEdit* RequiredEdit(QWidget* parent, const char* name, int length) {
    auto* edit = new TColoredEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetEmptyColor(RequiredEmptyColor());
    // blanks alone are no value either: coloured like an empty field, as Save refuses them
    const QColor filled = edit->FullColor;
    // The full colour taken at creation is the one restored once non-blank text appears, so the
    // lambda never builds on its own changes.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, filled](const QString& text) {
        edit->SetFullColor(text.trimmed().isEmpty() ? RequiredEmptyColor() : filled);
    });
    LimitLength(edit, length);
    return edit;
}

// The reasons whose condition holds, in order; empty when none does.
QString MissingReasons(std::initializer_list<std::pair<bool, const char*>> reasons) {
    // Example: {{true, "A"}, {false, "B"}, {true, "C"}} gives "A, C".
    QStringList missing;
    for (const auto& [holds, reason] : reasons)
        if (holds)
            missing.append(QString::fromUtf8(reason));
    return missing.join(QStringLiteral(", "));
}

QLabel* RightLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

TVYKModelEditForm::TVYKModelEditForm(TVYKModel* model) : Model(model) {
    setObjectName(QStringLiteral("VYKModelEditForm"));
    setWindowTitle(QStringLiteral("модель"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral(" наименование модели "), this);
    group->setObjectName(QStringLiteral("NameGroupBox"));
    auto* form = new QFormLayout(group);
    // The name is limited to 30 characters and forced to upper case; the print label is limited to
    // 50.
    NameEdit = RequiredEdit(group, "NameEdit", 30);
    ForceUpperCase(NameEdit);
    PrintLabelEdit = RequiredEdit(group, "PrintLabelEdit", 50);
    form->addRow(RightLabel(QStringLiteral("уникальное имя:"), group), NameEdit);
    form->addRow(RightLabel(QStringLiteral("для печати:"), group), PrintLabelEdit);
    layout->addWidget(group);
    // A hidden edit carries the unladen weight through load and save. It is loaded as a number and
    // written back with toInt, which gives 0 for text that is not a number.
    UnladenWeightEdit = new QLineEdit(this);
    UnladenWeightEdit->setObjectName(QStringLiteral("UnladenWeightEdit"));
    UnladenWeightEdit->hide();
    layout->addStretch(1);
    connect(NameEdit, &QLineEdit::textChanged, this, &TVYKModelEditForm::Validate);
    connect(PrintLabelEdit, &QLineEdit::textChanged, this, &TVYKModelEditForm::Validate);
}

void TVYKModelEditForm::LoadControls() {
    NameEdit->setText(Model->ModelName);
    PrintLabelEdit->setText(Model->PrintLabel);
    UnladenWeightEdit->setText(QString::number(Model->UnladenWeight));
    // setText already ran Validate whenever the text changed; this call covers a load that left
    // the text unchanged, such as empty to empty.
    Validate();
}

void TVYKModelEditForm::Validate() {
    // Text of blanks alone counts as missing, matching the colour RequiredEdit gives it.
    const bool noName = NameEdit->text().trimmed().isEmpty(), noLabel = PrintLabelEdit->text().trimmed().isEmpty();
    ReportValid(!noName && !noLabel, MissingReasons({{noName, "не указано уникальное имя"}, {noLabel, "не указано имя для печати"}}));
}

namespace {
// A new row, or one no entry names, is the operator's; a row entries name changes what they say.
TAct ReferenceSaveAct(TEntity& row) {
    // A row with no id above 0 always counts as AddReference, and CheckDelete is not asked about
    // it. For a stored row, any refusal text from CheckDelete on its own id makes the save
    // ChangeReferenceInUse.
    return row.Id > 0 && !row.CheckDelete(row.Id).Refusal.isEmpty() ? TAct::ChangeReferenceInUse : TAct::AddReference;
}
} // namespace

TAct TVYKModelEditForm::SaveAct() const { return ReferenceSaveAct(*Model); }
TAct TVYKDriverEditForm::SaveAct() const { return ReferenceSaveAct(*Driver); }
TAct TVYKVehicleEditForm::SaveAct() const { return ReferenceSaveAct(*Vehicle); }

void TVYKModelEditForm::SaveEntity() {
    // The text is stored as typed, not trimmed: surrounding blanks pass Validate once any other
    // character is present.
    Model->ModelName = NameEdit->text();
    Model->PrintLabel = PrintLabelEdit->text();
    Model->UnladenWeight = UnladenWeightEdit->text().toInt();
    Model->Save();
}

TVYKDriverEditForm::TVYKDriverEditForm(TVYKDriver* driver) : Driver(driver) {
    setObjectName(QStringLiteral("VYKDriverEditForm"));
    setWindowTitle(QStringLiteral("Водитель"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    SurnameEdit = RequiredEdit(this, "SurnameEdit", 20);
    NameEdit = RequiredEdit(this, "NameEdit", 20);
    // many drivers have no patronymic: it is not required
    PatronymicEdit = new QLineEdit(this);
    PatronymicEdit->setObjectName(QStringLiteral("PatronymicEdit"));
    LimitLength(PatronymicEdit, 20);
    for (QLineEdit* edit : std::initializer_list<QLineEdit*>{SurnameEdit, NameEdit, PatronymicEdit})
        connect(edit, &QLineEdit::textChanged, this, &TVYKDriverEditForm::Validate);
    form->addRow(RightLabel(QStringLiteral("фамилия"), this), SurnameEdit);
    form->addRow(RightLabel(QStringLiteral("имя"), this), NameEdit);
    form->addRow(RightLabel(QStringLiteral("отчество"), this), PatronymicEdit);
    layout->addLayout(form);
    layout->addStretch(1);
}

void TVYKDriverEditForm::LoadControls() {
    SurnameEdit->setText(Driver->Surname);
    NameEdit->setText(Driver->FirstName);
    PatronymicEdit->setText(Driver->Patronymic);
    Validate();
}

void TVYKDriverEditForm::Validate() {
    const bool noSurname = SurnameEdit->text().trimmed().isEmpty(), noName = NameEdit->text().trimmed().isEmpty();
    ReportValid(!noSurname && !noName, MissingReasons({{noSurname, "не указана фамилия"}, {noName, "не указано имя"}}));
}

void TVYKDriverEditForm::SaveEntity() {
    Driver->Surname = SurnameEdit->text();
    Driver->FirstName = NameEdit->text();
    Driver->Patronymic = PatronymicEdit->text();
    Driver->Save();
}

TVYKVehicleEditForm::TVYKVehicleEditForm(TVYKVehicle* vehicle) : Vehicle(vehicle) {
    setObjectName(QStringLiteral("VYKVehicleEditForm"));
    // The vehicle's own model decides the kind. Its class picks the models offered and whether the
    // title reads trailer or tractor.
    const int modelClass = Vehicle->Model->Class;
    // A separate model object holds the choice, so choosing a model leaves the vehicle untouched
    // until SaveEntity.
    SelectionModel = std::make_unique<TVYKModelImpl>(modelClass);
    SelectionModelView = std::make_unique<TModelView>(*SelectionModel);
    // Runs after a choice in the selector: it marks the form modified, shows the chosen name and
    // validates again through ShowModel.
    SelectionModelView->OnSelected = [this] {
        MarkModified();
        ShowModel();
        NumberEdit->setFocus(Qt::TabFocusReason); // the model chosen, the plate is typed next
    };
    setWindowTitle(IsTrailerClass(modelClass) ? QStringLiteral("Прицеп") : QStringLiteral("Тягач"));

    auto* layout = new QVBoxLayout(this);
    auto* modelGroup = new QGroupBox(QStringLiteral(" модель "), this);
    modelGroup->setObjectName(QStringLiteral("ModelGroupBox"));
    auto* modelRow = new QHBoxLayout(modelGroup);
    ModelLbl = new QLabel(modelGroup);
    ModelLbl->setObjectName(QStringLiteral("ModelLbl"));
    QFont bold = ModelLbl->font();
    bold.setBold(true);
    ModelLbl->setFont(bold);
    SelectModelBtn = new QPushButton(QStringLiteral("выбрать..."), modelGroup);
    SelectModelBtn->setObjectName(QStringLiteral("SelectModelBtn"));
    modelRow->addWidget(ModelLbl, 1);
    modelRow->addWidget(SelectModelBtn);
    layout->addWidget(modelGroup);

    auto* numberGroup = new QGroupBox(QStringLiteral(" гос. номер "), this);
    numberGroup->setObjectName(QStringLiteral("RegmarkGroupBox"));
    auto* numberRow = new QHBoxLayout(numberGroup);
    NumberEdit = RequiredEdit(numberGroup, "NumberEdit", 20);
    ForceUpperCase(NumberEdit);
    Plate = new TPlateBox(numberGroup);
    Plate->setObjectName(QStringLiteral("Plate"));
    Plate->setFixedSize(156, 34);
    numberRow->addWidget(NumberEdit, 1);
    numberRow->addWidget(Plate);
    layout->addWidget(numberGroup);
    layout->addStretch(1);

    connect(SelectModelBtn, &QPushButton::clicked, this, &TVYKVehicleEditForm::SelectModelBtnClick);
    // Each change redraws the plate and validates again. ForceUpperCase's own setText fires this
    // once more with the upper-case text.
    connect(NumberEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        Plate->SetPlate(text);
        Validate();
    });
}

TVYKVehicleEditForm::~TVYKVehicleEditForm() = default;

void TVYKVehicleEditForm::LoadControls() {
    NumberEdit->setText(Vehicle->RegNum);
    SelectionModel->Load(Vehicle->Model->Id);
    // No separate Validate is needed here, because ShowModel ends with one.
    ShowModel();
}

void TVYKVehicleEditForm::ShowModel() {
    // An Id of 0 on the selection object means that no model is chosen.
    const bool chosen = SelectionModel->Id != 0;
    ModelLbl->setText(chosen ? SelectionModel->ModelName : QStringLiteral("не выбрана"));
    MarkMissing(ModelLbl, !chosen);
    Validate();
}

void TVYKVehicleEditForm::SelectModelBtnClick() { SelectionModelView->ShowSelector(); }

void TVYKVehicleEditForm::Validate() {
    // The number is checked after NormalisePlate, so text that it reduces to nothing counts as no
    // number even when the edit is not blank.
    const bool noModel = SelectionModel->Id == 0, noNumber = NormalisePlate(NumberEdit->text()).isEmpty();
    ReportValid(!noModel && !noNumber, MissingReasons({{noModel, "не выбрана модель"}, {noNumber, "не указан гос. номер"}}));
}

void TVYKVehicleEditForm::SaveEntity() {
    Vehicle->RegNum = NumberEdit->text();
    // The vehicle's model is loaded from the chosen id rather than assigned the selection object,
    // which is left to the form.
    Vehicle->Model->Load(SelectionModel->Id);
    Vehicle->Save();
}

