#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The dialog that edits a template's properties: title, data source, output format, and on their own pages the SQL
// text (data source "SQL-запрос") and the CSV column list (output format "CSV").
class TReportTemplatePropertiesForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportTemplatePropertiesForm(QWidget* parent = nullptr);

    // Shows the properties held in text; on "Сохранить" puts them back into text and returns true. On "Отмена" or
    // closing, text stays as it came.
    static bool Edit(QString& text, QWidget* parent = nullptr);
    // Fills the controls from text, and the text back from them.
    void Load(const QString& text);
    QString Text() const;
    // The pages: SQL while the data source is "SQL-запрос", CSV while the output format is "CSV".
    void ComboBoxChange();

    QLineEdit* CaptionEdit = nullptr;
    QComboBox* DataSourceComboBox = nullptr;
    QComboBox* OutputFormatComboBox = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* SqlTabSheet = nullptr;
    QWidget* CsvTabSheet = nullptr;
    QPlainTextEdit* SqlMemo = nullptr;
    QPlainTextEdit* CsvMemo = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
