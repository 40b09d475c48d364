/*
 * Asks with a Yes/No box before a delete and builds the text naming what is deleted. A journal row
 * is named by date, time, tractor plate and gross weight; any shown row is named by its non-empty
 * cell values.
 */
#include "DeleteQuestion.h"

#include "DictModel.h"
#include "StringTools.h"

#include <QMessageBox>
#include <QPushButton>

bool AskToDelete(QWidget* parent, const QString& what, const QString& note) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Удаление"), QStringLiteral("Удалить %1?").arg(what),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("DeleteQuestion"));
    if (!note.isEmpty())
        box.setInformativeText(note);
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    // No is both the default and the escape button, so Enter or Escape keeps the row; only a click
    // on Yes returns true.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

QString DescribeJournalRow(const TDictModel& rows, int row) {
    QString text = QStringLiteral("взвешивание %1 %2").arg(rows.Text(row, QStringLiteral("MSR_DATE")),
                                                           rows.Text(row, QStringLiteral("MSR_TIME")));
    const QString plate = rows.Text(row, QStringLiteral("TRACTOR_REGNUM"));
    if (!plate.isEmpty())
        text += QStringLiteral(", тягач ") + plate;
    const QString brutto = rows.Text(row, QStringLiteral("BRUTTO"));
    bool whole = false;
    // A gross weight that reads as a whole number is grouped and followed by " кг". Any other
    // text, empty or fractional, is shown as it stands.
    const qint64 kilograms = brutto.toLongLong(&whole);
    text += QStringLiteral(", брутто ") + (whole ? GroupedKilograms(kilograms) + QStringLiteral(" кг") : brutto);
    return text;
}

QString DescribeShownRow(const TDictModel& rows, int row) {
    QStringList values;
    // Every model column is read, and the values are joined with commas inside guillemets; a row
    // with no values gives «».
    for (int column = 0; column < rows.columnCount(); ++column) {
        const QString value = rows.data(rows.index(row, column)).toString().trimmed();
        if (!value.isEmpty())
            values.append(value);
    }
    return QStringLiteral("«%1»").arg(values.join(QStringLiteral(", ")));
}
