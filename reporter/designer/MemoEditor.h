#pragma once

#include "ReportTemplate.h"

#include <QDialog>

class QListWidget;
class QPlainTextEdit;

// The text of a memo (or the address of a picture, the expression of a check box), with the template's variable
// list beside it: a double click on a variable, or Enter on it, writes "[NAME]" where the caret stands.
class TMemoEditor : public QDialog {
    Q_OBJECT
public:
    TMemoEditor(const QStringList& memo, const QList<TTemplateVariable>& variables, QWidget* parent = nullptr);
    QStringList Memo() const;
    void InsertVariable(const QString& name);

    QPlainTextEdit* TextEdit = nullptr;
    QListWidget* VariableList = nullptr;
};
