#include "WeighingPlaces.h"

#include "Sql.h"
#include "TimeStamps.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QSqlRecord>
#include <algorithm>
#include <optional>

namespace {

// A station fixes a measurement's weighings before it saves it, the last one seconds before, the first minutes
// before when axles roll on one by one. An hour leaves room for a measurement broken off and taken up again; a
// minute after allows for a clock set back meanwhile.
constexpr qint64 kFixingSeconds = 3600;
constexpr qint64 kClockSlackSeconds = 60;

// A stored time stamp as seconds on one scale, without a time zone: both sides of a comparison are one station's
// clock. A text that is not a date and time gives nothing.
std::optional<qint64> StampSeconds(const QString& stamp) {
    const QDateTime moment = ParseTimeStamp(stamp);
    if (moment.isNull())
        return std::nullopt;
    return moment.date().toJulianDay() * 86400 + moment.time().msecsSinceStartOfDay() / 1000;
}

// The stored form of a time on that scale.
QString StampText(qint64 seconds) {
    return FormatTimeStamp(QDateTime(QDate::fromJulianDay(seconds / 86400), QTime(0, 0).addSecs(int(seconds % 86400))));
}

bool FixedFor(qint64 weighing, qint64 measurement) {
    return weighing >= measurement - kFixingSeconds && weighing <= measurement + kClockSlackSeconds;
}

} // namespace

QString NamesAMeasurement(const QString& alias) {
    return QStringLiteral("%1.msr_id is not null and %1.msr_id <> 0").arg(alias);
}

QString DiscardedWeighings(const QSqlDatabase& db) {
    // years of resets of an old installation come to thousands: the count and the first few say what they are
    constexpr int kNamed = 20;
    const QString discarded = QStringLiteral("not (%1)").arg(NamesAMeasurement(QStringLiteral("w")));
    const int count =
        Rows(db, QStringLiteral("select count(*) from weighs w where %1").arg(discarded)).value(0).value(0).toInt();
    if (count == 0)
        return {};
    QStringList ids;
    for (const QSqlRecord& row :
         Rows(db, QStringLiteral("select id from weighs w where %1 order by id limit %2").arg(discarded).arg(kNamed)))
        ids.append(SqlValueText(row.value(0)));
    if (count > kNamed)
        ids.append(QStringLiteral("… (%1 more)").arg(count - kNamed));
    return QStringLiteral("vykdb: kept, not a fault: %1 discarded weighing(s), fixed at the scales and reset or never "
                          "saved with a measurement (weighs.msr_id empty): %2")
        .arg(count)
        .arg(ids.join(QStringLiteral(", ")));
}

int WeighingsInPlace(const QSqlDatabase& db, const QVariant& measurement, const QVariant& type, const QVariant& num) {
    return Rows(db,
                QStringLiteral("select count(distinct id) from weighs where msr_id = ? and type = ? and "
                               "(type = 1 or num = ?)"),
                {measurement, type, num})
        .value(0)
        .value(0)
        .toInt();
}

QList<TMisplacedWeighing> MisplacedWeighings(const QSqlDatabase& db) {
    // most weighings are fixed in the hour (by the clock's face) of their measurement's time stamp and before it:
    // they are accounted for without a look, and the few others are looked at here
    QList<TMisplacedWeighing> strays;
    QSet<QString> seen; // a weighing stored twice is said once
    QSqlQuery rows = Exec(db, QStringLiteral("select w.id, w.msr_id, w.time_stamp, w.type, w.num, m.time_stamp from "
                                             "weighs w, measure m where m.id = w.msr_id and not (substr(w.time_stamp, "
                                             "1, 13) = substr(m.time_stamp, 1, 13) and w.time_stamp <= m.time_stamp)"));
    while (rows.next()) {
        const std::optional<qint64> weighing = StampSeconds(rows.value(2).toString()),
                                    own = StampSeconds(rows.value(5).toString());
        const QString key = SqlValueText(rows.value(0)) + QLatin1Char(' ') + SqlValueText(rows.value(1));
        if (weighing && own && !FixedFor(*weighing, *own) && !seen.contains(key)) {
            seen.insert(key);
            strays.append(
                {rows.value(0), rows.value(1), {}, rows.value(2).toString(), {}, rows.value(3), rows.value(4)});
        }
    }
    QList<TMisplacedWeighing> misplaced;
    for (TMisplacedWeighing& stray : strays) {
        const std::optional<qint64> weighing = StampSeconds(stray.Stamp);
        if (!weighing)
            continue;
        // a measurement stored twice under one id accounts for a weighing when either of its rows does
        bool timed = false, accounted = false;
        for (const QSqlRecord& row :
             Rows(db, QStringLiteral("select time_stamp from measure where id = ?"), {stray.Named}))
            if (const std::optional<qint64> own = StampSeconds(row.value(0).toString())) {
                timed = true;
                accounted = accounted || FixedFor(*weighing, *own);
            }
        if (!timed || accounted)
            continue;
        QMap<QString, QSqlRecord> claimants;
        for (const QSqlRecord& row :
             Rows(db, QStringLiteral("select id, time_stamp from measure where time_stamp >= ? and time_stamp <= ?"),
                  {StampText(*weighing - kClockSlackSeconds), StampText(*weighing + kFixingSeconds)})) {
            const std::optional<qint64> measurement = StampSeconds(row.value(1).toString());
            if (measurement && FixedFor(*weighing, *measurement) && SqlValueText(row.value(0)) != SqlValueText(stray.Named))
                claimants.insert(SqlValueText(row.value(0)), row);
        }
        if (claimants.size() != 1)
            continue;
        stray.Claimant = claimants.first().value(0);
        stray.ClaimantStamp = claimants.first().value(1).toString();
        // a measurement broken off and finished hours later looks the same by its times: only a weighing its
        // measurement has a second of, or one that the other measurement lacks every weighing for, was moved
        const bool surplus = WeighingsInPlace(db, stray.Named, stray.Type, stray.Num) > 1;
        const bool bare = Rows(db, QStringLiteral("select count(*) from weighs where msr_id = ?"), {stray.Claimant})
                              .value(0)
                              .value(0)
                              .toInt() == 0;
        if (surplus || bare)
            misplaced.append(stray);
    }
    std::sort(misplaced.begin(), misplaced.end(), [](const TMisplacedWeighing& a, const TMisplacedWeighing& b) {
        return a.Id.toLongLong() < b.Id.toLongLong();
    });
    return misplaced;
}

QStringList DoubledPlaces(const QSqlDatabase& db) {
    // rows of one id are said as such, not as a second weighing; a place without a number is said by the values
    const QString place = QStringLiteral("case when type = 1 then 0 else num end");
    QStringList lines;
    for (const QSqlRecord& row :
         Rows(db,
              QStringLiteral("select msr_id, type, place, n from (select msr_id, type, %1 as place, count(distinct id) "
                             "as n from weighs where type in (1, 2, 3) and (type = 1 or num is not null) group by "
                             "msr_id, type, %1) g where n > 1 and exists (select 1 from measure m where m.id = "
                             "g.msr_id) order by msr_id, type, place")
                  .arg(place))) {
        QStringList weighings;
        for (const QSqlRecord& weighing :
             Rows(db,
                  QStringLiteral("select distinct id from weighs where msr_id = ? and type = ? and %1 = ? order by id")
                      .arg(place),
                  {row.value(0), row.value(1), row.value(2)}))
            weighings.append(SqlValueText(weighing.value(0)));
        const int type = row.value(1).toInt();
        lines.append(QStringLiteral("measure: measurement %1 has %2 %3: weighs %4")
                         .arg(SqlValueText(row.value(0)))
                         .arg(weighings.size())
                         .arg(type == 1 ? QStringLiteral("vehicle weighings")
                                        : QStringLiteral("weighings of %1 %2")
                                              .arg(type == 2 ? QStringLiteral("bogie") : QStringLiteral("axle"),
                                                   SqlValueText(row.value(2))),
                              weighings.join(QStringLiteral(", "))));
    }
    return lines;
}
