#include "EditFrameForm.h"

#include "Entity.h"
#include "EntityEditForm.h"
#include "FormEvent.h"
#include "Fonts.h"
#include "VYKInterfaceForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>


TEditFrameForm::TEditFrameForm(TVisualEntity* entity, std::unique_ptr<TEntityEditForm> editor)
    : Entity(entity), Editor(std::move(editor)) {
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
    Editor->setParent(this);
    layout->addWidget(Editor.get(), 1);
    StatusLbl = new QLabel(this);
    StatusLbl->setObjectName(QStringLiteral("StatusLbl"));
    StatusLbl->setContentsMargins(8, 2, 8, 4);
    StatusLbl->setWordWrap(true);
    layout->addWidget(StatusLbl);
    setFocusProxy(Editor.get());
    Editor->show();
    Editor->LoadControls();
}

TEditFrameForm::~TEditFrameForm() {
    if (InterfaceForm)
        InterfaceForm->UndockForm(this);
    Editor.reset();
}

void TEditFrameForm::SetSaveEnabled(bool enabled, const QString& reason) {
    SaveBtn->setEnabled(enabled);
    const QString why = enabled || reason.isEmpty() ? QString() : QStringLiteral("Записать нельзя: ") + reason;
    SaveBtn->setToolTip(enabled ? QStringLiteral("записать") : why.isEmpty() ? QStringLiteral("записать (нечего)") : why);
    StatusLbl->setText(why);
}

void TEditFrameForm::SaveBtnClick() {
    if (!SaveBtn->isEnabled())
        return;
    try {
        Editor->SaveEntity();
    } catch (const TDuplicateError& duplicate) {
        const QString text = QString::fromUtf8(duplicate.what());
        StatusLbl->setText(text);
        QMessageBox question(QMessageBox::Question, QStringLiteral("Тарвис"), text + QStringLiteral(". Открыть существующую запись?"),
                             QMessageBox::NoButton, this);
        question.setObjectName(QStringLiteral("DuplicateQuestion"));
        QPushButton* open = question.addButton(QStringLiteral("Открыть"), QMessageBox::YesRole);
        question.setDefaultButton(question.addButton(QStringLiteral("Остаться"), QMessageBox::NoRole));
        question.exec();
        if (question.clickedButton() == open && Entity->OnOpenExisting) {
            const auto openExisting = Entity->OnOpenExisting; // closing may end this frame's entity
            const int existing = duplicate.ExistingId;
            CancelBtnClick();
            openExisting(existing);
        }
        return;
    } catch (const std::exception& error) {
        // nothing was stored: the frame stays open with what was typed
        QMessageBox::critical(this, QStringLiteral("Тарвис"), QString::fromUtf8(error.what()));
        return;
    }
    CloseFrame();
    Entity->NotifyChanged(EVENT_EDITOR_CLOSED, 1);
}

void TEditFrameForm::CancelBtnClick() {
    CloseFrame();
    Entity->NotifyChanged(EVENT_EDITOR_CLOSED, 0);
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

// The editor half of the visual entity.

TEntityEditForm* TVisualEntity::CreateEditForm() { return nullptr; }

TEditFrameForm* TVisualEntity::EditFrame() const { return static_cast<TEditFrameForm*>(EditFrameView.get()); }

void TVisualEntity::ShowEditor() {
    if (!EditFrameView) {
        std::unique_ptr<TEntityEditForm> editor(CreateEditForm());
        if (!editor)
            return;
        EditFrameView = std::make_unique<TEditFrameForm>(this, std::move(editor));
    }
    if (InterfaceForm)
        InterfaceForm->DockForm(EditFrame(), TopLevel);
    EditFrame()->show();
}
