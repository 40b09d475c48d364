#pragma once

#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

// Where the weighings of a measurement stand: each in its place (the vehicle's total, a bogie, an axle), fixed in
// the hour before its measurement was saved.

// A weighing whose time stamp says it was fixed for another measurement than the one it names.
struct TMisplacedWeighing {
    QVariant Id, Named, Claimant; // the weighing, the measurement it names, the one its time stamp belongs to
    QString Stamp, ClaimantStamp;
    QVariant Type, Num;
};

// The weighings that were moved to another measurement: a station fixes a measurement's weighings in the hour before
// it saves it, and the weighing's time stamp lies outside that hour of the measurement it names and inside that
// of exactly one other; and that one lacks every weighing, or the weighing's place (see WeighingsInPlace) is
// taken twice where it is. A time stamp that is not a date and time says nothing.
QList<TMisplacedWeighing> MisplacedWeighings(const QSqlDatabase& db);

// How many weighings (rows of one id counted once) of measurement take the place of a weighing of type and num: a
// vehicle weighing has one place, a bogie or an axle the place of its number.
int WeighingsInPlace(const QSqlDatabase& db, const QVariant& measurement, const QVariant& type, const QVariant& num);

// A station stores each weighing as it is fixed and names its measurement only when the operator saves it; a
// measurement reset ("сброс"), or never saved because the station stopped, leaves its weighings naming none (msr_id
// NULL, or 0 as a reference to nothing reads everywhere else). The old program left them so on every reset, and
// its tables come in so: they are discarded weighings, kept as a record of what was on the scales, not faults. The
// condition, for the weighs table as alias, that a weighing names a measurement.
QString NamesAMeasurement(const QString& alias);

// A line for the discarded weighings, naming how many and the first of them; empty when there are none.
QString DiscardedWeighings(const QSqlDatabase& db);

// One line per place of a measurement (its vehicle weighing, a bogie, an axle) taken by more than one weighing:
// the stations keep the first and cannot show the others.
QStringList DoubledPlaces(const QSqlDatabase& db);
