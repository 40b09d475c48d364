/*
 * Builds and runs the list window of an entity view: the constructor lays out the button panel,
 * filter bars, grid and status bar, Setup then applies the configuration, and ShowView docks the
 * window and loads its rows. Loading and local filtering go through TPagedRows over a TDictModel,
 * and its CountChanged signal rewrites the status line. Buttons, grid keys and double clicks lead
 * to the same handlers, which open editors, delete, print cards or choose a row, each reading the
 * current id afresh. A filter either rebuilds the query or narrows the rows already read, by its
 * Requery flag.
 */
#include "DictForm.h"

#include <QFileInfo>

#include "AuditCapture.h"
#include "PermittedAct.h"
#include "StorageServices.h"

#include "DBGridFit.h"
#include "DeleteQuestion.h"
#include "DictColumns.h"
#include "DictConfig.h"
#include "DictModel.h"
#include "Entity.h"
#include "EntityView.h"
#include "FilterBars.h"
#include "Fonts.h"
#include "IniFile.h"
#include "OpenEditors.h"
#include "PagedRows.h"
#include "Reporter.h"
#include "RowsReport.h"
#include "TableChanges.h"
#include "VYKInterfaceForm.h"
#include "WeighingCard.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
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
    // Every panel button is squared to 41 pixels; the filter and report buttons are resized to 44
    // afterwards.
    QToolButton* button = GlyphButton(parent, name, glyph, hint);
    button->setFixedSize(41, 41);
    return button;
}

} // namespace

TDictForm::TDictForm(TEntityView* view, TDictConfig* config) : View(view), Config(config) {
    setObjectName(QStringLiteral("DictForm"));
    setAutoFillBackground(true); // docked forms lie on top of each other: each covers the ones below
    resize(474, 270);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    // The panel's fixed height of 46 leaves room for the 44-pixel filter and report buttons.
    TopPanel->setFixedHeight(46);
    auto* top = new QHBoxLayout(TopPanel);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    AddBtn = PanelButton(TopPanel, "AddBtn", QStringLiteral("D"), QStringLiteral("новая запись"));
    EditBtn = PanelButton(TopPanel, "EditBtn", QStringLiteral("F"), QStringLiteral("изменить запись [Enter]"));
    DelBtn = PanelButton(TopPanel, "DelBtn", QStringLiteral("G"), QStringLiteral("удалить запись [Delete]"));
    AddFilterBtn = PanelButton(TopPanel, "AddFilterBtn", QStringLiteral("L"), QStringLiteral("фильтры"));
    AddFilterBtn->setFixedSize(44, 44);
    // InstantPopup opens the filters menu on a plain click, with no separate arrow to press.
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
    // The reports menu is rebuilt each time it opens, so templates added to the folder appear
    // without reopening the window.
    connect(ReportsMenu, &QMenu::aboutToShow, this, &TDictForm::FillReportsMenu);
    top->addWidget(ReportBtn);
    CardBtn = PanelButton(TopPanel, "CardBtn", QStringLiteral("Q"), QStringLiteral("печать карточки взвешивания [Ctrl+P]"));
    top->addWidget(CardBtn);
    top->addStretch(1);
    top->addWidget(SelectBtn);
    top->addWidget(CancelBtn);
    layout->addWidget(TopPanel);

    Bars = new TFilterBars(this);
    layout->addWidget(Bars);
    connect(Bars, &TFilterBars::ValueChanged, this, &TDictForm::FilterValueChange);
    connect(Bars, &TFilterBars::CloseClicked, this, &TDictForm::FilterCloseClick);

    Rows = new TDictModel(this);
    DBGrid = new TDBGridFit(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setModel(Rows);
    // The form filters the grid's key presses itself, so Enter, Delete, Insert and Print act only
    // while this window is in front.
    DBGrid->installEventFilter(this);
    DBGrid->horizontalHeader()->setFont(DesignPixelFont(QStringLiteral("Tahoma"), 11));
    layout->addWidget(DBGrid, 1);
    // TPagedRows works on the configuration, the model and the grid; its CountChanged signal
    // rewrites the status line through ShowCount.
    Pages = new TPagedRows(*Config, *Rows, *DBGrid, this);
    connect(Pages, &TPagedRows::CountChanged, this, &TDictForm::ShowCount);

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
                // Only announcements of this view's entity type refresh it; the queued connection
                // runs the refresh after the announcing code has returned, not inside it.
                if (kind == View->Entity.TypeCode())
                    Refresh();
            },
            Qt::QueuedConnection);
}

TDictForm::~TDictForm() {
    // The form leaves the workspace first; clearing Editors then deletes the instances opened here
    // that are still open.
    if (InterfaceForm)
        InterfaceForm->UndockForm(this);
    Editors.clear();
}

void TDictForm::Setup() {
    // a selection list's Enter and Esc are its own, not the weighing station's; the journal is where the station's
    // keys act besides the station itself
    setProperty("ownKeys", SelectMode);
    // The journal is a browse-mode window over entries; the same entries opened in select mode are
    // a selection list, not the journal.
    const bool journal = !SelectMode && View->Entity.TypeCode() == TYPE_ENTRY;
    setProperty("journal", journal);
    // every window but the journal closes: Esc and Ctrl+W (a selection list as "отмена"), and a button that says so
    if (!journal) {
        // Ctrl+F4 closes too; WidgetWithChildrenShortcut confines each shortcut to this form and
        // its children, and InFront keeps a covered form from closing.
        for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)}) {
            auto* shortcut = new QShortcut(keys, this);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, [this] {
                if (InFront())
                    CancelBtnClick();
            });
        }
    }
    // SelectCaption is read in select mode and DictCaption otherwise; a missing key gives an empty
    // title.
    const QString caption = Config->IniFile->ReadString(QStringLiteral("main"), SelectMode ? QStringLiteral("SelectCaption")
                                                                                         : QStringLiteral("DictCaption"),
                                                        QString());
    setWindowTitle(caption);
    AddBtn->setEnabled(Config->CanAdd);
    EditBtn->setEnabled(Config->CanEdit);
    DelBtn->setEnabled(Config->CanDelete);
    // With ReadOnlyReason set, the three buttons' hints are replaced by the reason.
    if (!Config->ReadOnlyReason.isEmpty()) {
        AddBtn->setToolTip(Config->ReadOnlyReason);
        EditBtn->setToolTip(Config->ReadOnlyReason);
        DelBtn->setToolTip(Config->ReadOnlyReason);
    }
    SelectBtn->setVisible(SelectMode);
    CancelBtn->setVisible(!journal);
    CancelBtn->setToolTip(SelectMode ? QStringLiteral("отмена [Esc]") : QStringLiteral("закрыть [Esc, Ctrl+W]"));
    ReportBtn->setVisible(Config->CanReport && !SelectMode);
    CardBtn->setVisible(View->Entity.TypeCode() == TYPE_ENTRY && !SelectMode);
    Rows->SetMarks(Config->WeightFields, Config->IncompleteField);
    Rows->SetPictograms(Config->Pictograms);

    // The fits are rebuilt from the file each time; fits, field names and titles are appended
    // together, so index k of each names the same column.
    DBGrid->ColumnFits.clear();
    QStringList fields, titles;
    for (const TDictColumn& column : ReadDictColumns(*Config->IniFile)) {
        DBGrid->ColumnFits.append({column.MinWidth, column.OddPart});
        fields.append(column.FieldName);
        titles.append(u' ' + column.Caption);
    }
    Pages->SetColumns(fields, titles);

    for (const auto& owned : Config->Filters) {
        TFilter* filter = owned.get();
        // Only filters with InMenu get a menu item; an active filter gets its bar at once, and
        // AddFilterBar disables its item so the same bar cannot be added twice.
        if (filter->InMenu) {
            QAction* item = FiltersMenu->addAction(FilterIcon(filter->ImageIndex, style()), filter->Caption);
            connect(item, &QAction::triggered, this, [this, filter] { FilterMenuClick(filter); });
            MenuItems[filter] = item;
        }
        if (filter->Active)
            AddFilterBar(filter);
    }
    // The filter button is enabled whenever the configuration has any filter, even when none of
    // them is in the menu.
    AddFilterBtn->setEnabled(Config->FilterCount() > 0);
}

void TDictForm::ShowView() {
    if (InterfaceForm)
        InterfaceForm->DockForm(this, View->TopLevel);
    // The local filters run after the refresh, over the rows it read.
    Refresh();
    ApplyLocalFilters();
}

void TDictForm::Refresh() { Pages->Refresh(); }

bool TDictForm::Loading() const { return Pages->Loading(); }

void TDictForm::LoadAllPages() { Pages->LoadAll(); }

void TDictForm::ApplyLocalFilters() { Pages->Refilter(); }

int TDictForm::CurrentId() const { return Pages->CurrentId(); }

bool TDictForm::SelectId(int id) { return Pages->SelectId(id); }

QAction* TDictForm::MenuItemOf(const TFilter* filter) const {
    const auto found = MenuItems.find(filter);
    return found == MenuItems.end() ? nullptr : found->second;
}

void TDictForm::FillReportsMenu() {
    ReportsMenu->clear();
    // Templates are listed from the reports folder under the program's configuration directory;
    // without the main window only the folder name is passed.
    const QList<std::pair<QString, QString>> templates =
        ReportTemplates((InterfaceForm ? InterfaceForm->GetConfigDir() : QString()) + Config->ReportsFolder);
    // The init-capture copies each path into its action's handler, because the handler runs long
    // after this loop's binding is gone.
    for (const auto& [path, title] : templates)
        connect(ReportsMenu->addAction(title), &QAction::triggered, this, [this, path = path] { MakeReport(path); });
    // A folder without templates still shows one disabled line saying so, instead of an empty
    // menu.
    if (templates.isEmpty())
        ReportsMenu->addAction(QStringLiteral("нет шаблонов отчётов"))->setEnabled(false);
}

void TDictForm::MakeReport(const QString& path) {
    IReporter* reporter = InterfaceForm ? InterfaceForm->GetReporter() : nullptr;
    // Without a reporter nothing happens and nothing is said.
    if (!reporter)
        return;
    LoadAllPages(); // the report is of every row the filters let through, not of those read so far
    TReportResult result;
    MakeRowsReport(*reporter, *Rows, *Config, path, result);
    if (result.Printed) // a report that left the program (a printer, a PDF or CSV file) is in the audit
        try {
            // The audit record names the template file, window title, period, row count and print
            // queue; failing to write it is reported, and the status message below still shows.
            RecordAuditEvent(AuditAct::Export, {}, 0, {},
                             QStringLiteral("отчёт=%1\nсписок=%2\nпериод=%3\nстрок=%4\nкуда=%5\n")
                                 .arg(QFileInfo(path).fileName(), windowTitle(),
                                      Config->OnDescribePeriod ? Config->OnDescribePeriod() : QString())
                                 .arg(Rows->rowCount())
                                 .arg(result.PrintQueue));
        } catch (const std::exception& error) {
            ReportStorageError(QString::fromUtf8(error.what()) + QStringLiteral("\n@ TDictForm::MakeReport"),
                               QStringLiteral("Отчёт не записан в журнал изменений"));
        }
    // An empty status text leaves the status bar as it was; otherwise the text shows for 15 000
    // ms.
    if (const QString printed = PrintedStatus(QStringLiteral("Отчёт"), result); !printed.isEmpty())
        StatusBar->showMessage(printed, 15000);
}

// The rows shown, and in the journal their gross and net totals; while pages are still coming the count goes on
// growing, which the ellipsis says.
void TDictForm::ShowCount() {
    QString text = QString::number(Rows->rowCount());
    if (Pages->Loading())
        text += QStringLiteral(" …");
    // Only a view with exactly two weight fields gets totals, read as gross then net; with one or
    // three weight fields the line shows the count alone.
    if (Config->WeightFields.size() == 2) {
        // a total of no weight at all is none, not 0 kg: every net still "—" says "нетто —"
        const auto total = [this](int k) {
            // Example: two rows with net 1200 and 800 show GroupedKilograms(2000) followed by "
            // кг", while rows whose nets are all blank have a count of 0 and show "—".
            return Rows->WeightCount(k) > 0 ? GroupedKilograms(Rows->WeightTotal(k)) + QStringLiteral(" кг") : QStringLiteral("—");
        };
        text += QStringLiteral("   брутто %1   нетто %2").arg(total(0), total(1));
        if (Rows->DamagedCount() > 0)
            text += QStringLiteral("   повреждено записей: %1 (в итоги не входят)").arg(Rows->DamagedCount());
    }
    CountLbl->setText(text);
}

bool TDictForm::InFront() const {
    // A docked form is in front when the topmost child of its workspace at the form's centre is
    // the form itself or one of its descendants; another form or editor over that point puts it
    // behind.
    const QWidget* area = parentWidget();
    if (!area)
        return true; // a window of its own
    // A hidden form is never in front, even when nothing covers its place.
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
    // The enabled check makes the Insert key, which calls this directly, obey CanAdd as well.
    if (AddBtn->isEnabled())
        OpenEditor(0);
}

void TDictForm::EditBtnClick() {
    const int id = CurrentId();
    // Id 0 means there is no row under the cursor.
    if (id != 0 && EditBtn->isEnabled())
        OpenEditor(id);
}

void TDictForm::OpenEditor(int id) {
    // one editor per entry, whichever list opened it: a second open brings the first forward with what was typed
    // (every editor opened here is among the program's open editors; without them, this list's own are looked at)
    if (TOpenEditors* program = OpenEditors()) {
        if (TEntityView* open = program->Find(View->Entity.TypeCode(), id))
            return open->ShowEditor();
    } else {
        // Without the program's registry only this list's editors of existing entries are matched;
        // id 0, a new entry, then always opens a fresh editor.
        for (const auto& open : Editors)
            if (id != 0 && open->Entity.Id == id)
                return open->ShowEditor();
    }
    // Editors owns the instance; the program's registry is told of it, so opening the same entry
    // from another list finds it.
    TEntityView* instance = Editors.emplace_back(View->CreateInstanceView()).get();
    if (OpenEditors())
        OpenEditors()->Opened(instance);
    instance->TopLevel = !SelectMode;
    instance->OnEditorClosed = [this](TEntityView* closed, bool saved) { EditorClosed(closed, saved); };
    // A request to open another existing entry is queued, so the new editor opens only after the
    // asking editor's own code has returned.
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
    // The id is read before the instance is erased, because erasing destroys it.
    const int savedId = instance->Entity.Id;
    // Erasing by pointer leaves the other editors in place; an instance not in Editors is left
    // alone.
    std::erase_if(Editors, [instance](const std::unique_ptr<TEntityView>& editor) { return editor.get() == instance; });
    if (!saved)
        return;
    // Refresh comes before SelectId, so the saved row is among the rows searched.
    Refresh();
    SelectId(savedId); // a row just added is the one ✓ then picks
}

void TDictForm::DelBtnClick() {
    const int id = CurrentId();
    if (id == 0 || !DelBtn->isEnabled())
        return;
    // The first check runs before the question, so a row already gone or still in use is reported
    // without asking.
    const TDeleteCheck check = View->Entity.CheckDelete(id);
    if (check.Gone)
        return SayGone();
    // The description is built from the list's row under the cursor, not read from the database.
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
    bool deleted = false;
    // an entry or a weighing is a supervisor's to delete; a reference row no entry names, anybody's
    const int type = View->Entity.TypeCode();
    const TAct act = type == TYPE_ENTRY ? TAct::DeleteEntry
                     : type == TYPE_MEASUREMENT || type == TYPE_WEIGHING ? TAct::DeleteWeighing
                                                                         : TAct::AddReference;
    // The delete runs inside RunPermitted under the act chosen above, and now receives what
    // DeleteChecked found at that moment; the outcome below is read from now, not from the first
    // check.
    if (!RunPermitted(act, this, [&] { deleted = View->Entity.DeleteChecked(id, now); }))
        return;
    // A delete that neither succeeded nor found the row gone or refused does nothing further.
    if (deleted)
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
    // A hidden card button means a window over something other than entries, or a selection list;
    // Ctrl+P does nothing there.
    if (id == 0 || CardBtn->isHidden())
        return;
    QString printed;
    // A configured OnCard is given the list row; without one the card is made from the entry id.
    const bool made = Config->OnCard ? Config->OnCard(*Rows, DBGrid->currentIndex().row(), printed)
                                     : MakeWeighingCardOf(id, REPORT_PRINT, printed);
    if (!made)
        return Refresh(); // gone meanwhile: the load has said so
    if (!printed.isEmpty())
        StatusBar->showMessage(printed, 15000);
}

void TDictForm::SelectBtnClick() {
    const int id = CurrentId();
    if (id == 0)
        return;
    // The chosen entry is loaded into the view's own entity before the list closes, so the entity
    // holds it when NotifySelected runs.
    if (!View->Entity.Load(id))
        return LoadFailed();
    CloseDictForm(*this);
    View->NotifySelected();
}

void TDictForm::CancelBtnClick() { CloseDictForm(*this); }

void TDictForm::GridActivated() {
    // Enter and double click choose in select mode, edit where editing is enabled, and otherwise
    // explain a read-only view; a view that is none of these does nothing.
    if (SelectMode) {
        if (SelectBtn->isEnabled())
            SelectBtnClick();
    } else if (EditBtn->isEnabled()) {
        // click() emits the button's clicked signal, so it reaches EditBtnClick the same way a
        // mouse click does.
        EditBtn->click();
    } else if (!Config->ReadOnlyReason.isEmpty()) {
        QMessageBox::information(this, windowTitle(), Config->ReadOnlyReason);
    }
}

void TDictForm::FilterMenuClick(TFilter* filter) {
    AddFilterBar(filter);
    // A Requery filter needs the database query rebuilt; any other filter narrows the rows already
    // read.
    if (filter->Requery)
        Refresh();
    else
        ApplyLocalFilters();
}

void TDictForm::AddFilterBar(TFilter* filter) {
    Bars->AddBar(filter);
    if (QAction* item = MenuItemOf(filter))
        item->setEnabled(false);
}

void TDictForm::FilterValueChange(TFilter* filter) {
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
    // A filter whose bar is already gone changes nothing.
    if (!Bars->RemoveBar(filter))
        return;
    if (QAction* item = MenuItemOf(filter))
        item->setEnabled(true);
    if (filter->Requery)
        Refresh();
    else
        ApplyLocalFilters();
}

void TDictForm::closeEvent(QCloseEvent* event) {
    // A close from the window system also takes the form out of the workspace, as CloseDictForm
    // does.
    QWidget::closeEvent(event);
    if (InterfaceForm)
        InterfaceForm->UndockForm(this);
}

bool TDictForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid && event->type() == QEvent::KeyPress) {
        const auto* keys = static_cast<QKeyEvent*>(event);
        const int key = keys->key();
        // These are the keys the form handles itself; every other key goes to the grid as usual.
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
            // Delete is consumed even where deleting is off, so the grid never handles it.
            if (DelBtn->isEnabled())
                DelBtnClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CloseDictForm(TDictForm& form) {
    // The form is hidden, not deleted.
    form.hide();
    if (InterfaceForm)
        InterfaceForm->UndockForm(&form);
}

