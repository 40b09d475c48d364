#pragma once

#include "AxleLimits.h"

#include <QList>
#include <array>
#include <utility>
#include <QString>

class TVYKMeasurement;

// Whether the loads of a measurement stay within the permitted ones. Every weighing the station measured is
// checked: single axles (the axle and axle-group modes) as single axles, each bogie as a group of its axle count
// (a bogie of one axle as a single axle), and the vehicle total (measured, or the sum of its axles) by the vehicle's
// axle count and whether it has a trailer. A case the limits do not cover is Unknown, never Ok.
enum class TVerdict { Ok, Over, Unknown };

// Whether the vehicle pulls a trailer: at the station nobody has said yet, and the total is then measured against
// the more lenient of the two limits, so that the station never cries overload where the rules allow the load.
enum class TTrailer { No, Yes, NotKnown };

struct TLoadCheck {
    enum Kind { Axle, Group, Vehicle };
    Kind What = Axle;
    int Position = 0; // the axle's number (1–9), the bogie's (1–6); 0 for the vehicle
    int Axles = 1;    // the axles the weight stands on
    qint64 Weight = 0;
    int Limit = 0;    // 0: none given for this case
    qint64 Excess = 0; // kg above the limit after the tolerance; 0 when within
    double ExcessPercent = 0; // of the limit
    TVerdict Verdict = TVerdict::Unknown;

    // "оси 3", "тележки 2 (2 оси)", "ТС": what is overloaded
    QString Name() const;
    // "Ось 3", "Тележка 2 (2 оси)", "ТС": a row of the loads table
    QString Title() const;
};

struct TCompliance {
    QList<TLoadCheck> Checks;
    TVerdict Verdict = TVerdict::Unknown;
    qint64 LargestExcess = 0;
    double TolerancePercent = 0; // the site's, taken off every measured value before comparing

    // "Перегруз оси 3: +1 200 кг (12 %)", "Нагрузки в пределах допустимых", or what the limits do not cover.
    QString VerdictText() const;
    // The check of axle position (1–9); null when the axle was not weighed as a single axle.
    const TLoadCheck* AxleCheck(int position) const;
};

// The weights a compliance check needs, without the entities around them: what the journal reads for many entries at
// once. A weight of 0 is a place not weighed.
struct TMeasuredLoads {
    int AxleCount = 0;  // of the vehicle; 0 when weighed whole
    int BogieCount = 0;
    std::array<int, 9> Axles{};
    std::array<std::pair<int, int>, 6> Bogies{}; // weight, axles
    int Total = 0;

    static TMeasuredLoads Of(const TVYKMeasurement& measurement);
};

TCompliance CheckCompliance(const TMeasuredLoads& loads, TTrailer trailer, const TAxleLimits& limits, bool inProgress = false);

// inProgress: more axles may still come (the station, mid-vehicle): the total is compared with the most lenient
// limit of this axle count or more, so that a legal vehicle is never called overloaded half-way.
TCompliance CheckCompliance(const TVYKMeasurement& measurement, TTrailer trailer, const TAxleLimits& limits,
                            bool inProgress = false);

// Whether an entry has a trailer: one named; none, where the entry has been completed (or its tractor chosen)
// without one; not known while nothing has been said.
TTrailer TrailerOf(bool said, int trailerId);

// The loads as a table of fixed-width lines for a monospaced memo of the card: each axle, bogie and the vehicle
// with its load, its limit and its excess ("—" where there is none).
QString LoadTable(const TCompliance& compliance);
