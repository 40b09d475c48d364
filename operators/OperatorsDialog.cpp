/*
 * Builds the operator management dialog around a list filled from Operators::All. Each row keeps
 * the operator's Id in column 0 under Qt::UserRole. The buttons act either on the form fields or
 * on the current row. Every change goes through Apply: a thrown error lands in Message, and a
 * success reloads the list, so rows always show stored values. The PIN fields are emptied on every
 * PIN attempt.
 */
#include "OperatorsDialog.h"

#include "Operators.h"
#include "PinField.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TOperatorsDialog::TOperatorsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OperatorsDialog"));
    setWindowTitle(QStringLiteral("Весовщики"));
    resize(560, 420);
    auto* layout = new QVBoxLayout(this);
    List = new QTreeWidget(this);
    List->setObjectName(QStringLiteral("OperatorList"));
    List->setRootIsDecorated(false);
    List->setHeaderLabels({QStringLiteral("Имя"), QStringLiteral("Роль"), QStringLiteral("На смене")});
    List->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(List, 1);

    auto* form = new QFormLayout;
    Name = new QLineEdit(this);
    Name->setObjectName(QStringLiteral("name"));
    Name->setMaxLength(Operators::kLongestName);
    Role = new QComboBox(this);
    Role->setObjectName(QStringLiteral("role"));
    // Each item carries its role as int data; AddOperator and the role button cast it back to
    // TRole.
    for (const TRole role : {TRole::Weigher, TRole::Supervisor, TRole::Administrator})
        Role->addItem(RoleName(role), int(role));
    Pin = NewPinField(this, "pin");
    Again = NewPinField(this, "again");
    form->addRow(QStringLiteral("Имя:"), Name);
    form->addRow(QStringLiteral("Роль:"), Role);
    form->addRow(QStringLiteral("ПИН-код (4–12 цифр):"), Pin);
    form->addRow(QStringLiteral("ПИН-код ещё раз:"), Again);
    layout->addLayout(form);

    auto* actions = new QHBoxLayout;
    // Helper that makes one named action button in the row and connects its click to slot.
    const auto button = [&](const QString& text, const char* name, auto slot) {
        auto* each = new QPushButton(text, this);
        each->setObjectName(QLatin1String(name));
        connect(each, &QPushButton::clicked, this, slot);
        actions->addWidget(each);
    };
    button(QStringLiteral("Добавить"), "AddBtn", [this] { AddOperator(); });
    // The role given is the one chosen in the form's Role box, not a separate choice.
    button(QStringLiteral("Дать роль"), "RoleBtn", [this] { SetRoleOfCurrent(Role->currentData().toInt()); });
    button(QStringLiteral("Новый ПИН-код"), "PinBtn", [this] { SetPinOfCurrent(); });
    button(QStringLiteral("Снять со смены / вернуть"), "ActiveBtn", [this] { ToggleCurrentActive(); });
    layout->addLayout(actions);
    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("message"));
    Message->setWordWrap(true);
    layout->addWidget(Message);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Message exists by now, so an error while filling the list in the constructor can be shown.
    Reload();
}

void TOperatorsDialog::Reload() {
    List->clear();
    try {
        // If All throws, the list stays empty and Message says why.
        for (const TOperator& who : Operators::All()) {
            // The "да"/"нет" text is what ToggleCurrentActive reads back as the current state.
            auto* item = new QTreeWidgetItem(List, {who.Name, RoleName(who.Role), who.Active ? QStringLiteral("да") : QStringLiteral("нет")});
            item->setData(0, Qt::UserRole, who.Id);
        }
    } catch (const std::exception& error) {
        Message->setText(QString::fromUtf8(error.what()));
    }
}

int TOperatorsDialog::CurrentId() const {
    const QTreeWidgetItem* item = List->currentItem();
    // 0 when no row is current; the callers treat 0 as nothing selected.
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

// The list is reloaded only after a success; on failure it is left as it was and false is
// returned.
bool TOperatorsDialog::Apply(const std::function<void()>& change) {
    try {
        change();
    } catch (const std::exception& error) {
        Message->setText(QString::fromUtf8(error.what()));
        return false;
    }
    Reload();
    return true;
}

bool TOperatorsDialog::AddOperator() {
    const QString pin = Pin->text(), again = Again->text();
    Pin->clear();
    Again->clear();
    if (pin != again) {
        Message->setText(QStringLiteral("ПИН-коды не совпадают."));
        return false;
    }
    // The trimmed name is both stored and echoed in the success message.
    const QString name = Name->text().trimmed();
    const bool added = Apply([&] { Operators::Add(name, TRole(Role->currentData().toInt()), pin); });
    if (added) {
        Message->setText(QStringLiteral("«%1» добавлен.").arg(name));
        // The name is cleared only on success, so a refused name can be corrected in place.
        Name->clear();
    }
    return added;
}

void TOperatorsDialog::SetRoleOfCurrent(int role) {
    if (const int id = CurrentId())
        Apply([&] { Operators::SetRole(id, TRole(role)); });
}

void TOperatorsDialog::ToggleCurrentActive() {
    const QTreeWidgetItem* item = List->currentItem();
    if (!item)
        return;
    // The state comes from the shown text, i.e. as of the last Reload.
    const bool active = item->text(2) == QStringLiteral("да");
    // item is used inside the lambda, which Apply runs before Reload clears the list, so the
    // pointer is still live.
    Apply([&] { Operators::SetActive(item->data(0, Qt::UserRole).toInt(), !active); });
}

bool TOperatorsDialog::SetPinOfCurrent() {
    const QString pin = Pin->text(), again = Again->text();
    // The fields are emptied even when no row is selected; that case returns false with no
    // message.
    Pin->clear();
    Again->clear();
    const int id = CurrentId();
    if (id == 0)
        return false;
    if (pin != again) {
        Message->setText(QStringLiteral("ПИН-коды не совпадают."));
        return false;
    }
    const bool set = Apply([&] { Operators::SetPin(id, pin); });
    if (set)
        Message->setText(QStringLiteral("ПИН-код изменён."));
    return set;
}
