#include "EditFrameForm.h"

#include "EntryHistoryPage.h"
#include "EntryPhotosPage.h"

#include "PermittedAct.h"

#include "Entity.h"
#include "EntityView.h"
#include "EntityEditForm.h"
#include "Fonts.h"
#include "Question.h"
#include "VYKInterfaceForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>


TEditFrameForm::TEditFrameForm(TEntityView* view, std::unique_ptr<TEntityEditForm> editor)
    : View(view), Entity(&view->Entity), Editor(std::move(editor)) {
    setObjectName(QStringLiteral("EditFrameForm"));
    setAutoFillBackground(true); // docked forms lie on top of each other: each covers the ones below
    resize(523, 428);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel = new QWidget(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFixedHeight(48);
    auto* top = new QHBoxLayout(Panel);
    top->setContentsMargins(8, 0, 0, 0);
    CaptionLbl = new QLabel(Panel);
    CaptionLbl->setObjectName(QStringLiteral("CaptionLbl"));
    CaptionLbl->setFont(DesignPixelFont(QStringLiteral("Tahoma"), 19, true));
    top->addWidget(CaptionLbl, 1);
    SaveBtn = GlyphButton(Panel, "SaveBtn", QStringLiteral("E"), QStringLiteral("записать"), true);
    CancelBtn = GlyphButton(Panel, "CancelBtn", QStringLiteral("J"), QStringLiteral("отмена"));
    SaveBtn->setFixedSize(41, 40);
    CancelBtn->setFixedSize(41, 40);
    top->addWidget(SaveBtn);
    top->addWidget(CancelBtn);
    layout->addWidget(Panel);
    connect(SaveBtn, &QToolButton::clicked, this, &TEditFrameForm::SaveBtnClick);
    connect(CancelBtn, &QToolButton::clicked, this, &TEditFrameForm::CancelBtnClick);

    Editor->OnValidChange = [this](bool valid, const QString& reason) { SetSaveEnabled(valid, reason); };
    setWindowTitle(Editor->windowTitle());
    CaptionLbl->setText(Editor->windowTitle());
    if (Editor->HasHistory()) {
        // the editor's own page first; its keys never reach the tab bar (a click or Ctrl+Tab changes pages)
        Tabs = new QTabWidget(this);
        Tabs->setObjectName(QStringLiteral("EditorTabs"));
        Tabs->setDocumentMode(true);
        Tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
        Tabs->addTab(Editor.get(), QStringLiteral("Запись"));
        // the entry's id from the entity, which outlives this frame: the page may be shown while the editor goes
        Tabs->addTab(new TEntryHistoryPage([entity = Entity] { return entity->Id; }, Tabs), QStringLiteral("История"));
        if (Editor->HasPhotos())
            Tabs->addTab(new TEntryPhotosPage([entity = Entity] { return entity->Id; }, Tabs), QStringLiteral("Снимки"));
        layout->addWidget(Tabs, 1);
    } else {
        Editor->setParent(this);
        layout->addWidget(Editor.get(), 1);
    }
    StatusLbl = new QLabel(this);
    StatusLbl->setObjectName(QStringLiteral("StatusLbl"));
    StatusLbl->setContentsMargins(8, 2, 8, 4);
    StatusLbl->setWordWrap(true);
    auto* statusRow = new QHBoxLayout();
    statusRow->setContentsMargins(0, 0, 8, 4);
    statusRow->addWidget(StatusLbl, 1);
    RestoreBtn = new QPushButton(QStringLiteral("вернуть введённое"), this);
    RestoreBtn->setObjectName(QStringLiteral("RestoreBtn"));
    RestoreBtn->setToolTip(QStringLiteral("показать снова то, что было введено здесь, поверх записанного на другой станции"));
    RestoreBtn->hide();
    connect(RestoreBtn, &QPushButton::clicked, this, &TEditFrameForm::RestoreTyped);
    statusRow->addWidget(RestoreBtn);
    layout->addLayout(statusRow);
    setFocusProxy(Editor.get());
    Editor->show();
    Editor->LoadControls();
    Editor->Modified = false;
    Editor->OnModified = [this] { ShowSaveState(); };
    ShowSaveState();
    Editor->SaveRequested = [this](const std::function<void()>& then) { return SaveThen(then); };
    WatchEditor();
    // the frame's keys are its own: the weighing station leaves them alone while the focus is here
    setProperty("ownKeys", true);
    CancelBtn->setToolTip(QStringLiteral("отмена (Esc)"));
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this, this, [this] { SaveBtnClick(); });
    save->setContext(Qt::WidgetWithChildrenShortcut);
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)}) {
        auto* cancel = new QShortcut(keys, this, this, &TEditFrameForm::CancelAsked);
        cancel->setContext(Qt::WidgetWithChildrenShortcut);
    }
}

void TEditFrameForm::WatchEditor() {
    for (QLineEdit* edit : Editor->findChildren<QLineEdit*>()) {
        // a search box changes nothing until something is chosen from it
        // textChanged, not textEdited: a box filled by a choice or a paste is a change too
        if (!edit->property("searchOnly").toBool())
            connect(edit, &QLineEdit::textChanged, Editor.get(), &TEntityEditForm::MarkModified);
        edit->installEventFilter(this);
    }
    for (QAbstractButton* button : Editor->findChildren<QAbstractButton*>())
        if (button->isCheckable())
            connect(button, &QAbstractButton::clicked, Editor.get(), &TEntityEditForm::MarkModified);
    for (QComboBox* combo : Editor->findChildren<QComboBox*>())
        connect(combo, &QComboBox::activated, Editor.get(), &TEntityEditForm::MarkModified);
}

bool TEditFrameForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier &&
            qobject_cast<QLineEdit*>(watched)) {
            if (!Editor->MoveOnFrom(static_cast<QWidget*>(watched)))
                focusNextChild(); // from the box that has the focus, in the tab order
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TEditFrameForm::CancelAsked() {
    // Esc on a list that popped up from a box closes the list, not the editor
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->hide();
        return;
    }
    if (Editor->Modified) {
        if (!AskToGo(this, QMessageBox::Question, QStringLiteral("Тарвис"),
                     QStringLiteral("Закрыть без записи? Изменения будут потеряны."), "CloseQuestion",
                     QStringLiteral("Закрыть"), QStringLiteral("Вернуться")))
            return;
    }
    CancelBtnClick();
}

TEditFrameForm::~TEditFrameForm() {
    if (InterfaceForm)
        InterfaceForm->UndockForm(this);
    Editor.reset();
}

void TEditFrameForm::SetSaveEnabled(bool enabled, const QString& reason) {
    Complete = enabled;
    MissingReason = enabled ? QString() : reason;
    ShowSaveState();
}

void TEditFrameForm::ShowSaveState() {
    const bool changed = Editor->Modified;
    SaveBtn->setEnabled(Complete && changed);
    const QString why = Complete || MissingReason.isEmpty() ? QString() : QStringLiteral("Записать нельзя: ") + MissingReason;
    SaveBtn->setToolTip(!why.isEmpty()  ? why
                        : !Complete     ? QStringLiteral("записать (нечего)")
                        : changed       ? QStringLiteral("записать (Ctrl+S)")
                                        : QStringLiteral("записать: ничего не изменено (Ctrl+S закроет)"));
    StatusLbl->setText(why);
}

bool TEditFrameForm::SaveBtnClick() { return SaveThen({}); }

bool TEditFrameForm::SaveThen(const std::function<void()>& then) {
    if (!Complete)
        return false;
    if (!Editor->Modified) {
        // nothing to store: the entry is done with as it stands (Ctrl+P still prints its card)
        if (then)
            then();
        CancelBtnClick();
        return true;
    }
    try {
        if (!RunPermitted(Editor->SaveAct(), this, [this] { Editor->SaveEntity(); }))
            return false;
    } catch (const TDuplicateError& duplicate) {
        const QString text = QString::fromUtf8(duplicate.what());
        StatusLbl->setText(text);
        QMessageBox question(QMessageBox::Question, QStringLiteral("Тарвис"), text + QStringLiteral(". Открыть существующую запись?"),
                             QMessageBox::NoButton, this);
        question.setObjectName(QStringLiteral("DuplicateQuestion"));
        QPushButton* open = question.addButton(QStringLiteral("Открыть"), QMessageBox::YesRole);
        question.setDefaultButton(question.addButton(QStringLiteral("Остаться"), QMessageBox::NoRole));
        question.exec();
        if (question.clickedButton() == open && View->OnOpenExisting) {
            const auto openExisting = View->OnOpenExisting; // closing may end this frame's entity
            const int existing = duplicate.ExistingId;
            CancelBtnClick();
            openExisting(existing);
        }
        return false;
    } catch (const TConflictError& conflict) {
        ShowConflict(conflict);
        return false;
    } catch (const std::exception& error) {
        // nothing was stored: the frame stays open with what was typed
        QMessageBox::critical(this, QStringLiteral("Тарвис"), QString::fromUtf8(error.what()));
        return false;
    }
    Editor->Modified = false;
    if (then)
        then(); // before the close is announced: the entity goes once the list hears of it
    CloseFrame();
    View->NotifyEditorClosed(true);
    return true;
}

void TEditFrameForm::ShowConflict(const TConflictError& conflict) {
    // what was typed is kept aside; the editor shows what the other station stored, and the next save is measured
    // against that
    Typed = Entity->CreateInstance();
    Typed->TakeValues(*Entity);
    const int id = Entity->Id;
    QString text = QString::fromUtf8(conflict.what());
    // a journal entry "deleted" may have its id on another weighing now: that one is not loaded in its place
    const bool gone = conflict.What == TConflictError::Deleted && Entity->TypeCode() == TYPE_ENTRY;
    if (!gone && Entity->Load(id)) {
        text += QStringLiteral(": показано записанное там; «вернуть введённое» вернёт то, что было введено здесь");
    } else if (Entity->TypeCode() == TYPE_ENTRY) {
        // the weighing itself is gone: there is nothing to save the entry to; what was typed stays on screen
        Entity->TakeValues(*Typed);
        text += QStringLiteral(": записать её нельзя, введённое остаётся на экране");
        Typed.reset();
    } else {
        // a reference deleted there may be added again as a new row with what was typed
        Entity->Clear();
        Entity->TakeValues(*Typed);
        text += QStringLiteral(": «записать» добавит её заново с введёнными значениями");
        Typed.reset();
    }
    RestoreBtn->setVisible(Typed != nullptr);
    Editor->LoadControls();
    if (gone)
        SetSaveEnabled(false, QString::fromUtf8(conflict.what()));
    StatusLbl->setText(text);
    QMessageBox::warning(this, QStringLiteral("Тарвис"), text);
}

void TEditFrameForm::RestoreTyped() {
    if (!Typed)
        return;
    Entity->TakeValues(*Typed);
    Typed.reset();
    RestoreBtn->hide();
    Editor->LoadControls();
    Editor->Modified = true;
    StatusLbl->setText(QStringLiteral("введённое возвращено; «записать» запишет его поверх записанного на другой станции"));
}

void TEditFrameForm::CancelBtnClick() {
    CloseFrame();
    View->NotifyEditorClosed(false);
}

void TEditFrameForm::CloseFrame() {
    hide();
    if (InterfaceForm)
        InterfaceForm->UndockForm(this);
}

void TEditFrameForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (InterfaceForm)
        InterfaceForm->UndockForm(this);
}

