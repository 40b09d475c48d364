/*
 * A modal dialog that edits a template's properties text. Edit builds the form, and Load parses
 * the text through ReadTemplateProperties into the controls. On acceptance, Text rebuilds the
 * properties from the controls and serialises them with WriteTemplateProperties. Combo indexes map
 * to the numeric codes by adding one, so the item order must follow the enums. ComboBoxChange is
 * called from the constructor, from Load and from both combos' index signals; it shows the SQL and
 * CSV pages only when they apply.
 */
#include "TemplatePropertiesForm.h"

#include "TemplateProperties.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The memo and a zero-margin layout are set on the given page, so the page must have no layout
// yet. The monospace style hint picks another fixed-width font when the named one is missing. SQL
// is shown unwrapped and the CSV list wrapped.
QPlainTextEdit* CodeMemo(QWidget* page, const char* name, bool wrap) {
    auto* memo = new QPlainTextEdit(page);
    memo->setObjectName(QLatin1String(name));
    QFont courier(QStringLiteral("Liberation Mono"));
    courier.setStyleHint(QFont::Monospace);
    memo->setFont(courier);
    memo->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo);
    return memo;
}

} // namespace

TReportTemplatePropertiesForm::TReportTemplatePropertiesForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReportTemplatePropertiesForm"));
    setWindowTitle(QStringLiteral("Свойства шаблона"));
    resize(520, 360);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Наименование"), this), 0, 0);
    CaptionEdit = new QLineEdit(this);
    CaptionEdit->setObjectName(QStringLiteral("CaptionEdit"));
    grid->addWidget(CaptionEdit, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Источник данных"), this), 1, 0);
    DataSourceComboBox = new QComboBox(this);
    DataSourceComboBox->setObjectName(QStringLiteral("DataSourceComboBox"));
    // Index i here stands for data source i + 1: variables 1, SQL 2, journal 3.
    DataSourceComboBox->addItems({QStringLiteral("Набор переменных"), QStringLiteral("SQL-запрос"),
                                  QStringLiteral("Набор записей журнала")});
    grid->addWidget(DataSourceComboBox, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Выходной формат"), this), 1, 2);
    OutputFormatComboBox = new QComboBox(this);
    OutputFormatComboBox->setObjectName(QStringLiteral("OutputFormatComboBox"));
    // Index i stands for output format i + 1: FreeReport 1, CSV 2.
    OutputFormatComboBox->addItems({QStringLiteral("FreeReport"), QStringLiteral("CSV")});
    grid->addWidget(OutputFormatComboBox, 1, 3);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // Created without a parent; addTab reparents each page to the tab widget.
    SqlTabSheet = new QWidget;
    SqlMemo = CodeMemo(SqlTabSheet, "SqlMemo", false);
    CsvTabSheet = new QWidget;
    CsvMemo = CodeMemo(CsvTabSheet, "CsvMemo", true);
    PageControl->addTab(SqlTabSheet, QStringLiteral("SQL-запрос"));
    PageControl->addTab(CsvTabSheet, QStringLiteral("CSV"));
    layout->addWidget(PageControl, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkButton = new QPushButton(QStringLiteral("Сохранить"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(DataSourceComboBox, &QComboBox::currentIndexChanged, this, &TReportTemplatePropertiesForm::ComboBoxChange);
    connect(OutputFormatComboBox, &QComboBox::currentIndexChanged, this, &TReportTemplatePropertiesForm::ComboBoxChange);
    // Both combos start at index 0 (variables, FreeReport), so both pages are hidden and so is the
    // tab widget.
    ComboBoxChange();
}

void TReportTemplatePropertiesForm::Load(const QString& text) {
    const TReportTemplateProperties properties = ReadTemplateProperties(text);
    CaptionEdit->setText(properties.Title);
    SqlMemo->setPlainText(properties.Sql);
    CsvMemo->setPlainText(properties.Csv);
    // After reading, DataSource is 1..3 and OutputFormat 1..2, so the indexes are in range.
    // setCurrentIndex emits its signal only on a real change, hence the explicit ComboBoxChange
    // afterwards.
    DataSourceComboBox->setCurrentIndex(properties.DataSource - 1);
    OutputFormatComboBox->setCurrentIndex(properties.OutputFormat - 1);
    ComboBoxChange();
}

QString TReportTemplatePropertiesForm::Text() const {
    TReportTemplateProperties properties;
    properties.Title = CaptionEdit->text();
    // The memos are saved even while their pages are hidden, so SQL or CSV text survives switching
    // the data source or format away and back.
    properties.Sql = SqlMemo->toPlainText();
    properties.Csv = CsvMemo->toPlainText();
    properties.DataSource = quint8(DataSourceComboBox->currentIndex() + 1);
    properties.OutputFormat = quint8(OutputFormatComboBox->currentIndex() + 1);
    // Even an unchanged, accepted dialog returns text in the writer's layout, with Title,
    // DataSource and OutputFormat always written first.
    return WriteTemplateProperties(properties);
}

void TReportTemplatePropertiesForm::ComboBoxChange() {
    const bool sql = DataSourceComboBox->currentIndex() + 1 == DATA_SOURCE_SQL;
    const bool csv = OutputFormatComboBox->currentIndex() + 1 == OUTPUT_CSV;
    // When both pages apply, for example SQL data with CSV output, both tabs show and the SQL page
    // is made current. Variables with CSV output shows the CSV page alone.
    PageControl->setTabVisible(PageControl->indexOf(SqlTabSheet), sql);
    PageControl->setTabVisible(PageControl->indexOf(CsvTabSheet), csv);
    PageControl->setVisible(sql || csv);
    if (csv && !sql)
        PageControl->setCurrentWidget(CsvTabSheet);
    else if (sql)
        PageControl->setCurrentWidget(SqlTabSheet);
}

void TReportTemplatePropertiesForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // after the dialog has given the first focus (which selects the whole title): the title is ready to be added to
    QMetaObject::invokeMethod(
        this,
        [this] {
            CaptionEdit->setFocus();
            CaptionEdit->deselect();
            CaptionEdit->setCursorPosition(int(CaptionEdit->text().size()));
        },
        Qt::QueuedConnection);
}

bool TReportTemplatePropertiesForm::Edit(QString& text, QWidget* parent) {
    // The form lives on the stack and is destroyed on return; text is written only when the dialog
    // is accepted.
    TReportTemplatePropertiesForm form(parent);
    form.Load(text);
    if (form.exec() != QDialog::Accepted)
        return false;
    text = form.Text();
    return true;
}
