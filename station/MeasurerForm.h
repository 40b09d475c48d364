#pragma once

#include "CameraShots.h"
#include "ScalesLink.h"
#include "WeighingSession.h"

#include <QDockWidget>
#include <QTimer>
#include <array>
#include <memory>

class IniFile;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class TAxleStrip;
class TIndicatorView;
class TStationKeys;

// The weighing station's window: shows the weight of its scales link, lets the operator fix axles, bogies or the
// whole vehicle into the session's measurement, and save it. Dockable: it floats out of the main window and
// docks back by dragging.
class TMeasurerForm : public QDockWidget {
    Q_OBJECT
public:
    struct TMode {
        bool Supported = false;
        bool Shown = false;
        bool Static = false;
        QWidget* Sheet = nullptr;
        QString Description;
    };

    // config: config.ini of the program (the [zuna], [config] and [station] keys; the mode picked is written back).
    // mainMenu: where the "Весы" menu goes. programFolder: where a relative [zuna] server name is looked for (the
    // folder of this program when empty).
    TMeasurerForm(IniFile& config, QMenuBar* mainMenu, const QString& programFolder = QString(), QWidget* parent = nullptr);
    ~TMeasurerForm() override;

    // The link to the scales server, as this window asks for it: the window's handle goes with each request.
    bool ConnectServer(); // says why in a message box when there is no usable server
    void RequestConnect();
    void RequestDisconnect();
    // The station window's handle: a new number each time the window is re-parented.
    qint64 WindowHandle() const { return Handle; }
    void Reparented();
    void AnnounceHandle();

    // Weighing.
    // Which modes the scales allow, from the server's answers (none without a link).
    void SetSupportedModes();
    void RefreshModes();
    void UpdateFixButtons();
    void SaveMeasurement();
    void ResetMeasurement();
    // "записать" as the operator asks for it: a measurement the lost scales link cut short is saved only after a
    // question naming what was fixed. True when it was saved.
    bool SaveBtnClick();
    // Esc: a reset that asks first when fixed weighings would be lost.
    void ResetAsked();
    // The operator picked a mode: it is the one shown at the next start.
    void RememberMode();
    void ResetHover();

    // The link, its weight and its settling; the measurement in progress and its rules. Declared before the
    // controls that draw them.
    TScalesLink Scales;
    TWeighingSession Session;
    // The site's cameras: a snapshot from each at every fixation, stored with the measurement.
    std::unique_ptr<TCameraShots> Cameras;

    // Controls.
    TIndicatorView* Indicator;
    QTabWidget* FixPageControl;
    QWidget *FixAxleTabSheet, *FixVehicleTabSheet, *FixAxlesTabSheet, *FixBogieTabSheet, *AutoFixTabSheet, *InfoTabSheet;
    QToolButton *FixAxleBtn, *FixVehicleBtn;
    std::array<QToolButton*, 9> AxleButtons;
    std::array<QToolButton*, 3> BogieButtons;
    std::array<QWidget*, 3> BogieBars;
    QWidget *ScalesShape, *BogieShape;
    QLabel* InfoLbl;
    QLabel* LinkPlainLbl; // under the status text, in plain words: "весы не на связи"
    QLabel* FixDescLbl;
    QLabel* CameraLbl; // the cameras failing now, hidden while all answer
    TAxleStrip* Strip;
    QPushButton *ResetBtn, *SaveBtn;
    QTimer FixTimer;
    QMenu* ScalesMI;
    QAction *ConnectMI, *DisconnectMI, *ScalesOptionsMI;

    // Open the journal entry's editor after "записать".
    bool EditAfterSave = true;

    // Weighing fields.
    qint8 CurrentMode = 0;
    std::array<TMode, 5> Modes;
    bool FixEnabled = true;
    std::array<QLabel*, 9> AxleCaptions{}; // on each axle-group button: the weight a press would store
    QColor HighlightColor{0, 0, 255}, NormalColor{0, 0, 0};

    // Handlers.
    void FixPageControlChange(int index);
    void FixAxleBtnClick();
    void FixVehicleBtnClick();
    void AxleGroupBtnClick(int button);
    void BogieBtnClick(int button);
    void FixTimerTimer();
    void FixPageControlResize();
    void AxleGroupBtnMouseMove(int button);
    void BogieBtnMouseMove(int button);
    void AnyFixBtnMouseMove(QToolButton* button);

signals:
    // A measurement was saved with this id; its journal entry may be completed now.
    void MeasurementSaved(int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    QWidget* CreateModePages();
    void CreateMenu(QMenuBar* mainMenu);
    void FormCreate();
    void FormDestroy();
    // Builds, saves and adds the weighing of one fixation; then the tail every fixation shares.
    bool AddFixedWeighing(int type, int weight, int num, int axleCount);
    void FixationDone();
    void SetGlyphColor(QToolButton* button, const QColor& color);
    void ReadStationSettings();
    void ReadLimits();
    void StartCameras();

    IniFile& Config;
    qint64 Handle = 1;
    qint64 NextHandle = 2;
    std::unique_ptr<TStationKeys> Keys;
};
