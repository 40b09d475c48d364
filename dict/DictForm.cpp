#include "DictForm.h"

#include "Query.h"
#include "DBGridFit.h"
#include "DictColumns.h"
#include "DictConfig.h"
#include "DeleteQuestion.h"
#include "DictModel.h"
#include "Entity.h"
#include "EntityView.h"
#include "TableChanges.h"
#include "Fonts.h"
#include "IniFile.h"
#include "ReportTemplate.h"
#include "Reporter.h"
#include "TemplateProperties.h"
#include "VYKInterfaceForm.h"
#include "WeighingCard.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A button of the top panel: a glyph of the symbol font on 41 × 41 pixels.
QToolButton* PanelButton(QWidget* parent, const char* name, const QString& glyph, const QString& hint) {
    QToolButton* button = GlyphButton(parent, name, glyph, hint);
    button->setFixedSize(41, 41);
    return button;
}

// The picture of a filter: a funnel, or a funnel with an hourglass for the time filters.
QIcon FilterIcon(int imageIndex, const QStyle* style) {
    return style->standardIcon(imageIndex == 1 ? QStyle::SP_FileDialogDetailedView : QStyle::SP_FileDialogContentsView);
}

// Every list window there is: an entry has one editor, whichever list opened it.
std::vector<TDictForm*>& LiveForms() {
    static std::vector<TDictForm*> forms;
    return forms;
}

} // namespace

TDictForm::TDictForm(TEntityView* view, TDictConfig* config) : View(view), Config(config) {
    LiveForms().push_back(this);
    setObjectName(QStringLiteral("DictForm"));
    setAutoFillBackground(true); // docked forms lie on top of each other: each covers the ones below
    resize(474, 270);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFixedHeight(46);
    auto* top = new QHBoxLayout(TopPanel);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    AddBtn = PanelButton(TopPanel, "AddBtn", QStringLiteral("D"), QStringLiteral("новая запись"));
    EditBtn = PanelButton(TopPanel, "EditBtn", QStringLiteral("F"), QStringLiteral("изменить запись [Enter]"));
    DelBtn = PanelButton(TopPanel, "DelBtn", QStringLiteral("G"), QStringLiteral("удалить запись [Delete]"));
    AddFilterBtn = PanelButton(TopPanel, "AddFilterBtn", QStringLiteral("L"), QStringLiteral("фильтры"));
    AddFilterBtn->setFixedSize(44, 44);
    AddFilterBtn->setPopupMode(QToolButton::InstantPopup);
    FiltersMenu = new QMenu(this);
    FiltersMenu->setObjectName(QStringLiteral("FiltersMenu"));
    AddFilterBtn->setMenu(FiltersMenu);
    SelectBtn = PanelButton(TopPanel, "SelectBtn", QStringLiteral("I"), QStringLiteral("выбрать [Enter]"));
    CancelBtn = PanelButton(TopPanel, "CancelBtn", QStringLiteral("J"), QStringLiteral("отмена [Esc]"));
    top->addWidget(AddBtn);
    top->addWidget(EditBtn);
    top->addWidget(DelBtn);
    top->addSpacing(37);
    top->addWidget(AddFilterBtn);
    ReportBtn = PanelButton(TopPanel, "ReportBtn", QStringLiteral("P"), QStringLiteral("отчёты по строкам журнала"));
    ReportBtn->setFixedSize(44, 44);
    ReportBtn->setPopupMode(QToolButton::InstantPopup);
    ReportsMenu = new QMenu(this);
    ReportsMenu->setObjectName(QStringLiteral("ReportsMenu"));
    ReportBtn->setMenu(ReportsMenu);
    connect(ReportsMenu, &QMenu::aboutToShow, this, &TDictForm::FillReportsMenu);
    top->addWidget(ReportBtn);
    CardBtn = PanelButton(TopPanel, "CardBtn", QStringLiteral("Q"), QStringLiteral("печать карточки взвешивания [Ctrl+P]"));
    top->addWidget(CardBtn);
    top->addStretch(1);
    top->addWidget(SelectBtn);
    top->addWidget(CancelBtn);
    layout->addWidget(TopPanel);

    BarsArea = new QWidget(this);
    BarsArea->setObjectName(QStringLiteral("FilterBars"));
    auto* bars = new QVBoxLayout(BarsArea);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    layout->addWidget(BarsArea);

    Rows = new TDictModel(this);
    DBGrid = new TDBGridFit(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setModel(Rows);
    DBGrid->installEventFilter(this);
    DBGrid->horizontalHeader()->setFont(DesignPixelFont(QStringLiteral("Tahoma"), 11));
    layout->addWidget(DBGrid, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    CountLbl = new QLabel(StatusBar);
    CountLbl->setMinimumWidth(50);
    StatusBar->addWidget(CountLbl);
    layout->addWidget(StatusBar);

    connect(AddBtn, &QToolButton::clicked, this, &TDictForm::AddBtnClick);
    connect(EditBtn, &QToolButton::clicked, this, &TDictForm::EditBtnClick);
    connect(DelBtn, &QToolButton::clicked, this, &TDictForm::DelBtnClick);
    connect(SelectBtn, &QToolButton::clicked, this, &TDictForm::SelectBtnClick);
    connect(CancelBtn, &QToolButton::clicked, this, &TDictForm::CancelBtnClick);
    connect(CardBtn, &QToolButton::clicked, this, &TDictForm::CardBtnClick);
    setFocusProxy(DBGrid); // a view docked in front takes the keys
    connect(DBGrid, &QTableView::doubleClicked, this, &TDictForm::GridActivated);

    // another station's rows, or the station's own save: the list reads its rows anew
    connect(&TTableChanges::Instance(), &TTableChanges::Changed, this,
            [this](int kind) {
                if (kind == View->Entity.TypeCode())
                    Refresh();
            },
            Qt::QueuedConnection);
}

TDictForm::~TDictForm() {
    std::erase(LiveForms(), this);
    if (InterfaceForm)
        InterfaceForm->UndockForm(this);
    Editors.clear();
    for (const auto& filter : Config->Filters) { // the bars go with this window; the filters stay with the view
        filter->Bar = nullptr;
        filter->MenuItem = nullptr;
    }
}

void TDictForm::Setup() {
    // a selection list's Enter and Esc are its own, not the weighing station's; the journal is where the station's
    // keys act besides the station itself
    setProperty("ownKeys", SelectMode);
    const bool journal = !SelectMode && View->Entity.TypeCode() == TYPE_ENTRY;
    setProperty("journal", journal);
    // every window but the journal closes: Esc and Ctrl+W (a selection list as "отмена"), and a button that says so
    if (!journal) {
        for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)}) {
            auto* shortcut = new QShortcut(keys, this);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, [this] {
                if (InFront())
                    CancelBtnClick();
            });
        }
    }
    const QString caption = Config->IniFile->ReadString(QStringLiteral("main"), SelectMode ? QStringLiteral("SelectCaption")
                                                                                         : QStringLiteral("DictCaption"),
                                                        QString());
    setWindowTitle(caption);
    AddBtn->setEnabled(Config->CanAdd);
    EditBtn->setEnabled(Config->CanEdit);
    DelBtn->setEnabled(Config->CanDelete);
    SelectBtn->setVisible(SelectMode);
    CancelBtn->setVisible(!journal);
    CancelBtn->setToolTip(SelectMode ? QStringLiteral("отмена [Esc]") : QStringLiteral("закрыть [Esc, Ctrl+W]"));
    ReportBtn->setVisible(Config->CanReport && !SelectMode);
    CardBtn->setVisible(View->Entity.TypeCode() == TYPE_ENTRY && !SelectMode);
    Rows->SetMarks(Config->WeightFields, Config->IncompleteField);

    DBGrid->ColumnFits.clear();
    ColumnFields.clear();
    ColumnTitles.clear();
    for (const TDictColumn& column : ReadDictColumns(*Config->IniFile)) {
        DBGrid->ColumnFits.append({column.MinWidth, column.OddPart});
        ColumnFields.append(column.FieldName);
        ColumnTitles.append(u' ' + column.Caption);
    }

    for (const auto& owned : Config->Filters) {
        TFilter* filter = owned.get();
        if (filter->InMenu) {
            QAction* item = FiltersMenu->addAction(FilterIcon(filter->ImageIndex, style()), filter->Caption);
            connect(item, &QAction::triggered, this, [this, filter] { FilterMenuClick(filter); });
            filter->MenuItem = item;
        }
        if (filter->Active)
            AddFilterBar(filter);
    }
    AddFilterBtn->setEnabled(Config->FilterCount() > 0);
}

void TDictForm::ShowView() {
    if (InterfaceForm)
        InterfaceForm->DockForm(this, View->TopLevel);
    Refresh();
    ApplyLocalFilters();
}

void TDictForm::Refresh() {
    ++RefreshCount;
    MorePages = false;
    if (Config->OnRefresh)
        Config->OnRefresh();
    TQuery* query = Config->DataSet;
    if (!query || query->LastFailed()) {
        ShowCount();
        return; // the failure was reported; the old rows stay
    }
    const int currentRow = DBGrid->currentIndex().isValid() ? DBGrid->currentIndex().row() : -1;
    const int currentId = CurrentId();
    Rows->SetResult(query->ResultColumns(), query->ResultRows(), ColumnFields, ColumnTitles);
    query->CloseQuery();
    MorePages = bool(Config->OnFetchMore);
    ApplyLocalFilters();
    // the journal is newest first: a station's save pushes every row down, and the cursor goes with its entry, also
    // when that comes with a later page
    PendingCursorId = 0;
    if (!SelectId(currentId) && Rows->rowCount() > 0) {
        DBGrid->setCurrentIndex(Rows->index(std::clamp(currentRow, 0, Rows->rowCount() - 1), 0));
        if (MorePages) {
            PendingCursorId = currentId;
            PendingCursorRow = currentRow;
        }
    }
    CursorPlaced = DBGrid->currentIndex().row();
    if (MorePages) {
        const unsigned refresh = RefreshCount;
        QMetaObject::invokeMethod(this, [this, refresh] { FetchMorePages(refresh); }, Qt::QueuedConnection);
    }
}

void TDictForm::FetchMorePages(unsigned refresh) {
    if (refresh != RefreshCount || !MorePages || Fetching)
        return; // a failure's message runs the event loop: the page that failed is not asked for again meanwhile
    Fetching = true;
    const bool fetched = Config->OnFetchMore();
    Fetching = false;
    if (refresh != RefreshCount)
        return; // refreshed while the page was read (a failure's message runs the event loop)
    TQuery* query = Config->DataSet;
    if (!fetched) {
        MorePages = false;
        query->CloseQuery();
        // the entry the cursor was on did not come: gone, so the row that took its place, as far as there are rows
        if (PendingCursorId != 0 && DBGrid->currentIndex().row() == CursorPlaced && Rows->rowCount() > 0)
            DBGrid->setCurrentIndex(Rows->index(std::clamp(PendingCursorRow, 0, Rows->rowCount() - 1), 0));
        PendingCursorId = 0;
        ShowCount();
        return;
    }
    const bool wasEmpty = Rows->rowCount() == 0;
    Rows->AppendRows(query->ResultRows(), LocalFilters());
    query->CloseQuery();
    if (wasEmpty && Rows->rowCount() > 0)
        DBGrid->setCurrentIndex(Rows->index(0, 0));
    // the entry the cursor was on came with this page: it goes there, unless the operator has moved it meanwhile
    if (PendingCursorId != 0 && DBGrid->currentIndex().row() == CursorPlaced && SelectId(PendingCursorId))
        PendingCursorId = 0;
    ShowCount();
    QMetaObject::invokeMethod(this, [this, refresh] { FetchMorePages(refresh); }, Qt::QueuedConnection);
}

void TDictForm::LoadAllPages() {
    const unsigned refresh = RefreshCount;
    while (MorePages && refresh == RefreshCount && !Fetching)
        FetchMorePages(refresh);
}

QList<std::pair<QString, QString>> TDictForm::ReportTemplates(const QString& folder) {
    QList<std::pair<QString, QString>> templates;
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.frf")}, QDir::Files, QDir::Name)) {
        try { // a template that cannot be read is not offered
            const TReportTemplateProperties properties = TemplatePropertiesOf(ReportTemplateFile::Load(file.filePath()));
            if (properties.DataSource == DATA_SOURCE_JOURNAL)
                templates.append({file.filePath(), properties.Title.isEmpty() ? file.completeBaseName() : properties.Title});
        } catch (const std::exception&) {
        }
    }
    std::sort(templates.begin(), templates.end(), [](const auto& a, const auto& b) { return a.second.localeAwareCompare(b.second) < 0; });
    return templates;
}

void TDictForm::FillReportsMenu() {
    ReportsMenu->clear();
    const QList<std::pair<QString, QString>> templates =
        ReportTemplates((InterfaceForm ? InterfaceForm->GetConfigDir() : QString()) + QStringLiteral("reports"));
    for (const auto& [path, title] : templates)
        connect(ReportsMenu->addAction(title), &QAction::triggered, this, [this, path = path] { MakeReport(path); });
    if (templates.isEmpty())
        ReportsMenu->addAction(QStringLiteral("нет шаблонов отчётов по журналу"))->setEnabled(false);
}

namespace {

// The record set a report walks: the rows the view shows, each in turn the reporter's variables.
struct TShownRows {
    TDictModel* Rows;
    IReporter* Reporter;
    int Row = 0;

    static void First(void* self) { static_cast<TShownRows*>(self)->Row = 0; }
    static void Next(void* self) { ++static_cast<TShownRows*>(self)->Row; }
    // Asked before every record: the current row's fields become the variables.
    static bool Eof(void* self) {
        auto* rows = static_cast<TShownRows*>(self);
        if (rows->Row >= rows->Rows->rowCount())
            return true;
        const QStringList& columns = rows->Rows->Columns();
        for (int column = 0; column < columns.size(); ++column)
            rows->Reporter->SetVariable(columns[column], rows->Rows->Value(rows->Row, column));
        return false;
    }
};

bool IsWholeNumber(const QVariant& value) {
    bool whole = false;
    value.toString().toLongLong(&whole);
    return whole;
}

} // namespace

void TDictForm::MakeReport(const QString& path) {
    IReporter* reporter = InterfaceForm ? InterfaceForm->GetReporter() : nullptr;
    if (!reporter)
        return;
    LoadAllPages(); // the report is of every row the filters let through, not of those read so far
    reporter->ClearVariables();
    reporter->SetVariable(QStringLiteral("ROW_COUNT"), Rows->rowCount());
    reporter->SetVariable(QStringLiteral("PERIOD"), Config->OnDescribePeriod ? Config->OnDescribePeriod() : QString());
    const QStringList& columns = Rows->Columns();
    for (int column = 0; column < columns.size(); ++column) {
        if (Config->WeightFields.contains(columns[column], Qt::CaseInsensitive))
            continue; // summed by the rows, without the damaged ones
        qint64 total = 0;
        bool numeric = true;
        for (int row = 0; row < Rows->rowCount() && numeric; ++row) {
            if (Rows->RowDamaged(row))
                continue;
            const QVariant value = Rows->Value(row, column);
            if (value.isNull() || value.toString().isEmpty())
                continue;
            numeric = IsWholeNumber(value);
            total += value.toLongLong();
        }
        if (numeric && columns[column].compare(QLatin1String("id"), Qt::CaseInsensitive) != 0)
            reporter->SetVariable(QStringLiteral("TOTAL_") + columns[column], total);
    }
    for (int k = 0; k < Config->WeightFields.size(); ++k)
        reporter->SetVariable(QStringLiteral("TOTAL_") + Config->WeightFields[k], Rows->WeightTotal(k));
    for (const QString& field : Config->CountFields) {
        const int column = int(columns.indexOf(QRegularExpression(QStringLiteral("^%1$").arg(field),
                                                                  QRegularExpression::CaseInsensitiveOption)));
        int filled = 0;
        for (int row = 0; column >= 0 && row < Rows->rowCount(); ++row)
            filled += Rows->Value(row, column).toString().isEmpty() ? 0 : 1;
        reporter->SetVariable(QStringLiteral("COUNT_") + field, filled);
    }
    // a weight that is not a number would turn a total into nonsense: its row is left out, and the report says so
    reporter->SetVariable(QStringLiteral("DAMAGED_NOTE"),
                          Rows->DamagedCount() == 0 ? QString()
                                                    : QStringLiteral("     повреждённых записей: %1, в итоги не вошли")
                                                          .arg(Rows->DamagedCount()));
    TShownRows rows{Rows, reporter};
    TReportData request;
    request.Template = QStringLiteral("file://") + path;
    request.Action = REPORT_PREVIEW;
    request.Copies = 1;
    request.OnFirst = {&TShownRows::First, &rows};
    request.OnNext = {&TShownRows::Next, &rows};
    request.OnEof = {&TShownRows::Eof, &rows};
    TReportResult result;
    reporter->Make(&request, &result);
    if (const QString printed = PrintedStatus(QStringLiteral("Отчёт"), result); !printed.isEmpty())
        StatusBar->showMessage(printed, 15000);
}

QList<const TFilter*> TDictForm::LocalFilters() const {
    QList<const TFilter*> local;
    for (const auto& filter : Config->Filters)
        if (filter->IsLocal())
            local.append(filter.get());
    return local;
}

void TDictForm::ApplyLocalFilters() {
    const int current = DBGrid->currentIndex().isValid() ? DBGrid->currentIndex().row() : 0;
    const int currentId = CurrentId();
    DBGrid->setUpdatesEnabled(false);
    Rows->Filter(LocalFilters());
    DBGrid->setUpdatesEnabled(true);
    if (!SelectId(currentId) && Rows->rowCount() > 0)
        DBGrid->setCurrentIndex(Rows->index(std::min(current, Rows->rowCount() - 1), 0));
    CursorPlaced = DBGrid->currentIndex().row();
    ShowCount();
}

// The rows shown, and in the journal their gross and net totals; while pages are still coming the count goes on
// growing, which the ellipsis says.
void TDictForm::ShowCount() {
    QString text = QString::number(Rows->rowCount());
    if (MorePages)
        text += QStringLiteral(" …");
    if (Config->WeightFields.size() == 2) {
        // a total of no weight at all is none, not 0 kg: every net still "—" says "нетто —"
        const auto total = [this](int k) {
            return Rows->WeightCount(k) > 0 ? GroupedKilograms(Rows->WeightTotal(k)) + QStringLiteral(" кг") : QStringLiteral("—");
        };
        text += QStringLiteral("   брутто %1   нетто %2").arg(total(0), total(1));
        if (Rows->DamagedCount() > 0)
            text += QStringLiteral("   повреждено записей: %1 (в итоги не входят)").arg(Rows->DamagedCount());
    }
    CountLbl->setText(text);
}

int TDictForm::CurrentId() const {
    const QModelIndex current = DBGrid->currentIndex();
    return current.isValid() ? Rows->Id(current.row()) : 0;
}

bool TDictForm::SelectId(int id) {
    const int row = Rows->RowOf(id);
    if (row < 0)
        return false;
    DBGrid->setCurrentIndex(Rows->index(row, 0));
    return true;
}

bool TDictForm::InFront() const {
    const QWidget* area = parentWidget();
    if (!area)
        return true; // a window of its own
    if (!isVisible())
        return false;
    const QWidget* top = area->childAt(geometry().center());
    return top && (top == this || isAncestorOf(top));
}

void TDictForm::LoadFailed() {
    if (View->Entity.TypeCode() == TYPE_ENTRY)
        Refresh(); // a measurement's load says itself what failed
    else
        SayGone();
}

void TDictForm::SayGone() {
    QMessageBox::information(this, QStringLiteral("Тарвис"),
                             QStringLiteral("Запись уже удалена на другой станции. Список обновлён."));
    Refresh();
}

void TDictForm::AddBtnClick() {
    if (AddBtn->isEnabled())
        OpenEditor(0);
}

void TDictForm::EditBtnClick() {
    const int id = CurrentId();
    if (id != 0 && EditBtn->isEnabled())
        OpenEditor(id);
}

void TDictForm::OpenEditor(int id) {
    // one editor per entry, whichever list opened it: a second open brings the first forward with what was typed
    for (const TDictForm* form : LiveForms())
        for (const auto& open : form->Editors)
            if (id != 0 && open->Entity.Id == id && open->Entity.TypeCode() == View->Entity.TypeCode()) {
                open->ShowEditor();
                return;
            }
    TEntityView* instance = Editors.emplace_back(View->CreateInstanceView()).get();
    instance->TopLevel = !SelectMode;
    instance->OnEditorClosed = [this](TEntityView* closed, bool saved) { EditorClosed(closed, saved); };
    instance->OnOpenExisting = [this](int existing) {
        QMetaObject::invokeMethod(this, [this, existing] { OpenEditor(existing); }, Qt::QueuedConnection);
    };
    if (id != 0 && !instance->Entity.Load(id)) {
        // deleted a moment ago at another station: no editor on an empty row
        EditorClosed(instance, false);
        return LoadFailed();
    }
    instance->ShowEditor();
}

void TDictForm::EditorClosed(TEntityView* instance, bool saved) {
    const int savedId = instance->Entity.Id;
    std::erase_if(Editors, [instance](const std::unique_ptr<TEntityView>& editor) { return editor.get() == instance; });
    if (!saved)
        return;
    Refresh();
    SelectId(savedId); // a row just added is the one ✓ then picks
}

void TDictForm::DelBtnClick() {
    const int id = CurrentId();
    if (id == 0 || !DelBtn->isEnabled())
        return;
    const TDeleteCheck check = View->Entity.CheckDelete(id);
    if (check.Gone)
        return SayGone();
    const int row = DBGrid->currentIndex().row();
    const QString what = View->Entity.TypeCode() == TYPE_ENTRY ? DescribeJournalRow(*Rows, row) : DescribeShownRow(*Rows, row);
    if (!check.Refusal.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Удаление"),
                                 QStringLiteral("Нельзя удалить %1: %2.").arg(what, check.Refusal));
        return;
    }
    if (!AskToDelete(this, what, check.Note))
        return;
    TDeleteCheck now = check; // while the question was open, another station may have acted
    if (View->Entity.DeleteChecked(id, now))
        Refresh();
    else if (now.Gone)
        SayGone();
    else if (!now.Refusal.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Удаление"), QStringLiteral("Нельзя удалить %1: %2.").arg(what, now.Refusal));
        Refresh();
    }
}

void TDictForm::CardBtnClick() {
    const int id = CurrentId();
    if (id == 0 || CardBtn->isHidden())
        return;
    QString printed;
    if (!MakeWeighingCardOf(id, REPORT_PRINT, printed))
        return Refresh(); // gone meanwhile: the load has said so
    if (!printed.isEmpty())
        StatusBar->showMessage(printed, 15000);
}

void TDictForm::SelectBtnClick() {
    const int id = CurrentId();
    if (id == 0)
        return;
    if (!View->Entity.Load(id))
        return LoadFailed();
    CloseDictForm(*this);
    View->NotifySelected();
}

void TDictForm::CancelBtnClick() { CloseDictForm(*this); }

void TDictForm::GridActivated() {
    if (SelectMode) {
        if (SelectBtn->isEnabled())
            SelectBtnClick();
    } else if (EditBtn->isEnabled()) {
        EditBtn->click();
    }
}

void TDictForm::FilterMenuClick(TFilter* filter) {
    AddFilterBar(filter);
    if (filter->Requery)
        Refresh();
    else
        ApplyLocalFilters();
}

void TDictForm::AddFilterBar(TFilter* filter) {
    if (filter->Bar)
        return;
    auto* bar = new QWidget(BarsArea);
    bar->setObjectName(QStringLiteral("FilterBar"));
    bar->setFixedHeight(22);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 0, 0, 0);
    row->setSpacing(2);
    auto* picture = new QLabel(bar);
    picture->setPixmap(FilterIcon(filter->ImageIndex, style()).pixmap(16, 16));
    row->addWidget(picture);
    auto* label = new QLabel(u' ' + filter->Caption, bar);
    label->setObjectName(QStringLiteral("FilterCaption"));
    row->addWidget(label, 1);
    if (filter->Kind == TFilter::KindText) {
        filter->Value = QString();
        auto* edit = new QLineEdit(bar);
        edit->setObjectName(QStringLiteral("FilterEdit"));
        edit->setFixedWidth(120);
        connect(edit, &QLineEdit::textChanged, this, [this, filter](const QString& text) { FilterValueChange(filter, text); });
        row->addWidget(edit);
    } else if (filter->Kind == TFilter::KindDate) {
        auto* picker = new QDateTimeEdit(QDateTime::currentDateTime(), bar);
        picker->setObjectName(QStringLiteral("FilterDate"));
        picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        picker->setCalendarPopup(true);
        picker->setFixedWidth(120);
        filter->Value = picker->dateTime();
        connect(picker, &QDateTimeEdit::dateTimeChanged, this,
                [this, filter](const QDateTime& moment) { FilterValueChange(filter, moment); });
        row->addWidget(picker);
    }
    auto* close = new QToolButton(bar);
    close->setObjectName(QStringLiteral("FilterClose"));
    close->setText(QStringLiteral("J"));
    QFont symbol(kSymbolFontFamily);
    symbol.setPointSize(14);
    close->setFont(symbol);
    close->setAutoRaise(true);
    close->setFixedSize(20, 20);
    close->setEnabled(filter->Removable);
    connect(close, &QToolButton::clicked, this, [this, filter] { FilterCloseClick(filter); });
    row->addWidget(close);
    BarsArea->layout()->addWidget(bar);
    filter->Active = true;
    filter->Bar = bar;
    if (filter->MenuItem)
        filter->MenuItem->setEnabled(false);
}

void TDictForm::FilterValueChange(TFilter* filter, const QVariant& value) {
    filter->Value = value;
    if (filter->Requery)
        Refresh();
    else
        ApplyLocalFilters();
}

void TDictForm::FilterCloseClick(TFilter* filter) {
    // the bar holds the button being clicked: it goes once the click is over
    QMetaObject::invokeMethod(this, [this, filter] { RemoveFilterBar(filter); }, Qt::QueuedConnection);
}

void TDictForm::RemoveFilterBar(TFilter* filter) {
    if (!filter->Bar)
        return;
    filter->Active = false;
    delete filter->Bar;
    filter->Bar = nullptr;
    if (filter->MenuItem)
        filter->MenuItem->setEnabled(true);
    if (filter->Requery)
        Refresh();
    else
        ApplyLocalFilters();
}

void TDictForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (InterfaceForm)
        InterfaceForm->UndockForm(this);
}

bool TDictForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid && event->type() == QEvent::KeyPress) {
        const auto* keys = static_cast<QKeyEvent*>(event);
        const int key = keys->key();
        const bool own = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Delete ||
                         key == Qt::Key_Insert || keys->matches(QKeySequence::Print);
        if (own && !InFront())
            return true; // meant for the window in front: never acted on behind it
        if (keys->matches(QKeySequence::Print)) {
            CardBtnClick();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            GridActivated();
            return true;
        }
        if (key == Qt::Key_Insert) {
            AddBtnClick(); // a new row; in a selection list it is then the one chosen
            return true;
        }
        if (key == Qt::Key_Delete) {
            if (DelBtn->isEnabled())
                DelBtnClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CloseDictForm(TDictForm& form) {
    form.hide();
    if (InterfaceForm)
        InterfaceForm->UndockForm(&form);
}

