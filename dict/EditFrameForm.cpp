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

    Editor->OnValidChange = [this](bool valid) { SetSaveEnabled(valid); };
    setWindowTitle(Editor->windowTitle());
    CaptionLbl->setText(Editor->windowTitle());
    Editor->setParent(this);
    layout->addWidget(Editor.get(), 1);
    Editor->show();
    Editor->LoadControls();
}

TEditFrameForm::~TEditFrameForm() {
    if (InterfaceForm)
        InterfaceForm->UndockForm(this);
    Editor.reset();
}

void TEditFrameForm::SetSaveEnabled(bool enabled) { SaveBtn->setEnabled(enabled); }

void TEditFrameForm::SaveBtnClick() {
    if (!SaveBtn->isEnabled())
        return;
    try {
        Editor->SaveEntity();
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
