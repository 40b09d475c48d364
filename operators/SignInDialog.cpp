/*
 * Builds a name-and-PIN dialog whose OK button runs Attempt. Attempt checks the input through
 * Operators::SignIn and keeps the result in Who only when the dialog accepts. The name box offers
 * active operators, narrowed to those whose role is at least Least when one is given. A name can
 * also be typed. Attempt always empties the PIN field. It stays open with a reason on a storage
 * error, a refused sign-in, or a role below Least. The OK text reads "Подтвердить" when Least is
 * set and "Войти" otherwise.
 */
#include "SignInDialog.h"

#include "PinField.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSignInDialog::TSignInDialog(QWidget* parent, const QString& title, std::optional<TRole> least, const QString& why)
    : QDialog(parent), Least(least) {
    setObjectName(QStringLiteral("signIn"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    if (!why.isEmpty()) {
        auto* text = new QLabel(why, this);
        text->setWordWrap(true);
        layout->addWidget(text);
    }
    auto* form = new QFormLayout;
    Name = new QComboBox(this);
    Name->setObjectName(QStringLiteral("name"));
    Name->setEditable(true);
    // Typed names are never added to the list.
    Name->setInsertPolicy(QComboBox::NoInsert);
    try {
        for (const TOperator& who : Operators::All())
            if (who.Active && (!least || int(who.Role) >= int(*least)))
                Name->addItem(who.Name);
    } catch (const std::exception&) {
        // the names are a help only: one is typed as well
    }
    // No name is preselected, so the operator must pick or type one.
    Name->setCurrentIndex(-1);
    Pin = NewPinField(this, "pin");
    form->addRow(QStringLiteral("Весовщик:"), Name);
    form->addRow(QStringLiteral("ПИН-код:"), Pin);
    layout->addLayout(form);
    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("message"));
    Message->setStyleSheet(QStringLiteral("color: #b00000"));
    Message->setWordWrap(true);
    layout->addWidget(Message);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(least ? QStringLiteral("Подтвердить") : QStringLiteral("Войти"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSignInDialog::Attempt);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Name->setFocus();
}

void TSignInDialog::Attempt() {
    const QString pin = Pin->text();
    Pin->clear();
    TSignInResult result;
    try {
        // currentText is whatever is in the box, picked or typed.
        result = Operators::SignIn(Name->currentText(), pin);
    } catch (const std::exception& error) {
        Message->setText(QStringLiteral("Вход не проверен: ") + QString::fromUtf8(error.what()));
        return;
    }
    if (result.Result != TSignInResult::SignedIn) {
        Message->setText(result.Message);
        (result.Result == TSignInResult::EmptyName || result.Result == TSignInResult::UnknownName ? Name->lineEdit()
                                                                                                  : Pin)
            ->setFocus();
        return;
    }
    // Checked after a successful SignIn, e.g. a Weigher signing in where Least is Supervisor is
    // refused here and the dialog stays.
    if (Least && int(result.Operator.Role) < int(*Least)) {
        Message->setText(QStringLiteral("«%1» — %2: подтвердить может %3 или выше.")
                             .arg(result.Operator.Name, RoleName(result.Operator.Role), RoleName(*Least)));
        return;
    }
    Who = result.Operator;
    accept();
}
