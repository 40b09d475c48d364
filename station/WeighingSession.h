#pragma once

#include "AxleLimits.h"
#include "Compliance.h"
#include "Measurement.h"
#include "Photos.h"

#include <QString>
#include <QHash>
#include <array>
#include <memory>
#include <vector>

// Weighing modes, the indexes of their pages.
enum TWeighingMode : qint8 { MODE_AXLE = 0, MODE_VEHICLE = 1, MODE_AXLES = 2, MODE_BOGIE = 3, MODE_AUTO = 4 };

// The measurement in progress and the rules of fixing, saving and resetting it, apart from any window: the station's
// form shows it and asks the operator; the tests of the rules talk to it alone.
class TWeighingSession {
public:
    TWeighingSession();
    ~TWeighingSession();

    // Stores a fixed weighing (its type, weight, place num and, for a bogie, axleCount) and adds it to the
    // measurement; false when the measurement refuses it (it stays stored, dropped here). A failure raises and
    // changes nothing.
    bool AddWeighing(int type, int weight, int num, int axleCount);
    // The weight a press of axle-group button (0–8) gives the new axle with scalesWeight kg on the platform; what
    // the press means is in AxleGroups.h.
    int AxleGroupWeight(int button, int scalesWeight) const;
    // What may be fixed next, as far as the measurement goes (the scales' weight is the link's to judge): a whole
    // vehicle only into an empty measurement; an axle while fewer than nine are fixed; axle-group button (0–8) only
    // up to the next axle's place, never before the button pressed last, and only while the weight on the scales is
    // more than the axles still on them weigh; bogie button b (0–2, axles of the bogie less one) while the axles fit.
    bool MayFixVehicle() const;
    bool MayFixAxle() const;
    bool MayPressAxleGroup(int button, int scalesWeight) const;
    bool MayFixBogie(int button) const;
    // Whether the measurement may be saved: a vehicle weighed whole, or at least two axles or two bogies.
    bool MaySave() const;
    // The new axle got weight by a press of button: the axles still on the scales weigh that much more.
    void AxleGroupFixed(int button, int weight);
    // A fixation in mode is done: the measurement is of that mode now, and judged against the limits.
    void Fixed(qint8 mode);
    // The link went down: what was fixed so far may be half a vehicle.
    void LinkLost();
    // The question a save must ask first: the link went down while axles or bogies were being fixed. Empty when
    // none is needed (a vehicle weighed whole is complete with its one fixation).
    QString InterruptionQuestion() const;
    // Saves the measurement stamped now, says the journal changed, and starts anew; its id. A failure raises and
    // keeps the measurement.
    int Save();
    // Drops what was fixed and starts anew.
    void Reset();
    // The verdict on the measurement against Limits, anew.
    void Judge();
    // A camera's photo of weighing photo.WeighId arrived: kept for the measurement under way, stored at once with a
    // measurement saved meanwhile, dropped when its measurement was reset. A failure to store raises.
    void PhotoTaken(TPhoto photo);
    // What was fixed, in words: "зафиксированы оси 1–2", "зафиксирован полный вес", "ничего не зафиксировано".
    QString FixedText() const;

    std::unique_ptr<TVYKMeasurementImpl> Measurement;
    qint8 MeasuringMode = -1;   // the mode of the measurement under way; -1 before its first fixation
    bool InterruptedByLink = false;
    int AxlesAtLinkLoss = 0;    // how many axles were fixed when the link went down
    TAxleLimits Limits;
    TCompliance Verdict;
    int LastAxleButton = 0;     // a later press may not take a button before it
    std::array<int, 9> OnScales{}; // what the fixed axles from axle b + 1 on weigh, by button b
    int LastWeighingId = 0;        // the weighing of the last fixation: its photos are taken under this id
    std::vector<TPhoto> Photos;    // of the measurement under way, stored by Save in its transaction

private:
    QHash<int, int> SavedWeighings; // weighing id → measurement id of the last saves, for photos that come late
};
