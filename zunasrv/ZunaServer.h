#pragma once

#include "VehicleSimulator.h"
#include "ZunaProtocol.h"

#include <QHash>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QLocalSocket;

// What the stand-in server tells the stations about its scales.
struct TServerSettings {
    bool Static = true;    // static weighing available
    bool Auto = false;     // automatic weighing available
    bool Platform = true;  // a platform carrying several axles, else single-axle scales
    qint64 Version = Zuna::kProtocolVersion;
    int ConnectDelayMs = 500; // from "connecting" to "connected"
    int AlertWeight = 40000;  // kg above which the weight is an alert
    int TakeOverDelayMs = 0;  // between finding no live server and listening: widens the window two starts race in
};

// The scales server's side of the ZUNA protocol over the local socket: answers queries and weight requests,
// keeps the registered stations, and tells them the scales' link state.
class TZunaServer : public QObject {
    Q_OBJECT
public:
    explicit TZunaServer(QObject* parent = nullptr);
    ~TZunaServer() override;

    // Listens on the socket (owner-only access); false with the reason in ErrorText().
    bool Listen();
    QString ErrorText() const { return Error; }

    TServerSettings Settings;
    int Weight() const { return CurrentWeight; }
    void SetWeight(int kilograms);
    int ScalesState() const { return State; } // 0 disconnected, 1 connected, 2 connecting
    int Mode() const { return WeighingMode; } // last WM_ZUNA_MODE: 0 static, 1 automatic
    int StationCount() const { return int(Stations.size()); }

    // A vehicle rolls over the scales and its weight becomes the scales' weight; without arguments the one of
    // RolledVehicle and RolledScales (set from the command line).
    void RollVehicle(const TVehicleSimulator::Vehicle& vehicle, const TVehicleSimulator::Scales& scales);
    void RollVehicle() { RollVehicle(RolledVehicle, RolledScales); }
    void StopVehicle() { Simulator.Stop(); }
    bool VehicleRolling() const { return Simulator.Running(); }
    // What the cameras see: the axles of the rolling vehicle on the platform (a weight put on by hand has none),
    // its axles in all, and its number plate.
    int AxlesOnScales() const { return Simulator.AxlesOnScales(); }
    int AxleCount() const { return Simulator.AxleCount(); }
    QString Plate() const { return VehiclePlate; }
    void SetPlate(const QString& plate);
    TVehicleSimulator::Vehicle RolledVehicle{{6000, 7000, 7500, 8000, 8000}, {3.6, 1.3, 5.9, 1.3}};
    TVehicleSimulator::Scales RolledScales;

    void ConnectScales();
    void DisconnectScales();
    void SendState(int state);

    // A connection whose answers pile up unread beyond this is closed: a client that never reads cannot make the
    // server hold its answers without end.
    static constexpr qint64 kMaxUnsentBytes = 64 * 1024;
    // Nor can one that sends without end while the server plays a hung one.
    static constexpr qint64 kMaxUnreadBytes = 1024 * 1024;

signals:
    void OptionsRequested();
    void Changed(); // weight, axles on the scales, plate, state, mode or stations changed

private:
    bool ListenLocked(const QString& path);
    void Accept();
    void Read(QLocalSocket* socket);
    void Resume();
    void Handle(QLocalSocket* socket, const Zuna::Frame& frame);
    // The result of a send that asks something (a query, the weight, the station count).
    bool IsQuestion(quint32 message) const;
    qint64 Answer(const Zuna::Frame& frame) const;
    // Does what a message asks; false for a message the server does not know.
    bool Perform(QLocalSocket* socket, const Zuna::Frame& frame);
    void Write(QLocalSocket* socket, const Zuna::Frame& frame);
    void Forget(QLocalSocket* socket);
    void Drop(QLocalSocket* socket);

    QLocalServer Server;
    QString Error;
    QHash<QLocalSocket*, QByteArray> Buffers;
    // A station is its connection and its window handle: each station program counts its handles from 1, so a
    // handle alone names no station once a second one connects.
    using TStation = std::pair<QPointer<QLocalSocket>, qint64>;
    QList<TStation> Stations;
    TVehicleSimulator Simulator;
    QTimer ConnectTimer;
    QTimer ResumeTimer;
    qint64 SilentUntil = 0; // monotonic ms until which nothing is read, as by a server that hangs
    int CurrentWeight = 0;
    int State = 0;
    int WeighingMode = 0;
    QString VehiclePlate;
};
