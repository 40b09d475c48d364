#pragma once

#include "Operators.h"

#include <QDialog>

class QLabel;
class QLineEdit;

// The first start of an installation without operators: its administrator is created here, with a PIN typed
// twice, and signed in.
class TFirstAdministratorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFirstAdministratorDialog(QWidget* parent);
    const TOperator& Created() const { return Who; }
    void Create();

private:
    QLineEdit* Name = nullptr;
    QLineEdit* Pin = nullptr;
    QLineEdit* Again = nullptr;
    QLabel* Message = nullptr;
    TOperator Who;
};
