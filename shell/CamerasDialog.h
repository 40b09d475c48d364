#pragma once

#include "CameraSettings.h"

#include <QDialog>
#include <array>
#include <memory>
#include <vector>

class IniFile;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TCameraShots;
struct TSnapshot;

// "Оформление" → "Камеры...": the site's four cameras ([camera1]…[camera4] of config.ini). "Проверить" asks every
// camera that is on for a snapshot with the values as typed, and says for each what came back or why nothing did.
// The station reads its cameras when the program starts: a change takes effect at the next start.
class TCamerasDialog : public QDialog {
    Q_OBJECT
public:
    TCamerasDialog(IniFile& config, QWidget* parent = nullptr);
    ~TCamerasDialog() override;

    // The cameras as typed, numbered 1…4, those without an address too.
    std::vector<TCameraSettings> Entered() const;
    // Asks the cameras that are on, anew; earlier answers still under way are dropped.
    void CheckClick();
    // Writes the cameras; false (said to the operator, the dialog stays open) when a camera that is on has settings
    // that cannot work, or config.ini cannot be written.
    bool SaveSettings();

    // One camera's controls.
    struct TCameraControls {
        QGroupBox* Box = nullptr;
        QCheckBox* EnabledBox = nullptr;
        QLineEdit* NameEdit = nullptr;
        QLineEdit* UrlEdit = nullptr;
        QLineEdit* UserEdit = nullptr;
        QLineEdit* PasswordEdit = nullptr;
        QLineEdit* PasswordFileEdit = nullptr;
        QSpinBox* TimeoutBox = nullptr;
        QLineEdit* FingerprintEdit = nullptr;
        QLabel* AnswerLbl = nullptr; // what "Проверить" got from it
    };
    std::array<TCameraControls, TCameraSettings::kMaxCameras> Controls;
    QPushButton* CheckBtn = nullptr;
    QLabel* NoteLbl = nullptr;

private:
    void ShowAnswer(const TSnapshot& snapshot);
    void SayAnswer(int number, const QString& text, bool good);

    IniFile& Config;
    std::vector<TCameraSettings> Stored; // as config.ini had them: what the dialog does not show is written back as read
    std::unique_ptr<TCameraShots> Shots;  // the check under way
};

