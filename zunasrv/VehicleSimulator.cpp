/*
 * Simulates a vehicle driving over the scales, one timer tick at a time. Positions are in metres
 * from where the first axle meets the scales. Each axle's offset behind the first is the sum of
 * the spacings before it, 1.3 m where one is missing, and an axle weighs while it lies between 0
 * and the scales' length. Start resets the run and starts the timer. Each Tick either counts down
 * a stop or moves the vehicle, which stands for StopSeconds whenever one more axle reaches the
 * stop point. The weight is sent with a decaying swing added, and a run ends with weight 0 and
 * Finished, or through Stop with weight 0 but no Finished.
 */
#include "VehicleSimulator.h"

#include <cmath>
#include <numbers>

TVehicleSimulator::TVehicleSimulator(QObject* parent) : QObject(parent) {
    Timer.setInterval(kTickMs);
    connect(&Timer, &QTimer::timeout, this, &TVehicleSimulator::Tick);
}

// Axles {6000, 8000} with spacing {3.0} on 6 m scales: at position 4 the axles are at 4 and 1,
// giving 14000. At 7 only the second axle, at 4, is on, giving 8000.
int TVehicleSimulator::WeightAt(const Vehicle& vehicle, double scalesLength, double position) {
    int weight = 0;
    double offset = 0;
    for (qsizetype i = 0; i < vehicle.AxleWeights.size(); ++i) {
        if (i > 0)
            offset += vehicle.AxleSpacings.value(i - 1, 1.3);
        const double axle = position - offset;
        if (axle >= 0 && axle <= scalesLength)
            weight += vehicle.AxleWeights[i];
    }
    return weight;
}

QList<int> TVehicleSimulator::Integers(const QString& text) {
    QList<int> values;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (bool ok; part.toInt(&ok), ok)
            values.append(part.toInt());
    return values;
}

QList<double> TVehicleSimulator::Reals(const QString& text) {
    QList<double> values;
    for (QString part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (bool ok; part.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok), ok)
            values.append(part.toDouble());
    return values;
}

int TVehicleSimulator::SwingAt(int amplitudeKg, double settleSeconds, double seconds) {
    // 0 outside [0, settle). This also covers the 1e9 seconds Start sets before any axle comes on.
    if (amplitudeKg == 0 || seconds < 0 || seconds >= settleSeconds || settleSeconds <= 0)
        return 0;
    constexpr double kPeriod = 0.6;
    // e^-4 ≈ 2 %: what is left of the amplitude when the swing is over
    const double amplitude = amplitudeKg * std::exp(-4 * seconds / settleSeconds);
    // Amplitude 500 kg, settle 2 s, at 0.3 s: 500·e^-0.6 ≈ 274, and the cosine is cos π = -1,
    // giving -274 kg.
    return int(std::lround(amplitude * std::cos(2 * std::numbers::pi * seconds / kPeriod)));
}

void TVehicleSimulator::Start(const Vehicle& vehicle, const Scales& scales) {
    Current = vehicle;
    Platform = scales;
    Offsets.clear();
    double offset = 0;
    for (qsizetype i = 0; i < vehicle.AxleWeights.size(); ++i) {
        if (i > 0)
            offset += vehicle.AxleSpacings.value(i - 1, 1.3);
        Offsets.append(offset);
    }
    // Starts 0.5 m before the scales, so the first ticks weigh 0.
    Position = -0.5;
    AxlesOn = 0;
    StandingLeft = 0;
    SinceAxleOn = 1e9;
    Timer.start();
    SetAxlesOnScales(0);
    emit WeightChanged(0);
}

void TVehicleSimulator::Stop() {
    Timer.stop();
    SetAxlesOnScales(0);
    emit WeightChanged(0);
}

void TVehicleSimulator::SetAxlesOnScales(int axles) {
    if (OnScales == axles)
        return;
    OnScales = axles;
    emit AxlesOnChanged(axles);
}

void TVehicleSimulator::Tick() {
    constexpr double kTick = kTickMs / 1000.0;
    SinceAxleOn += kTick;
    // While standing, the position does not change: only the swing moves the weight.
    if (StandingLeft > 0) {
        StandingLeft -= kTick;
        // a standing vehicle still swings for a while
        emit WeightChanged(WeightAt(Current, Platform.Length, Position) +
                           SwingAt(Platform.SwingKg, Platform.SwingSeconds, SinceAxleOn));
        return;
    }
    Position += Platform.Speed * kTick;
    // an axle that has just come fully onto the scales (its middle, for short scales) makes the vehicle stand
    const double stopPoint = qMin(0.4, Platform.Length / 2);
    // At most one axle comes on per tick.
    if (AxlesOn < Offsets.size() && Position - Offsets[AxlesOn] >= stopPoint) {
        ++AxlesOn;
        StandingLeft = Platform.StopSeconds;
        SinceAxleOn = 0;
    }
    int onScales = 0;
    // Counts only the axles already stopped for that have not passed the far end. An axle short of
    // the stop point already weighs but is not counted yet.
    for (int i = 0; i < AxlesOn; ++i)
        onScales += Position - Offsets[i] <= Platform.Length ? 1 : 0;
    SetAxlesOnScales(onScales);
    const int weight = WeightAt(Current, Platform.Length, Position);
    // The swing is added only when something weighs, so an empty platform reads exactly 0.
    emit WeightChanged(weight > 0 ? weight + SwingAt(Platform.SwingKg, Platform.SwingSeconds, SinceAxleOn) : 0);
    // The run ends once the last axle is past the far end. A vehicle with no axles ends on its
    // first tick.
    if (Offsets.isEmpty() || Position - Offsets.last() > Platform.Length) {
        Timer.stop();
        SetAxlesOnScales(0);
        emit WeightChanged(0);
        emit Finished();
    }
}
