/*
 * Hosts one report request from start to end. RunReport resets the answer and loads the template
 * through LoadTemplate. A design request goes to OpenDesigner; any other request runs the progress
 * window, whose timer calls PrepareReport, which wires the request's callbacks into TReportEvents
 * and fills Prepared. The prepared sheets are then shown modally in the preview, where the buttons
 * and keys print, edit, save and zoom, or they are sent straight to the default printer. Data and
 * Result point at the caller's request and answer, and the callbacks read them throughout
 * preparation and printing.
 */
#include "FreeReportForm.h"

#include "CsvWriter.h"

#include "Exception.h"
#include "FreeReportProgressForm.h"
#include "Logger.h"
#include "MacroThrowException.h"
#include "ReportExport.h"
#include "ReportFunctions.h"
#include "ReportOutput.h"
#include "ReportPainter.h"
#include "ReportPreparer.h"
#include "ReportPreview.h"
#include "Reporter.h"
#include "SpecialFolders.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kFileAddress = QStringLiteral("file://");
const QString kResourceAddress = QStringLiteral("res://");

// Builds a flat tool button that never takes keyboard focus, so clicking it leaves focus where it
// was, normally on the preview.
QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& text, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true); // flat
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Lets the person change the texts of the sheet on screen when the request allows it.
bool EditPageTexts(QWidget* parent, TPreparedPage& page) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("EditPageForm"));
    dialog.setWindowTitle(QStringLiteral("Правка страницы"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* table = new QTableWidget(&dialog);
    table->setObjectName(QStringLiteral("TextsGrid"));
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({QStringLiteral("Объект"), QStringLiteral("Текст")});
    table->horizontalHeader()->setStretchLastSection(true);
    // Only memo objects are listed. Row i of the table always matches memos[i], and these pointers
    // into page.Objects stay valid because the page is not changed while the dialog is open.
    QList<TPreparedObject*> memos;
    for (TPreparedObject& placed : page.Objects)
        if (placed.Object.Kind == TObjectKind::Memo)
            memos.append(&placed);
    table->setRowCount(int(memos.size()));
    for (int row = 0; row < memos.size(); ++row) {
        auto* name = new QTableWidgetItem(memos[row]->Object.Name);
        // The name column is read-only, so only the texts can change.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        table->setItem(row, 0, name);
        table->setItem(row, 1, new QTableWidgetItem(memos[row]->Text));
    }
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(600, 400);
    // On cancel nothing is written back, and the caller does not redraw.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Every row's text is written back, changed or not. True tells the caller to refresh the
    // preview.
    for (int row = 0; row < memos.size(); ++row)
        memos[row]->Text = table->item(row, 1)->text();
    return true;
}

} // namespace

TFreeReportForm::TFreeReportForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FreeReportForm"));
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    setMinimumSize(390, 200);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ButtonPanel = new QWidget(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->setFixedHeight(33);
    auto* buttons = new QHBoxLayout(ButtonPanel);
    buttons->setContentsMargins(4, 2, 4, 2);
    PrintBtn = SpeedButton(ButtonPanel, "PrintBtn", QStringLiteral("Печатать"), QStringLiteral("[Enter]"));
    EditBtn = SpeedButton(ButtonPanel, "EditBtn", QStringLiteral("Править"), QStringLiteral("[F2]"));
    SaveBtn = SpeedButton(ButtonPanel, "SaveBtn", QStringLiteral("Сохранить"), QString());
    ExitBtn = SpeedButton(ButtonPanel, "ExitBtn", QStringLiteral("Закрыть"), QStringLiteral("[Esc]"));
    for (QToolButton* button : {PrintBtn, EditBtn, SaveBtn, ExitBtn})
        buttons->addWidget(button);
    buttons->addStretch(1);
    ScaleLbl = new QLabel(QStringLiteral("Масштаб"), ButtonPanel);
    ScaleLbl->setObjectName(QStringLiteral("ScaleLbl"));
    buttons->addWidget(ScaleLbl);
    ScaleComboBox = new QComboBox(ButtonPanel);
    ScaleComboBox->setObjectName(QStringLiteral("ScaleComboBox"));
    ScaleComboBox->setEditable(true);
    ScaleComboBox->setInsertPolicy(QComboBox::NoInsert);
    ScaleComboBox->addItems({QStringLiteral("200%"), QStringLiteral("100%"), QStringLiteral("50%"),
                             QStringLiteral("по ширине страницы"), QStringLiteral("страница целиком"),
                             QStringLiteral("две страницы")});
    // With no item current, the edit shows "100%" as plain text. ScaleComboBoxClick matches the
    // shown text against the items, not the current index.
    ScaleComboBox->setCurrentIndex(-1);
    ScaleComboBox->setEditText(QStringLiteral("100%"));
    ScaleComboBox->setMinimumContentsLength(18);
    // the box or its edit, whichever the keys reach first, takes Enter as "zoom to what was typed"
    ScaleComboBox->lineEdit()->installEventFilter(this);
    ScaleComboBox->installEventFilter(this);
    buttons->addWidget(ScaleComboBox);
    layout->addWidget(ButtonPanel);

    frPreview = new TReportPreview(this);
    // Key presses on the preview also pass through eventFilter, so Esc, Enter and F2 work while
    // the preview has focus.
    frPreview->installEventFilter(this);
    layout->addWidget(frPreview, 1);

    connect(PrintBtn, &QToolButton::clicked, this, &TFreeReportForm::PrintBtnClick);
    connect(EditBtn, &QToolButton::clicked, this, &TFreeReportForm::EditBtnClick);
    connect(SaveBtn, &QToolButton::clicked, this, &TFreeReportForm::SaveBtnClick);
    connect(ExitBtn, &QToolButton::clicked, this, &TFreeReportForm::ExitBtnClick);
    // activated fires when a list item is chosen; Enter in the edit reaches ScaleComboBoxClick
    // through eventFilter instead.
    connect(ScaleComboBox, &QComboBox::activated, this, &TFreeReportForm::ScaleComboBoxClick);
    connect(frPreview, &TReportPreview::ZoomChanged, this, [this](double percent) {
        // Only a plain zoom is written back into the box; while a fit mode is on, the box keeps
        // the fit's name.
        if (frPreview->Fit() == TReportPreview::TFit::None)
            ScaleComboBox->setEditText(QString::number(qRound(percent)) + u'%');
    });

    // The progress window has no parent and is owned here. Its Prepare calls back into this form's
    // PrepareReport.
    Progress = std::make_unique<TFreeReportProgressForm>();
    Progress->Prepare = [this] { return PrepareReport(); };
    resize(900, 700);
}

TFreeReportForm::~TFreeReportForm() = default;

void TFreeReportForm::LoadTemplate(const QString& address) {
    if (address.startsWith(kFileAddress)) {
        const QString path = address.mid(kFileAddress.size()).trimmed();
        if (path.isEmpty())
            throw Exception("Не задан файл шаблона.");
        Template = ReportTemplateFile::Load(path);
        TemplateFileName = path;
        return;
    }
    if (address.startsWith(kResourceAddress)) {
        const QString name = address.mid(kResourceAddress.size());
        // The resource name is used as written, without trimming.
        const QString resource = QStringLiteral(":/FRF/") + name;
        if (!QFile::exists(resource))
            throw Exception(QStringLiteral("Ресурс шаблона не найден '%1'").arg(name).toStdString());
        Template = ReportTemplateFile::Load(resource);
        TemplateFileName = resource;
        return;
    }
    // An address with neither prefix fails here.
    LOCATED_EXCEPTION().Throw("Шаблон не найден '%s'", address.toUtf8().constData());
}

void TFreeReportForm::RunReport(TReportData* request, TReportResult* answer) {
    Data = request;
    Result = answer;
    // The answer is reset before anything can fail, so a raise below leaves Made true, Printed
    // false, and no queue, job or text.
    Result->Made = true;
    Result->Printed = false;
    Result->PrintToFile = false;
    Result->PrintQueue.clear();
    Result->PrintJob = 0;
    Result->Text.clear();
    LoadTemplate(Data->Template);
    if (Data->Action == REPORT_DESIGN) {
        // Design requests skip preparation entirely; without a designer hooked in they fail.
        if (!OpenDesigner)
            throw Exception("Конструктор шаблонов отчётов в этой версии программы недоступен.");
        OpenDesigner(*this);
        return;
    }
    Progress->InfoLabel->setText(QStringLiteral("Подготовка отчёта..."));
    Progress->Timer.start();
    // exec runs the progress window's own loop. Its timer tick calls PrepareReport and then
    // accepts or rejects, so exec returns only after preparation has ended.
    const bool prepared = Progress->exec() == QDialog::Accepted;
    Progress->Timer.stop();
    if (!prepared) {
        // PrepareReport records its own message; this fallback covers a window closed without one.
        if (PrepareError.isEmpty())
            PrepareError = QStringLiteral("Сбой подготовки отчёта");
        throw Exception(PrepareError.toStdString());
    }
    // From here TemplateFileName no longer names the loaded file; it holds the fixed name
    // "temp.frf".
    TemplateFileName = QStringLiteral("temp.frf");
    // The preview only borrows Prepared and is detached once the modal window closes.
    frPreview->SetReport(&Prepared);
    if (Data->Action == REPORT_PREVIEW) {
        EditBtn->setEnabled(Data->AllowEdit);
        setWindowState(windowState() | Qt::WindowMaximized); // shown by exec, so that it is modal
        exec();
        frPreview->SetReport(nullptr);
    } else if (Data->Action == REPORT_PRINT) {
        QPrinter printer(QPrinter::HighResolution);
        // An empty printer name means there is no default printer. The raise comes before anything
        // is printed, so Result->Printed stays false.
        if (printer.printerName().isEmpty())
            throw TPrintFailure("Принтер не найден: в системе не задан принтер по умолчанию.");
        // A copy count below 1 prints one copy.
        printer.setCopyCount(std::max(1, Data->Copies));
        PrintOn(printer);
    }
}

bool TFreeReportForm::PrepareReport() {
    // Cleared first so that a message left from an earlier run cannot be taken for this run's.
    PrepareError.clear();
    try {
        TReportEvents events;
        events.GetValue = [this](const QString& name, QVariant& value) { frReportGetValue(name, value); };
        events.UserFunction = [this](const QString& name, const QStringList& arguments, QVariant& value) {
            return frReportUserFunction(name, arguments, value);
        };
        events.EnterPicture = [this](const QString& line, QImage& picture) { frReportEnterRect(line, picture); };
        // Each of the request's record callbacks is wired only when it is set; unset ones leave
        // the matching event empty.
        if (Data->OnFirst)
            events.First = [this] { Data->OnFirst.Call(Data->OnFirst.User); };
        if (Data->OnNext)
            events.Next = [this] { Data->OnNext.Call(Data->OnNext.User); };
        if (Data->OnEof)
            events.Eof = [this] { return Data->OnEof.Call(Data->OnEof.User); };
        events.Progress = [this](int page) {
            Progress->InfoLabel->setText(QStringLiteral("Подготовка отчёта\n(страница %1)").arg(page));
        };
        // The leading :: calls the free function, because the bare name would call this method
        // again.
        Prepared = ::PrepareReport(Template, events);
        return true;
    } catch (const std::exception& error) {
        PrepareError = QString::fromUtf8(error.what());
    } catch (...) {
        PrepareError = QStringLiteral("Сбой подготовки отчёта");
    }
    return false;
}

void TFreeReportForm::frReportGetValue(const QString& name, QVariant& value) {
    // Without a request or an OnGetValue handler, the value is left as the caller passed it in.
    if (Data && Data->OnGetValue)
        Data->OnGetValue.Call(Data->OnGetValue.User, name, value);
}

bool TFreeReportForm::frReportUserFunction(const QString& name, const QStringList& arguments, QVariant& value) {
    // Report functions look up variables through frReportGetValue, so they see the same values as
    // the expressions do.
    return CallReportFunction(name, arguments,
                              [this](const QString& variable) {
                                  QVariant found;
                                  frReportGetValue(variable, found);
                                  return found;
                              },
                              value);
}

void TFreeReportForm::frReportEnterRect(const QString& line, QImage& picture) {
    // Starts null, so a failed lookup gives no picture rather than a stale one.
    picture = QImage();
    const auto value = [this](const QString& name) {
        QVariant found;
        frReportGetValue(name, found);
        return found;
    };
    // Lookups are tried in order: the line as a variable that holds a picture, then as a picture
    // address, then the request's OnGetPicture, which is asked only when both of the others fail.
    if (LoadPictureVariable(line, value, picture))
        return;
    if (!LoadPictureAddress(line, picture) && Data && Data->OnGetPicture)
        Data->OnGetPicture.Call(Data->OnGetPicture.User, line, picture);
}

bool TFreeReportForm::PrintOn(QPrinter& printer) {
    // Printing runs even for an empty report, but that case returns false without touching Result.
    const int job = PrintPreparedReport(Prepared, printer);
    if (Prepared.Pages.isEmpty())
        return false;
    if (Result) { // printed only once the queue has the job: a refusal raised above and left Printed false
        Result->Printed = true;
        // A set output file name means printing to a file, and the queue then records that file
        // instead of the printer name.
        Result->PrintToFile = !printer.outputFileName().isEmpty();
        Result->PrintQueue = Result->PrintToFile ? printer.outputFileName() : printer.printerName();
        Result->PrintJob = job;
    }
    return true;
}

void TFreeReportForm::PrintBtnClick() {
    QPrinter printer(QPrinter::HighResolution);
    // Without a request, one copy is proposed.
    printer.setCopyCount(Data ? std::max(1, Data->Copies) : 1);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (dialog.exec() == QDialog::Accepted) {
        // Print errors are logged and shown rather than raised, because this runs from a button or
        // a key.
        try {
            PrintOn(printer);
        } catch (const std::exception& error) {
            Logger().LogError("Печать отчёта не удалась: %s", error.what());
            QMessageBox::critical(this, QStringLiteral("Печать отчёта"), QString::fromUtf8(error.what()));
        }
    }
    // The preview closes only after a successful print; a cancelled dialog or a failure keeps it
    // open.
    if (Result && Result->Printed)
        close();
}

void TFreeReportForm::EditBtnClick() {
    // Guards against a disabled button clicked from code and against an empty report, which has no
    // current page to index.
    if (!EditBtn->isEnabled() || Prepared.Pages.isEmpty())
        return;
    // Edits go into Prepared itself, so later prints and saves carry them.
    if (EditPageTexts(this, Prepared.Pages[frPreview->CurrentPage()]))
        frPreview->Refresh();
}

void TFreeReportForm::SaveTo(const QString& path) {
    // The lowercased extension picks the format, so "PDF" and "pdf" both give a PDF. Any unlisted
    // extension, or none at all, writes plain text.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"pdf") {
        WritePdf(Prepared, path);
        return;
    }
    QByteArray bytes;
    if (extension == u"csv")
        bytes = PreparedCsv(Prepared);
    else if (extension == u"html" || extension == u"htm")
        bytes = PreparedHtml(Prepared, windowTitle());
    else
        bytes = PreparedText(Prepared);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Не удалось записать %1: %2").arg(path, file.errorString()).toStdString());
}

void TFreeReportForm::SaveBtnClick() {
    QFileDialog dialog(this, QStringLiteral("Сохранить отчёт"), ReportSaveFolder());
    dialog.setObjectName(QStringLiteral("SaveReportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QStringList filters = {QStringLiteral("Документ PDF (*.pdf)"), QStringLiteral("Текст (*.txt)"),
                                 QStringLiteral("Таблица CSV (*.csv)"), QStringLiteral("Веб-страница HTML (*.html *.htm)")};
    // Kept in the same order as the filters, so the index of the chosen filter picks the suffix
    // added to a name typed without one.
    static const QStringList kSuffixes = {QStringLiteral("pdf"), QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("html")};
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(kSuffixes.first());
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&](const QString& filter) { dialog.setDefaultSuffix(kSuffixes.value(int(filters.indexOf(filter)), kSuffixes.first())); });
    // The proposed name ends in pdf to match the first filter, which is selected by default.
    dialog.selectFile(ProposedReportFileName(Prepared.Title, QDateTime::currentDateTime(), QStringLiteral("pdf")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    try {
        // Only the first chosen file is written.
        SaveTo(dialog.selectedFiles().constFirst());
    } catch (const std::exception& error) {
        QMessageBox::critical(this, QStringLiteral("Сохранение отчёта"), QString::fromUtf8(error.what()));
    }
}

void TFreeReportForm::ExitBtnClick() { close(); }

void TFreeReportForm::ScaleComboBoxClick() {
    // The shown text picks the entry, not the index, so typing an entry's exact text, for example
    // "50%", acts like choosing that entry.
    switch (ScaleComboBox->findText(ScaleComboBox->currentText())) {
    case 0: frPreview->SetZoom(200); return;
    case 1: frPreview->SetZoom(100); return;
    case 2: frPreview->SetZoom(50); return;
    case 3: frPreview->SetFit(TReportPreview::TFit::PageWidth); return;
    case 4: frPreview->SetFit(TReportPreview::TFit::WholePage); return;
    case 5: frPreview->SetFit(TReportPreview::TFit::TwoPages); return;
    default: break;
    }
    // typed in: its digits are the zoom; anything else is ignored
    QString digits;
    // Digits are gathered from anywhere in the text: "1 5 0 %" and "x150" both give 150.
    for (const QChar c : ScaleComboBox->currentText())
        if (c >= u'0' && c <= u'9')
            digits += c;
    bool ok = false;
    const int percent = digits.toInt(&ok);
    // toInt also fails on a digit run too long for an int, and that too is ignored.
    if (digits.isEmpty() || !ok)
        return;
    frPreview->SetZoom(percent);
    // The box is detached from any item and shows the preview's own zoom after the change,
    // rounded, rather than the typed text.
    ScaleComboBox->setCurrentIndex(-1);
    ScaleComboBox->setEditText(QString::number(qRound(frPreview->Zoom())) + u'%');
}

void TFreeReportForm::FormKeyDown(QKeyEvent* event, bool& handled) {
    // Assumed handled; only the default branch clears it, so that other keys go on to Qt.
    handled = true;
    switch (event->key()) {
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Return:
    // Enter clicks the print button, so it opens the same print dialog as a click does.
    case Qt::Key_Enter: PrintBtn->click(); return;
    case Qt::Key_F2:
        if (EditBtn->isEnabled())
            EditBtn->click();
        return;
    default: handled = false;
    }
}

bool TFreeReportForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // In the zoom box only Esc and F2 reach the form's keys; every other key except Enter is left
    // to the box for typing.
    if (watched == ScaleComboBox->lineEdit() || watched == ScaleComboBox) {
        // Enter in the zoom box sets the zoom; it does not print
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ScaleComboBoxClick();
            return true;
        }
        if (key->key() != Qt::Key_Escape && key->key() != Qt::Key_F2)
            return false;
    }
    bool handled = false;
    // Keys from the preview and the zoom box get the same handling as the dialog's own keys.
    // Handled keys stop here.
    FormKeyDown(key, handled);
    return handled;
}

void TFreeReportForm::keyPressEvent(QKeyEvent* event) {
    bool handled = false;
    FormKeyDown(event, handled);
    // Keys the form does not use keep QDialog's default handling.
    if (!handled)
        QDialog::keyPressEvent(event);
}

void TFreeReportForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus goes to the preview on show, so the first keys reach eventFilter through the preview
    // rather than through the zoom box's edit.
    frPreview->setFocus();
}
