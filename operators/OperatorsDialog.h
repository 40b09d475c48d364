#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

// "Смена" → "Весовщики...": the administrator adds operators, gives them a role, a new PIN, or takes them off duty.
// Every change is in the audit; a PIN is typed twice and never shown.
class TOperatorsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TOperatorsDialog(QWidget* parent);
    void Reload();
    // Adds the operator typed in the fields; false (and why, in Message) when refused.
    bool AddOperator();
    void SetRoleOfCurrent(int role);
    void ToggleCurrentActive();
    bool SetPinOfCurrent();

    QTreeWidget* List = nullptr;
    QLineEdit* Name = nullptr;
    QComboBox* Role = nullptr;
    QLineEdit* Pin = nullptr;
    QLineEdit* Again = nullptr;
    QLabel* Message = nullptr;

private:
    int CurrentId() const;
    // Runs change, saying a failure in Message; reloads the list after.
    bool Apply(const std::function<void()>& change);
};
