/*
 * Builds the template designer window and routes its work: a toolbar of actions, the scrolled
 * page, the property panel and a status line all act on one TDesignDocument. After calling the
 * document, each action runs one of three refreshers. Changed follows a template edit,
 * SelectionChanged a new selection, and PagesChanged a page added, removed, chosen or set up, as
 * well as undo and redo. UpdateActions finds actions by the object names AddAction stores, and
 * Save and MayClose decide whether the dialog may close with unsaved changes.
 */
#include "ReportDesignerForm.h"

#include "PageSetupDialog.h"

#include "DesignPage.h"
#include "Exception.h"
#include "MemoEditor.h"
#include "PropertyPanel.h"
#include "TemplatePropertiesForm.h"
#include "TextCodec.h"

#include <QAction>
#include <QActionGroup>
#include <QBitmap>
#include <QKeyEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <functional>

// The resources live in a static library: the linker keeps them only when something names them.
static void InitDesignerResources() { Q_INIT_RESOURCE(designer); }

// Loads an XPM picture from the designer's resources and makes every pixel of the exact colour
// (255, 0, 255) transparent through a mask; the resources are registered before the lookup on each
// call.
QIcon DesignerToolIcon(const char* resource) {
    InitDesignerResources();
    QPixmap picture(QStringLiteral(":/designer/") + QLatin1String(resource), "XPM");
    picture.setMask(picture.createMaskFromColor(QColor(255, 0, 255)));
    return QIcon(picture);
}

namespace {

// A 16 × 16 tool picture drawn by draw on a transparent ground.
QIcon DrawnIcon(const std::function<void(QPainter&)>& draw) {
    // The transparent fill comes first so undrawn pixels stay clear, and the painter ends before
    // the icon is made so the drawing is finished.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    draw(painter);
    painter.end();
    return QIcon(picture);
}

// The picture of an insert tool: the kind drawn small.
QIcon KindIcon(int kind) {
    // The kind is a position, not a TObjectKind: 0 to 5 follow the order of the inserts table in
    // the constructor, the band being 5.
    return DrawnIcon([kind](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(40, 40, 40), 1.2));
        switch (kind) {
        case 0: painter.drawRect(1, 3, 14, 10); painter.drawText(QRect(1, 3, 14, 10), Qt::AlignCenter, QStringLiteral("A")); break;
        case 1: painter.drawRect(1, 2, 14, 12); painter.drawLine(2, 13, 7, 7); painter.drawLine(7, 7, 14, 13); break;
        case 2: painter.drawLine(2, 14, 14, 2); break;
        case 3: painter.setBrush(QColor(180, 200, 240)); painter.drawRoundedRect(1, 3, 14, 10, 3, 3); break;
        case 4: painter.drawRect(3, 3, 10, 10); painter.drawLine(5, 8, 7, 11); painter.drawLine(7, 11, 11, 5); break;
        case 5: painter.fillRect(0, 5, 16, 6, QColor(200, 220, 250)); painter.drawRect(0, 5, 15, 6); break;
        }
    });
}

// Copy: two sheets one over the other; paste: a sheet on a clipboard.
QIcon ClipboardIcon(bool paste) {
    return DrawnIcon([paste](QPainter& painter) {
        painter.setPen(QColor(40, 40, 40));
        if (paste) {
            painter.setBrush(QColor(200, 160, 100));
            painter.drawRect(2, 2, 10, 12);
            painter.setBrush(Qt::white);
            painter.drawRect(6, 6, 8, 9);
            painter.fillRect(5, 1, 4, 3, QColor(40, 40, 40));
        } else {
            painter.setBrush(Qt::white);
            painter.drawRect(1, 1, 9, 10);
            painter.drawRect(5, 5, 9, 10);
        }
    });
}

// The picture of an alignment (0 left, 1 right, 2 top, 3 bottom, 4 horizontal centres, 5 vertical centres): a bar
// at the edge or centre, and two blocks of unequal length against it.
QIcon AlignIcon(int how) {
    return DrawnIcon([how](QPainter& painter) {
        // The bar runs top to bottom for left, right and horizontal centres (0, 1, 4) and across
        // for the rest; it stands at 1 for a left or top edge, 14 for right or bottom, 8 for a
        // centre.
        const bool vertical = how < 2 || how == 4;
        const int at = how == 0 || how == 2 ? 1 : how == 1 || how == 3 ? 14 : 8;
        // where a block of that length starts so that it meets the bar
        const auto start = [how](int length) { return how == 0 || how == 2 ? 2 : how == 1 || how == 3 ? 14 - length : 8 - length / 2; };
        painter.setPen(QColor(30, 90, 200));
        if (vertical)
            painter.drawLine(at, 0, at, 15);
        else
            painter.drawLine(0, at, 15, at);
        painter.setBrush(QColor(120, 120, 120));
        painter.setPen(Qt::NoPen);
        // Two blocks 4 pixels thick: one 10 long at offset 3 and one 6 long at offset 9. Example:
        // how 1 puts the 10-long block from 4 to 14 against the bar at 14; how 4 puts the 6-long
        // block from 5 to 11 around the bar at 8.
        for (const auto& [length, across] : {std::pair{10, 3}, std::pair{6, 9}}) {
            if (vertical)
                painter.drawRect(start(length), across, length, 4);
            else
                painter.drawRect(across, start(length), 4, length);
        }
    });
}

// "Заменить...": what to find and what to put instead.
class TReplaceDialog : public QDialog {
public:
    // A plain dialog the caller reads after exec; "Заменить все" is the default button, so Enter
    // accepts.
    explicit TReplaceDialog(QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("ReplaceDlg"));
        setWindowTitle(QStringLiteral("Заменить"));
        auto* layout = new QGridLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Найти:"), this), 0, 0);
        FindEdit = new QLineEdit(this);
        FindEdit->setObjectName(QStringLiteral("FindEdit"));
        layout->addWidget(FindEdit, 0, 1);
        layout->addWidget(new QLabel(QStringLiteral("Заменить на:"), this), 1, 0);
        ReplaceEdit = new QLineEdit(this);
        ReplaceEdit->setObjectName(QStringLiteral("ReplaceEdit"));
        layout->addWidget(ReplaceEdit, 1, 1);
        auto* all = new QPushButton(QStringLiteral("Заменить все"), this);
        all->setObjectName(QStringLiteral("ReplaceAllBtn"));
        all->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
        layout->addWidget(all, 0, 2);
        layout->addWidget(cancel, 1, 2);
        connect(all, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    QLineEdit* FindEdit;
    QLineEdit* ReplaceEdit;
};

} // namespace

TReportDesignerForm::TReportDesignerForm(const TReportTemplate& report, const QString& path, QWidget* parent)
    : QDialog(parent), Document(report), Path(path) {
    setObjectName(QStringLiteral("ReportDesignerForm"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // as large as a designer wants, but never beyond a small station screen (1024 × 768)
    const QSize room = screen() ? screen()->availableGeometry().size() * 0.95 : QSize(1100, 760);
    // Example: an available area of 1024 × 768 gives 973 × 730, which bounds the 1100 × 760 wish
    // to 973 × 730; with no screen, 1100 × 760 is used.
    resize(QSize(1100, 760).boundedTo(room));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setIconSize(QSize(16, 16));
    layout->addWidget(ToolBar);

    Page = new TDesignPage(Document, this);
    Scroll = new QScrollArea(this);
    Scroll->setObjectName(QStringLiteral("PageScroll"));
    // The page widget is not resizable in its scroll area: it keeps the size UpdateGeometry gives
    // it from paper and zoom, and the area scrolls over it, while the property panel below fills
    // its own scroll area.
    Scroll->setWidget(Page);
    Scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Scroll->setBackgroundRole(QPalette::Dark);
    Properties = new TPropertyPanel(Document, this);
    auto* sideScroll = new QScrollArea(this);
    sideScroll->setWidget(Properties);
    sideScroll->setWidgetResizable(true);
    sideScroll->setMinimumWidth(300);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(Scroll);
    splitter->addWidget(sideScroll);
    // Extra width goes to the page; the property side keeps at least 300 pixels.
    splitter->setStretchFactor(0, 1);
    layout->addWidget(splitter, 1);
    StatusLbl = new QLabel(this);
    StatusLbl->setObjectName(QStringLiteral("StatusLbl"));
    StatusLbl->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(StatusLbl);

    const QStyle* look = style();
    QAction* save = AddAction(QStringLiteral("SaveAction"), QStringLiteral("Сохранить"), look->standardIcon(QStyle::SP_DialogSaveButton),
                              QKeySequence::Save);
    connect(save, &QAction::triggered, this, &TReportDesignerForm::Save);
    QAction* undo = AddAction(QStringLiteral("UndoAction"), QStringLiteral("Отменить"), look->standardIcon(QStyle::SP_ArrowBack),
                              QKeySequence::Undo);
    connect(undo, &QAction::triggered, this, [this] {
        Document.Undo();
        PagesChanged(); // a step may add, delete or set up a page
    });
    QAction* redo = AddAction(QStringLiteral("RedoAction"), QStringLiteral("Вернуть"), look->standardIcon(QStyle::SP_ArrowForward),
                              QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Ctrl+Y is set again with Ctrl+Shift+Z as a second shortcut; the tooltip names only the
    // first, the one given to AddAction.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    connect(redo, &QAction::triggered, this, [this] {
        Document.Redo();
        PagesChanged();
    });
    ToolBar->addSeparator();

    // the insert tools: one at a time; the arrow selects
    auto* tools = new QActionGroup(this);
    // The action group makes the pointer and insert tools exclusive, so checking one unchecks the
    // rest; the pointer starts checked, matching a page that starts with no insert tool.
    QAction* pointer = AddAction(QStringLiteral("SelectAction"), QStringLiteral("Выбор"), look->standardIcon(QStyle::SP_ArrowUp));
    pointer->setCheckable(true);
    pointer->setChecked(true);
    tools->addAction(pointer);
    connect(pointer, &QAction::triggered, this, [this] { Page->SetInsertTool(std::nullopt); });
    const struct {
        const char* Name;
        const char* Text;
        TObjectKind Kind;
        bool Band;
    } inserts[] = {{"InsertMemoAction", "Текст", TObjectKind::Memo, false},
                   {"InsertPictureAction", "Рисунок", TObjectKind::Picture, false},
                   {"InsertLineAction", "Линия", TObjectKind::Line, false},
                   {"InsertShapeAction", "Фигура", TObjectKind::Shape, false},
                   {"InsertCheckBoxAction", "Флажок", TObjectKind::CheckBox, false},
                   {"InsertBandAction", "Полоса данных", TObjectKind::Memo, true}};
    // Counts the icons in table order, so KindIcon(0) is the memo and KindIcon(5) the band; a new
    // row needs a matching picture there.
    int kind = 0;
    for (const auto& insert : inserts) {
        QAction* action = AddAction(QLatin1String(insert.Name), QString::fromUtf8(insert.Text), KindIcon(kind++));
        action->setCheckable(true);
        tools->addAction(action);
        // The row is captured by value, so each action keeps its own kind and band flag after the
        // table goes out of scope.
        connect(action, &QAction::triggered, this, [this, insert] { Page->SetInsertTool(insert.Kind, insert.Band); });
    }
    // When the page finishes an insert, the toolbar shows the arrow again; setChecked does not
    // emit triggered, so this does not call SetInsertTool.
    connect(Page, &TDesignPage::InsertFinished, pointer, [pointer] { pointer->setChecked(true); });
    ToolBar->addSeparator();

    QAction* copy = AddAction(QStringLiteral("CopyAction"), QStringLiteral("Копировать"), ClipboardIcon(false),
                              QKeySequence::Copy);
    // A copy leaves the template as it is; only the actions need updating, as paste may now be
    // enabled.
    connect(copy, &QAction::triggered, this, [this] {
        Document.CopySelection();
        UpdateActions();
    });
    QAction* paste = AddAction(QStringLiteral("PasteAction"), QStringLiteral("Вставить"), ClipboardIcon(true),
                               QKeySequence::Paste);
    connect(paste, &QAction::triggered, this, [this] {
        // Paste and delete change both the template and the selection, so both refreshers run.
        Document.Paste();
        Changed();
        SelectionChanged();
    });
    QAction* remove = AddAction(QStringLiteral("DeleteAction"), QStringLiteral("Удалить"), look->standardIcon(QStyle::SP_TrashIcon),
                                QKeySequence::Delete);
    connect(remove, &QAction::triggered, this, [this] {
        Document.DeleteSelection();
        Changed();
        SelectionChanged();
    });
    QAction* all = AddAction(QStringLiteral("SelectAllAction"), QStringLiteral("Выделить все"), QIcon(), QKeySequence::SelectAll);
    // Still added to the dialog by AddAction, so Ctrl+A works without a toolbar button.
    ToolBar->removeAction(all); // a key only
    connect(all, &QAction::triggered, this, [this] {
        Document.SelectAll();
        SelectionChanged();
    });
    ToolBar->addSeparator();
    const struct {
        const char* Name;
        const char* Text;
        TDesignDocument::TAlign How;
    } aligns[] = {{"AlignLeftAction", "Выровнять по левому краю", TDesignDocument::TAlign::Left},
                  {"AlignRightAction", "Выровнять по правому краю", TDesignDocument::TAlign::Right},
                  {"AlignTopAction", "Выровнять по верхнему краю", TDesignDocument::TAlign::Top},
                  {"AlignBottomAction", "Выровнять по нижнему краю", TDesignDocument::TAlign::Bottom},
                  {"AlignHCenterAction", "Выровнять центры по горизонтали", TDesignDocument::TAlign::HorizontalCenter},
                  {"AlignVCenterAction", "Выровнять центры по вертикали", TDesignDocument::TAlign::VerticalCenter}};
    int how = 0;
    for (const auto& align : aligns) {
        QAction* action = AddAction(QLatin1String(align.Name), QString::fromUtf8(align.Text), AlignIcon(how++));
        connect(action, &QAction::triggered, this, [this, align] {
            // These actions are enabled only with at least two items selected.
            Document.AlignSelection(align.How);
            Changed();
        });
    }
    ToolBar->addSeparator();

    QAction* replace = AddAction(QStringLiteral("ReplaceAction"), QStringLiteral("Заменить..."), DesignerToolIcon("FR_REPLACE"));
    connect(replace, &QAction::triggered, this, &TReportDesignerForm::ReplaceClick);
    QAction* variables = AddAction(QStringLiteral("LoadVariablesAction"), QStringLiteral("Загрузить список переменных"),
                                   DesignerToolIcon("FR_LOADVARIABLES"));
    connect(variables, &QAction::triggered, this, &TReportDesignerForm::LoadVariablesClick);
    QAction* properties = AddAction(QStringLiteral("PropertiesAction"), QStringLiteral("Свойства шаблона"), DesignerToolIcon("FR_PROPERTIES"));
    connect(properties, &QAction::triggered, this, &TReportDesignerForm::PropertiesClick);
    ToolBar->addSeparator();

    ZoomBox = new QComboBox(this);
    ZoomBox->setObjectName(QStringLiteral("ZoomBox"));
    for (int percent : {50, 75, 100, 150, 200, 300})
        ZoomBox->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    ZoomBox->setCurrentIndex(2);
    ToolBar->addWidget(ZoomBox);
    connect(ZoomBox, &QComboBox::activated, this, [this](int index) { Page->SetZoom(ZoomBox->itemData(index).toDouble()); });
    PageBox = new QComboBox(this);
    PageBox->setObjectName(QStringLiteral("PageBox"));
    // The toolbar hides the box through the action addWidget returns; FillPageBox shows it only
    // with more than one page.
    PageBoxAction = ToolBar->addWidget(PageBox);
    connect(PageBox, &QComboBox::activated, this, [this](int index) {
        Document.SetPageIndex(index);
        PagesChanged();
    });
    QAction* setup = AddAction(QStringLiteral("PageSetupAction"), QStringLiteral("Параметры страницы..."),
                               look->standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(setup, &QAction::triggered, this, &TReportDesignerForm::PageSetupClick);
    QAction* addPage = AddAction(QStringLiteral("AddPageAction"), QStringLiteral("Добавить страницу"),
                                 look->standardIcon(QStyle::SP_FileDialogNewFolder));
    connect(addPage, &QAction::triggered, this, [this] {
        Document.AddPage();
        PagesChanged();
    });
    QAction* deletePage = AddAction(QStringLiteral("DeletePageAction"), QStringLiteral("Удалить страницу"),
                                    look->standardIcon(QStyle::SP_DialogDiscardButton));
    connect(deletePage, &QAction::triggered, this, &TReportDesignerForm::DeletePageClick);
    // Needs PageBox and PageBoxAction, both made above.
    FillPageBox();
    QAction* close = AddAction(QStringLiteral("CloseAction"), QStringLiteral("Закрыть"), look->standardIcon(QStyle::SP_DialogCloseButton));
    connect(close, &QAction::triggered, this, &QDialog::close);

    Page->SetZoom(1);
    connect(Page, &TDesignPage::Changed, this, &TReportDesignerForm::Changed);
    connect(Page, &TDesignPage::SelectionChanged, this, &TReportDesignerForm::SelectionChanged);
    connect(Page, &TDesignPage::EditMemo, this, &TReportDesignerForm::EditMemo);
    // An edit from the panel repaints the page and updates actions and title without Changed:
    // Apply has already refreshed the panel, and ApplyGeometry's boxes already hold the new
    // values.
    connect(Properties, &TPropertyPanel::Changed, this, [this] {
        Page->update();
        UpdateActions();
        UpdateTitle();
    });
    connect(Properties, &TPropertyPanel::SelectionChanged, this, &TReportDesignerForm::SelectionChanged);
    // Focus goes to the page so the arrow keys and Esc reach it first.
    Page->setFocus();
    UpdateActions();
    UpdateTitle();
}

TReportDesignerForm::~TReportDesignerForm() = default;

// Makes a named action, shows it on the toolbar and adds it to the dialog, so its shortcut works
// in the whole window even when the toolbar button is removed. Example: "Сохранить" with the save
// key gets the tooltip "Сохранить [Ctrl+S]" in the platform's text. The name is the key in Actions
// that UpdateActions looks up.
QAction* TReportDesignerForm::AddAction(const QString& name, const QString& text, const QIcon& icon, const QKeySequence& shortcut) {
    auto* action = new QAction(icon, text, this);
    action->setObjectName(name);
    action->setToolTip(shortcut.isEmpty() ? text : text + QStringLiteral(" [") + shortcut.toString(QKeySequence::NativeText) + u']');
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    ToolBar->addAction(action);
    addAction(action);
    Actions.insert(name, action);
    return action;
}

void TReportDesignerForm::FillPageBox() {
    // Rebuilt whole each time; pages are numbered from 1 in the box, while PageIndex counts from
    // 0.
    PageBox->clear();
    for (int i = 0; i < Document.Template().Pages.size(); ++i)
        PageBox->addItem(QStringLiteral("Страница %1").arg(i + 1));
    PageBox->setCurrentIndex(Document.PageIndex());
    PageBoxAction->setVisible(Document.Template().Pages.size() > 1);
}

void TReportDesignerForm::PagesChanged() {
    // The box comes first, then the page's size for the current paper, then the same refreshes as
    // after an edit and a new selection.
    FillPageBox();
    Page->UpdateGeometry();
    Changed();
    SelectionChanged();
}

void TReportDesignerForm::PageSetupClick() {
    const TReportPage& page = Document.CurrentPage();
    // The dialog gets the paper as the page stands, together with its orientation; on cancel the
    // page stays as it was.
    TPageSetupDialog dialog(page.Paper, page.Landscape,
                            QMarginsF(page.MarginLeft, page.MarginTop, page.MarginRight, page.MarginBottom), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Document.SetPageSetup(dialog.Paper(), dialog.Landscape(), dialog.Margins());
    PagesChanged();
}

void TReportDesignerForm::DeletePageClick() {
    // A template keeps at least one page: the last one cannot be deleted, and the action is
    // disabled then too.
    if (Document.Template().Pages.size() < 2) {
        QMessageBox::information(this, QStringLiteral("Удаление страницы"), QStringLiteral("Это единственная страница шаблона."));
        return;
    }
    const auto answer = QMessageBox::question(this, QStringLiteral("Удаление страницы"),
                                              QStringLiteral("Удалить страницу %1 со всем, что на ней?").arg(Document.PageIndex() + 1),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // No is the default button; the window refreshes only when DeletePage reports that it removed
    // the page.
    if (answer == QMessageBox::Yes && Document.DeletePage())
        PagesChanged();
}

// Runs after a change to the template: repaint, fill the property panel again, update the actions
// and the title's modified mark; the status line is left as it is.
void TReportDesignerForm::Changed() {
    Page->update();
    Properties->Refresh();
    UpdateActions();
    UpdateTitle();
}

void TReportDesignerForm::SelectionChanged() {
    Page->update();
    Properties->Refresh();
    UpdateActions();
    const QList<TDesignItem>& selection = Document.Selection();
    // One item shows its size and position to a tenth of a millimetre. Example: a rectangle of 50
    // × 10 at 20, 30 shows "50.0 × 10.0 мм в 20.0; 30.0 мм". Several items show their count, and
    // none clears the line.
    if (selection.size() == 1) {
        const QRectF rect = Document.ItemRect(selection.first());
        StatusLbl->setText(QStringLiteral("%1 × %2 мм в %3; %4 мм").arg(rect.width(), 0, 'f', 1).arg(rect.height(), 0, 'f', 1)
                               .arg(rect.left(), 0, 'f', 1).arg(rect.top(), 0, 'f', 1));
    } else {
        StatusLbl->setText(selection.isEmpty() ? QString() : QStringLiteral("Выделено объектов: %1").arg(selection.size()));
    }
}

void TReportDesignerForm::UpdateActions() {
    // Copy and delete need a selection, paste needs something copied, page deletion needs two
    // pages, and alignment needs two selected items.
    const bool any = !Document.Selection().isEmpty();
    Actions.value(QStringLiteral("UndoAction"))->setEnabled(Document.CanUndo());
    Actions.value(QStringLiteral("RedoAction"))->setEnabled(Document.CanRedo());
    Actions.value(QStringLiteral("CopyAction"))->setEnabled(any);
    Actions.value(QStringLiteral("DeleteAction"))->setEnabled(any);
    Actions.value(QStringLiteral("PasteAction"))->setEnabled(Document.CanPaste());
    Actions.value(QStringLiteral("DeletePageAction"))->setEnabled(Document.Template().Pages.size() > 1);
    for (const char* align : {"AlignLeftAction", "AlignRightAction", "AlignTopAction", "AlignBottomAction", "AlignHCenterAction",
                              "AlignVCenterAction"})
        Actions.value(QLatin1String(align))->setEnabled(Document.Selection().size() > 1);
}

void TReportDesignerForm::UpdateTitle() {
    // Only the file name is shown, followed by " *" while the document is modified.
    setWindowTitle(QStringLiteral("Конструктор шаблона — %1%2").arg(QFileInfo(Path).fileName(), Document.Modified() ? QStringLiteral(" *") : QString()));
}

bool TReportDesignerForm::Save() {
    // A save that throws leaves the document marked modified and returns false, so MayClose keeps
    // the window open; MarkSaved runs only after Save returns.
    try {
        ReportTemplateFile::Save(Document.Template(), Path);
    } catch (const std::exception& error) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Сохранение шаблона"),
                        QStringLiteral("Шаблон не сохранён.\n") + QString::fromUtf8(error.what()), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("SaveErrorBox"));
        box.exec();
        return false;
    }
    Document.MarkSaved();
    UpdateTitle();
    return true;
}

bool TReportDesignerForm::MayClose() {
    // Yes closes only if the save succeeds; No closes without saving; Cancel and closing the box
    // keep the designer open.
    if (!Document.Modified())
        return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Конструктор шаблона"), QStringLiteral("Сохранить изменения в шаблоне?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("SaveChangesBox"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Сохранить"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Не сохранять"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
    switch (box.exec()) {
    case QMessageBox::Yes: return Save();
    case QMessageBox::No: return true;
    default: return false;
    }
}

void TReportDesignerForm::reject() {
    // closing the window comes here too: the dialog stays when the person wants to keep the changes
    if (MayClose())
        QDialog::reject();
}

void TReportDesignerForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        return; // Esc belongs to the page (it ends an insert or a selection), never closes the designer by itself
    QDialog::keyPressEvent(event);
}

void TReportDesignerForm::ReplaceClick() {
    TReplaceDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        ReplaceAll(dialog.FindEdit->text(), dialog.ReplaceEdit->text());
}

void TReportDesignerForm::ReplaceAll(const QString& find, const QString& replacement) {
    // ReplaceText reports how many objects changed; Changed is used rather than SelectionChanged,
    // which would overwrite this count in the status line.
    const int changed = Document.ReplaceText(find, replacement);
    StatusLbl->setText(QStringLiteral("Заменено в объектах: %1").arg(changed));
    Changed();
}

void TReportDesignerForm::LoadVariablesClick() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Список переменных"), QString(), QStringLiteral("*.txt"));
    // A cancelled file dialog returns an empty path, and nothing is loaded.
    if (!path.isEmpty())
        LoadVariables(path);
}

void TReportDesignerForm::LoadVariables(const QString& path) {
    QFile file(path);
    // A file that will not open is reported and leaves the variables as they were; otherwise all
    // its bytes go through DecodeText to the document.
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Список переменных"),
                        QStringLiteral("Не удалось прочитать %1: %2").arg(path, file.errorString()), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    Document.LoadVariables(DecodeText(file.readAll()));
    Changed();
}

void TReportDesignerForm::PropertiesClick() {
    // The checkpoint comes before the memo is replaced so the edit can be undone; the memo's lines
    // are joined for Edit and split back from text afterwards, the same way MemoEditor does.
    Document.Checkpoint();
    TReportObject& object = Document.PropertiesObject();
    QString text = object.Memo.join(QLatin1Char('\n'));
    TReportTemplatePropertiesForm::Edit(text, this);
    Document.PropertiesObject().Memo = text.split(QLatin1Char('\n'));
    Changed();
}

void TReportDesignerForm::EditMemo(const TDesignItem& item) {
    const TReportObject* object = Document.Object(item);
    // Returns at once when the item has no object.
    if (!object)
        return;
    TMemoEditor editor(object->Memo, Document.Template().Variables, this);
    // The memo is stored only when the dialog is accepted and its lines differ, so OK on unchanged
    // text neither calls SetMemo nor refreshes.
    if (editor.exec() == QDialog::Accepted && editor.Memo() != object->Memo) {
        Document.SetMemo(item, editor.Memo());
        Changed();
    }
}
