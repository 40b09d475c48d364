#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

// A vehicle rolling over the scales at walking pace. It stops for a while each time another axle has come onto
// the scales, so that the operator can fix the weight, and rolls on until the last axle has left. Each axle that
// comes on sets the platform swinging: a damped oscillation that dies out within SwingSeconds.
class TVehicleSimulator : public QObject {
    Q_OBJECT
public:
    struct Vehicle {
        QList<int> AxleWeights;     // kg, from the front
        QList<double> AxleSpacings; // m, between neighbouring axles (one less than the axles)
    };
    struct Scales {
        double Length = 18.0;   // m; single-axle scales are about 0.8 m long
        double Speed = 1.2;     // m/s, walking pace
        double StopSeconds = 6; // standing time after each axle came on
        int SwingKg = 0;        // the swing's first amplitude; 0 for none
        double SwingSeconds = 1.5; // until the swing has died out
    };

    explicit TVehicleSimulator(QObject* parent = nullptr);

    void Start(const Vehicle& vehicle, const Scales& scales);
    void Stop();
    bool Running() const { return Timer.isActive(); }
    // Axles that have come onto the scales and not yet left them; the vehicle's axles while it rolls, else 0.
    int AxlesOnScales() const { return OnScales; }
    int AxleCount() const { return Running() ? int(Current.AxleWeights.size()) : 0; }

    // The weight on the scales when the front axle has travelled position metres past the scales' entry.
    static int WeightAt(const Vehicle& vehicle, double scalesLength, double position);
    // The numbers of a text separated by blanks (axle loads; spacings, with a point or a comma); others are skipped.
    static QList<int> Integers(const QString& text);
    static QList<double> Reals(const QString& text);
    // What the swing adds seconds after an axle came on: an oscillation of 0.6 s whose amplitude falls to 2 % at
    // settleSeconds, and nothing from then on.
    static int SwingAt(int amplitudeKg, double settleSeconds, double seconds);

signals:
    void WeightChanged(int kilograms);
    void AxlesOnChanged(int axles);
    void Finished();

private:
    void Tick();
    void SetAxlesOnScales(int axles);

    static constexpr int kTickMs = 100;
    Vehicle Current;
    Scales Platform;
    QList<double> Offsets; // each axle's distance behind the front axle
    double Position = 0;
    int AxlesOn = 0; // axles that have come on, including those that have left again
    int OnScales = 0;
    double StandingLeft = 0;
    double SinceAxleOn = 1e9; // seconds since the last axle came on
    QTimer Timer;
};
