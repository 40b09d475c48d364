#pragma once

#include "Operators.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

// Asks a name and a PIN and checks them (Operators::SignIn): at the start of a shift, when the operator changes, and
// when a supervisor confirms one act in place of the operator (least: the role that act needs). The PIN field is
// emptied after every attempt; the PIN is never kept.
class TSignInDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSignInDialog(QWidget* parent, const QString& title = QStringLiteral("Вход"),
                           std::optional<TRole> least = std::nullopt, const QString& why = {});
    // The person who signed in; valid after the dialog was accepted.
    const TOperator& SignedIn() const { return Who; }
    // Checks what was typed; accepts the dialog on success, else says why and stays.
    void Attempt();

private:
    QComboBox* Name = nullptr;
    QLineEdit* Pin = nullptr;
    QLabel* Message = nullptr;
    std::optional<TRole> Least;
    TOperator Who;
};
