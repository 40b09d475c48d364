#pragma once

#include <QWidget>
#include <memory>

#include "Entity.h"

class QLabel;
class QPushButton;
class TConflictError;
class QToolButton;
class TEntityEditForm;
class TEntityView;

// The frame every editor is shown in: its caption with Save and Cancel, docked into the workspace. Save is enabled
// only while the editor says its content is complete and something was changed; Ctrl+S on an unchanged editor
// closes it.
class TEditFrameForm : public QWidget {
    Q_OBJECT
public:
    // Takes the editor and loads it.
    TEditFrameForm(TEntityView* view, std::unique_ptr<TEntityEditForm> editor);
    ~TEditFrameForm() override;

    // Whether the content may be saved; a disabled Save says why in its tool tip and the status line.
    void SetSaveEnabled(bool enabled, const QString& reason = {});
    // Saves through the editor; a database failure is shown and the frame stays open. A save refused as a duplicate
    // offers to open the row that already has the name or plate.
    // True when the editor's content was saved and the frame closed.
    bool SaveBtnClick();
    // The same, with then run after the save and before the frame closes (a card printed from the saved entry).
    bool SaveThen(const std::function<void()>& then);
    void CancelBtnClick();
    // Esc: closes, asking first when something was changed.
    void CancelAsked();
    // A save refused because another station changed or deleted the row: says so, shows what is stored now and
    // keeps what was typed, which RestoreTyped gives back.
    void ShowConflict(const TConflictError& conflict);
    void RestoreTyped();

    TEntityView* View;
    TEntity* Entity; // the view's
    std::unique_ptr<TEntityEditForm> Editor;
    class QTabWidget* Tabs = nullptr; // "Запись", "История" and "Снимки", for an editor with a history
    QWidget* Panel = nullptr;
    QLabel* CaptionLbl = nullptr;
    QToolButton* SaveBtn = nullptr;
    QToolButton* CancelBtn = nullptr;
    QLabel* StatusLbl = nullptr; // why Save is disabled, or what a refused save said
    QPushButton* RestoreBtn = nullptr; // after a conflict: what was typed here, back in the editor
    std::unique_ptr<TEntity> Typed; // what was typed, while the editor shows the other station's values

protected:
    void closeEvent(QCloseEvent* event) override;
    // Enter in a single-line box moves on to the next field, as Tab does; a change by the operator marks the editor.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CloseFrame();
    // Save is enabled when the content is complete and changed.
    void ShowSaveState();
    bool Complete = true;
    QString MissingReason;
    // Watches the editor's boxes and buttons for the operator's changes and for Enter.
    void WatchEditor();
};
