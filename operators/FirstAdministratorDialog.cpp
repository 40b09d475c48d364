/*
 * Builds the dialog that creates the first administrator from a name and a PIN typed twice. The OK
 * button runs Create, which checks the input with Operators::Refusal, compares the two PINs, and
 * then adds the operator through Operators::Add with the Administrator role. The dialog is
 * accepted only after Add succeeds, so Created() holds the new operator only after a successful
 * exec(). Any refusal or storage error is shown in Message, and the dialog stays open.
 */
#include "FirstAdministratorDialog.h"

#include "PinField.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFirstAdministratorDialog::TFirstAdministratorDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("firstAdministrator"));
    setWindowTitle(QStringLiteral("Администратор весовой"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("В базе данных ещё нет весовщиков. Создайте администратора: он добавит "
                                           "весовщиков и старших смены (меню «Смена»)."),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* form = new QFormLayout;
    Name = new QLineEdit(this);
    Name->setObjectName(QStringLiteral("name"));
    Name->setMaxLength(Operators::kLongestName);
    Pin = NewPinField(this, "pin");
    Again = NewPinField(this, "again");
    form->addRow(QStringLiteral("Имя:"), Name);
    form->addRow(QStringLiteral("ПИН-код (4–12 цифр):"), Pin);
    form->addRow(QStringLiteral("ПИН-код ещё раз:"), Again);
    layout->addLayout(form);
    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("message"));
    Message->setStyleSheet(QStringLiteral("color: #b00000"));
    layout->addWidget(Message);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Создать"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    // OK runs Create instead of accept, so a refused attempt keeps the dialog open with its reason
    // shown.
    connect(buttons, &QDialogButtonBox::accepted, this, &TFirstAdministratorDialog::Create);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TFirstAdministratorDialog::Create() {
    // Both PIN fields are read and emptied before any check, so every attempt, refused or not,
    // leaves no PIN on screen.
    const QString pin = Pin->text(), again = Again->text();
    Pin->clear();
    Again->clear();
    // Refusal sees the name and the first PIN only; an empty result means the input is acceptable.
    if (const QString refusal = Operators::Refusal(Name->text(), pin); !refusal.isEmpty()) {
        // Capitalises the first letter and adds a full stop, e.g. "x y" becomes "X y.".
        Message->setText(refusal.left(1).toUpper() + refusal.mid(1) + QLatin1Char('.'));
        return;
    }
    // Runs after Refusal, so a malformed PIN is reported before a mismatch.
    if (pin != again) {
        Message->setText(QStringLiteral("ПИН-коды не совпадают."));
        return;
    }
    try {
        Who = Operators::Add(Name->text(), TRole::Administrator, pin);
    } catch (const std::exception& error) {
        Message->setText(QString::fromUtf8(error.what()));
        return;
    }
    // Reached only when Add returned, so Who is set whenever the dialog is accepted.
    accept();
}
