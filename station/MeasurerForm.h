#pragma once

#include "Compliance.h"
#include "Measurement.h"
#include "WeightStability.h"
#include "WeighingSession.h"
#include "ZunaLink.h"

#include <QDockWidget>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

class IniFile;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class TPaintBox;
class TStationKeys;

// Link state flags.
enum : quint8 { LINK_SERVER = 1, LINK_SCALES = 2, LINK_CONNECTING = 4, LINK_LOST = 8 };


// The weighing station: finds or starts the scales server, polls the weight, lets the operator fix axles,
// bogies or the whole vehicle into a measurement, and saves it. Dockable: it floats out of the main window and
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

    // The link (station side of the ZUNA protocol).
    bool ConnectServer();
    void RequestConnect();
    void RequestDisconnect();
    void ShowServerOptions();
    void AnnounceHandle();
    // Asks for the weight and the alert without waiting; WeightPolled takes the answers when they come.
    void PollWeight();
    void WeightPolled(bool alert, int weight);
    // The station window's handle: a new number each time the window is re-parented.
    qint64 WindowHandle() const { return Handle; }
    void Reparented();
    // A state notification of the server; the server closed its end or died.
    void OnServerMessage(quint32 message, qint64 wParam, qint64 lParam);
    void OnConnectionLost();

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
    // The weight a fixation stores now, rounded to the scale's division: the stable mean, or the last sample where
    // any weight may be fixed.
    int FixWeight() const;
    // The figure the indicator shows: the weight a fixation would store once it is settled, the polled weight to
    // the division while it moves; so the indicator, the strip, the journal and the card show one figure.
    int ShownWeight() const;
    // Why a fixation is refused while the weight is on the scales and not settled; empty when nothing stops it.
    QString RefusalText() const;
    QString StatusText() const;
    // The operator picked a mode: it is the one shown at the next start.
    void RememberMode();

    // Drawing.
    static int FitFontSize(QPainter& painter, int left, int top, int right, int bottom, const QString& text);
    // What the indicator shows; it is repainted only when this changes.
    struct TIndicatorLook {
        QString Figure;
        QRgb Text = 0, Background = 0;
        int Mark = 0; // 0 none, 1 stable, 2 moving
        bool Overload = false; // the measurement in progress exceeds a permitted load
        QString Reason;        // why the weight cannot be fixed now, under the figure
        bool operator==(const TIndicatorLook&) const = default;
    };
    TIndicatorLook IndicatorLook() const;
    static QString StabilityMarkText(int mark);
    void PaintIndicator(QImage& image) const;
    void PaintBuffer(QImage& image) const;
    static QString IndicatorText(int weight, bool scales);
    // Black to red as the axle grows heavy; with a limit for the axle the same ramp ends at that limit, so a legal
    // axle is never drawn as red as one at its limit.
    QColor AxleColor(int weight, int limit = 0) const;
    int AxleLimit(int index) const;
    static QString AxleLabel(int kilograms); // "5,5": tonnes to one decimal, as narrow as a strip cell allows
 // kg the limits file permits axle index (0-based); 0 when it says nothing
    // The overloaded check an axle of the strip belongs to, null when none; first: the excess is said under it.
    const TLoadCheck* OverloadOfAxle(int index, bool& first) const;
    static QString ExcessText(qint64 kilograms, bool unit = true); // "+1,2 т", rounded up
    void ResetHover();

    // Controls.
    TPaintBox* IndicatorPaintBox;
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
    TPaintBox* BufferPaintBox;
    QPushButton *ResetBtn, *SaveBtn;
    QTimer StaticTimer, FixTimer;
    QMenu* ScalesMI;
    QAction *ConnectMI, *DisconnectMI, *ScalesOptionsMI;

    // Link fields.
    TZunaLink Link;
    quint8 LinkState = 0;
    qint8 ModeRequest = -1;
    bool CanStatic = false, CanAuto = false, IsPlatform = false;
    int CurrentWeight = 0;
    bool WeightAlert = false;
    // A poll has waited longer than a send may: the weight shown is not the weight on the scales any more.
    bool ServerNotAnswering = false;
    qint64 LastHandle = 0;

    // Stability of the weight and what the operator may fix ([station] of config.ini).
    TWeightStability Stability;
    bool FixStableOnly = true;
    // The scale's division in kg ([station] division_kg): what the indicator shows and a fixation stores is a
    // multiple of it. A multiple of 10, for the indicator shows tonnes to two decimals.
    int DivisionKg = 10;
    QElapsedTimer PollClock;
    // The time of a polled weight in monotonic milliseconds (tests give a clock of their own).
    std::function<qint64()> Clock = [this] { return PollClock.elapsed(); };
    TIndicatorLook ShownLook; // what the indicator showed at its latest paint
    // Open the journal entry's editor after "записать".
    bool EditAfterSave = true;
    // The measurement in progress and its rules; its limits are config/limits.ini, its verdict judged after each
    // fixation with the trailer not yet known: shown, never enforced.
    TWeighingSession Session;

    // Weighing fields.
    qint8 CurrentMode = 0;
    std::array<TMode, 5> Modes;
    bool FixEnabled = true;
    std::array<QLabel*, 9> AxleCaptions{}; // on each axle-group button: the weight a press would store
    QColor HighlightColor{0, 0, 255}, NormalColor{0, 0, 0};
    int GradientBegin = 6000, GradientEnd = 10000;
    QImage AxlePicture;

    // Handlers.
    void FixPageControlChange(int index);
    void FixAxleBtnClick();
    void FixVehicleBtnClick();
    void AxleGroupBtnClick(int button);
    void BogieBtnClick(int button);
    void FixTimerTimer();
    void StaticTimerTimer();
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
    // Starts the server named in config.ini; false with the reason when it does not come up.
    bool StartServer(QString* reason);
    // Asks the server for the weighing kind of this mode and polls or stops polling accordingly.
    void RequestKind(const TMode& mode);
    void ZeroWeight();
    // The weight shown is the server's present answer, so it may be fixed.
    bool WeightIsLive() const;
    // Builds, saves and adds the weighing of one fixation; then the tail every fixation shares.
    bool AddFixedWeighing(int type, int weight, int num, int axleCount);
    void FixationDone(bool saveEnabled);
    void SetGlyphColor(QToolButton* button, const QColor& color);
    void ReadStationSettings();
    void ReadLimits();
    // A new weight or link state: repaints the indicator when what it shows changed.
    void ShowWeight();

    IniFile& Config;
    const QString ProgramFolder; // with a trailing slash
    qint64 Handle = 1;
    qint64 NextHandle = 2;
    std::unique_ptr<TStationKeys> Keys;
};
