#pragma once

#include "WeightStability.h"
#include "ZunaLink.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class IniFile;

// Link state flags.
enum : quint8 { LINK_SERVER = 1, LINK_SCALES = 2, LINK_CONNECTING = 4, LINK_LOST = 8 };

// The station's side of the scales server: finds or starts the server, follows the state of its link to the scales,
// learns what the scales can do, polls the weight and judges whether it has settled. No window: it says what changed
// by its signals, and the station's form draws and asks.
class TScalesLink : public QObject {
    Q_OBJECT
public:
    // serverPath: the server program started when none answers; runParameters: its command line.
    TScalesLink(QString serverPath, QString runParameters);
    ~TScalesLink() override;

    // The [station] keys of config.ini about the weight: stability, fixing only a settled weight, the division.
    void ReadSettings(IniFile& config);

    // Finds or starts the server, checks its protocol version and asks its capabilities; registers handle with it.
    // False with the reason when there is no usable server (the capabilities are asked all the same).
    bool Open(qint64 handle, QString* reason);
    void RequestConnect(qint64 handle);
    void RequestDisconnect(qint64 handle);
    void Unregister(qint64 handle);
    void ShowServerOptions();
    // Tells the server the window's handle changed from the last one announced.
    void AnnounceHandle(qint64 handle);
    // Asks the server for the weighing kind (static or automatic) and polls or stops polling accordingly.
    void RequestKind(qint64 handle, bool isStatic);

    // Asks for the weight and the alert without waiting; WeightPolled takes the answers when they come.
    void PollWeight();
    void WeightPolled(bool alert, int weight);
    // A state notification of the server; the server closed its end or died.
    void OnServerMessage(quint32 message, qint64 wParam, qint64 lParam);
    void OnConnectionLost();
    // Forgets the weight: no link, or a weighing kind that is not polled.
    void ZeroWeight();

    // The weight shown is the server's present answer, so it may be fixed.
    bool WeightIsLive() const;
    // The weight a fixation stores now, rounded to the scale's division: the stable mean, or the last sample where
    // any weight may be fixed.
    int FixWeight() const;
    // The figure the indicator shows: the weight a fixation would store once it is settled, the polled weight to
    // the division while it moves; so the indicator, the strip, the journal and the card show one figure.
    int ShownWeight() const;
    // The weight may be fixed as far as its settling goes.
    bool Settled() const { return !FixStableOnly || Stability.Stable(); }
    // Why a fixation is refused while the weight is on the scales and not settled; empty when nothing stops it.
    QString RefusalText() const;
    // The link state in words, for the status page when the scales are not linked.
    QString StatusText() const;

    TZunaLink Link;
    quint8 LinkState = 0;
    qint8 ModeRequest = -1;
    bool CanStatic = false, CanAuto = false, IsPlatform = false;
    int CurrentWeight = 0;
    bool WeightAlert = false;
    // A poll has waited longer than a send may: the weight shown is not the weight on the scales any more.
    bool ServerNotAnswering = false;
    qint64 LastHandle = 0;
    QTimer PollTimer;

    // Stability of the weight and what the operator may fix.
    TWeightStability Stability;
    bool FixStableOnly = true;
    // The scale's division in kg ([station] division_kg): what the indicator shows and a fixation stores is a
    // multiple of it. A multiple of 10, for the indicator shows tonnes to two decimals.
    int DivisionKg = 10;
    // The time of a polled weight in monotonic milliseconds (tests give a clock of their own).
    std::function<qint64()> Clock;

signals:
    // The link state or the capabilities changed: the modes offered change with them.
    void StateChanged();
    // The weight, its alert, its settling or its liveness changed: what may be fixed changes with it.
    void WeightChanged();

private:
    bool StartServer(QString* reason);
    void PollTimerTimer();

    const QString ServerPath, RunParameters;
    QElapsedTimer PollClock;
};
