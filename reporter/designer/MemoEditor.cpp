/*
 * Shows a memo's lines as one plain text, one line per row, beside the template's variables.
 * Variables that are headings are shown bold and do nothing when activated. Every other variable,
 * when activated, is written as "[NAME]" at the caret. After exec the caller reads the edited
 * lines back through Memo.
 */
#include "MemoEditor.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TMemoEditor::TMemoEditor(const QStringList& memo, const QList<TTemplateVariable>& variables, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MemoEditor"));
    setWindowTitle(QStringLiteral("Текст объекта"));
    resize(640, 360);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    TextEdit = new QPlainTextEdit(this);
    TextEdit->setObjectName(QStringLiteral("TextEdit"));
    TextEdit->setPlainText(memo.join(QLatin1Char('\n')));
    row->addWidget(TextEdit, 3);
    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Переменные"), this));
    VariableList = new QListWidget(this);
    VariableList->setObjectName(QStringLiteral("VariableList"));
    for (const TTemplateVariable& variable : variables) {
        // Variables under a heading are indented by three spaces on screen only; the bare name is
        // kept in UserRole below, so the indent never reaches the text.
        auto* item = new QListWidgetItem(variable.Heading ? variable.Name : QStringLiteral("   ") + variable.Name, VariableList);
        if (variable.Heading) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            // A heading is enabled but not selectable and carries no UserRole data, so activating
            // it finds an empty name and inserts nothing.
            item->setFlags(Qt::ItemIsEnabled);
        } else {
            item->setData(Qt::UserRole, variable.Name);
        }
    }
    side->addWidget(VariableList, 1);
    row->addLayout(side, 1);
    layout->addLayout(row, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(VariableList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QString name = item->data(Qt::UserRole).toString();
        if (!name.isEmpty())
            InsertVariable(name);
    });
    TextEdit->setFocus();
}

// Splits on the same character the constructor joined with, so lines come back as they went in; an
// empty text gives one empty line, not an empty list.
QStringList TMemoEditor::Memo() const { return TextEdit->toPlainText().split(QLatin1Char('\n')); }

void TMemoEditor::InsertVariable(const QString& name) {
    TextEdit->insertPlainText(QLatin1Char('[') + name + QLatin1Char(']'));
    TextEdit->setFocus();
}
