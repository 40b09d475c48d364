#pragma once

#include <QWidget>
#include <memory>

class QLabel;
class QToolButton;
class TEntityEditForm;
class TVisualEntity;

// The frame every editor is shown in: its caption with Save and Cancel, docked into the workspace. Save is enabled
// only while the editor says its content is complete.
class TEditFrameForm : public QWidget {
    Q_OBJECT
public:
    // Takes the editor and loads it.
    TEditFrameForm(TVisualEntity* entity, std::unique_ptr<TEntityEditForm> editor);
    ~TEditFrameForm() override;

    // A disabled Save says why in its tool tip and the status line.
    void SetSaveEnabled(bool enabled, const QString& reason = {});
    // Saves through the editor; a database failure is shown and the frame stays open. A save refused as a duplicate
    // offers to open the row that already has the name or plate.
    void SaveBtnClick();
    void CancelBtnClick();

    TVisualEntity* Entity;
    std::unique_ptr<TEntityEditForm> Editor;
    QWidget* Panel = nullptr;
    QLabel* CaptionLbl = nullptr;
    QToolButton* SaveBtn = nullptr;
    QToolButton* CancelBtn = nullptr;
    QLabel* StatusLbl = nullptr; // why Save is disabled, or what a refused save said

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CloseFrame();
};
