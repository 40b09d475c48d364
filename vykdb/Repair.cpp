#include "Repair.h"

#include "WeighingPlaces.h"
#include "Sql.h"

#include <QSqlField>
#include <algorithm>

namespace {

// Deletes the rows of table that condition picks, saying each with all its values.
void DeleteRows(const QSqlDatabase& db, const QString& table, const QString& condition, const QString& reason,
                QStringList& done) {
    for (const QSqlRecord& row : Rows(db, QStringLiteral("select * from %1 where %2").arg(table, condition)))
        done.append(QStringLiteral("deleted from %1 (%2): %3").arg(table, reason, RowText(row)));
    Exec(db, QStringLiteral("delete from %1 where %2").arg(table, condition));
}

// The ids that occur in more than one row of table.
QVariantList DuplicateIds(const QSqlDatabase& db, const QString& table) {
    QVariantList ids;
    for (const QSqlRecord& row :
         Rows(db, QStringLiteral("select id from %1 where id is not null group by id having count(*) > 1").arg(table)))
        ids.append(row.value(0));
    return ids;
}

// Leaves row alone among the rows of its id: rows of one id cannot be told apart by a statement, so all go and
// the one kept comes back.
void KeepOnly(const QSqlDatabase& db, const QString& table, const QSqlRecord& row) {
    Exec(db, QStringLiteral("delete from %1 where id = ?").arg(table), {row.value(QStringLiteral("id"))});
    QStringList columns, marks;
    QVariantList values;
    for (int i = 0; i < row.count(); ++i) {
        columns.append(Quoted(row.fieldName(i)));
        marks.append(QStringLiteral("?"));
        values.append(row.value(i));
    }
    Exec(db,
         QStringLiteral("insert into %1 (%2) values (%3)")
             .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
         values);
}

// How complete a journal row is. A stated load (empty or loaded) is what the operator completed the entry for,
// so it counts before everything else; then each of tractor, trailer, driver and waybill that is filled in.
int Completeness(const QSqlRecord& row) {
    const auto filled = [&row](const char* column) {
        const QVariant value = row.value(QLatin1String(column));
        return !value.isNull() && value.toLongLong() != 0;
    };
    const int load = row.value(QStringLiteral("load")).toInt();
    int score = load == 1 || load == 2 ? 10 : 0;
    score += filled("tractor_id") + filled("trailer_id") + filled("driver_id");
    score += !row.value(QStringLiteral("document")).toString().trimmed().isEmpty();
    return score;
}

// Of the journal rows of one id the most complete stays (the first stored of equally complete ones); the others
// are deleted and said with all their values, so what they held can be typed in again.
void KeepMostCompleteRecords(const QSqlDatabase& db, QStringList& done) {
    for (const QVariant& id : DuplicateIds(db, QStringLiteral("records"))) {
        const QList<QSqlRecord> rows = Rows(db, QStringLiteral("select * from records where id = ?"), {id});
        const auto kept = std::max_element(rows.begin(), rows.end(), [](const QSqlRecord& a, const QSqlRecord& b) {
            return Completeness(a) < Completeness(b);
        });
        for (auto row = rows.begin(); row != rows.end(); ++row)
            if (row != kept)
                done.append(QStringLiteral("deleted from records (another journal row of id %1 is kept: %2): %3")
                                .arg(SqlValueText(id), RowText(*kept), RowText(*row)));
        KeepOnly(db, QStringLiteral("records"), *kept);
    }
}

// Rows of one id that are copies of each other lose nothing when one stays; rows that differ are left for a person.
void RemoveIdenticalCopies(const QSqlDatabase& db, const QString& table, QStringList& done) {
    for (const QVariant& id : DuplicateIds(db, table)) {
        const QList<QSqlRecord> rows = Rows(db, QStringLiteral("select * from %1 where id = ?").arg(table), {id});
        const QString first = RowText(rows.first());
        if (std::all_of(rows.begin(), rows.end(), [&first](const QSqlRecord& row) { return RowText(row) == first; })) {
            KeepOnly(db, table, rows.first());
            done.append(QStringLiteral("deleted from %1 (%2 identical copies of one row): %3")
                            .arg(table)
                            .arg(rows.size() - 1)
                            .arg(first));
        }
    }
}

// Sets column of table to 0 (none) where it names an id that target does not have.
void ClearReference(const QSqlDatabase& db, const QString& table, const QString& column, const QString& target,
                    QStringList& done) {
    const QString condition =
        QStringLiteral("%2 <> 0 and not exists (select 1 from %3 t where t.id = %1.%2)").arg(table, column, target);
    for (const QSqlRecord& row :
         Rows(db, QStringLiteral("select id, %2 from %1 where %3").arg(table, column, condition)))
        done.append(QStringLiteral("%1: %2 of row %3 set from %4 to 0, %4 is not in %5")
                        .arg(table, column, SqlValueText(row.value(0)), SqlValueText(row.value(1)), target));
    Exec(db, QStringLiteral("update %1 set %2 = 0 where %3").arg(table, column, condition));
}

// Gives a weighing back to the measurement its time stamp names, unless a weighing there has its place already.
void PlaceMisplacedWeighings(const QSqlDatabase& db, QStringList& done) {
    for (const TMisplacedWeighing& w : MisplacedWeighings(db)) {
        if (WeighingsInPlace(db, w.Claimant, w.Type, w.Num) > 0) {
            done.append(QStringLiteral("left for a person: weighs: weighing %1 of measurement %2 has the time_stamp "
                                       "'%3' of measurement %4 ('%5'), which has a weighing in its place already")
                            .arg(SqlValueText(w.Id), SqlValueText(w.Named), w.Stamp, SqlValueText(w.Claimant), w.ClaimantStamp));
            continue;
        }
        Exec(db, QStringLiteral("update weighs set msr_id = ? where id = ? and msr_id = ?"),
             {w.Claimant, w.Id, w.Named});
        done.append(QStringLiteral("weighs: msr_id of weighing %1 set from %2 to %3: its time_stamp '%4' is that of "
                                   "measurement %3 ('%5')")
                        .arg(SqlValueText(w.Id), SqlValueText(w.Named), SqlValueText(w.Claimant), w.Stamp, w.ClaimantStamp));
    }
}

// Says the rows condition picks, with all their values, as left for a person for reason.
void LeaveRows(const QSqlDatabase& db, const QString& table, const QString& condition, const QString& reason,
               QStringList& done) {
    for (const QSqlRecord& row :
         Rows(db, QStringLiteral("select * from %1 where %2 order by id").arg(table, condition)))
        done.append(QStringLiteral("left for a person: %1: %2: %3")
                        .arg(table, reason.arg(SqlValueText(row.value(QStringLiteral("id")))), RowText(row)));
}

} // namespace

QStringList Repair(const QSqlDatabase& db) {
    QStringList done;
    // first, so that a measurement that gets its weighing back is not taken for one without
    PlaceMisplacedWeighings(db, done);
    // a journal row is a completed entry: neither it nor what it shows is deleted, whatever else it lacks
    const QString journalRow = QStringLiteral("exists (select 1 from records r where r.id = %1)");
    // a discarded weighing names no measurement: it has none missing, and stays
    const QString noMeasurement =
        NamesAMeasurement(QStringLiteral("weighs")) +
        QStringLiteral(" and not exists (select 1 from measure m where m.id = weighs.msr_id)");
    DeleteRows(db, QStringLiteral("weighs"),
               noMeasurement + QStringLiteral(" and not ") + journalRow.arg(QStringLiteral("weighs.msr_id")),
               QStringLiteral("its measurement is missing"), done);
    LeaveRows(db, QStringLiteral("weighs"),
              noMeasurement + QStringLiteral(" and ") + journalRow.arg(QStringLiteral("weighs.msr_id")),
              QStringLiteral("weighing %1 is kept: its measurement is missing, but not the journal row of it"), done);
    const QString noWeighing = QStringLiteral("not exists (select 1 from weighs w where w.msr_id = measure.id)");
    DeleteRows(db, QStringLiteral("measure"),
               noWeighing + QStringLiteral(" and not ") + journalRow.arg(QStringLiteral("measure.id")),
               QStringLiteral("it has no weighing"), done);
    LeaveRows(db, QStringLiteral("records"),
              QStringLiteral("exists (select 1 from measure where measure.id = records.id and %1)").arg(noWeighing),
              QStringLiteral("journal row %1 is kept, though its measurement has no weighing"), done);
    LeaveRows(db, QStringLiteral("records"),
              QStringLiteral("not exists (select 1 from measure m where m.id = records.id)"),
              QStringLiteral("journal row %1 is kept, though it has no measurement"), done);
    KeepMostCompleteRecords(db, done);
    for (const char* table : {"measure", "weighs", "vehicles", "models", "drivers"})
        RemoveIdenticalCopies(db, QLatin1String(table), done);
    // after the copies, so that the row kept is mended too
    ClearReference(db, QStringLiteral("records"), QStringLiteral("tractor_id"), QStringLiteral("vehicles"), done);
    ClearReference(db, QStringLiteral("records"), QStringLiteral("trailer_id"), QStringLiteral("vehicles"), done);
    ClearReference(db, QStringLiteral("records"), QStringLiteral("driver_id"), QStringLiteral("drivers"), done);
    ClearReference(db, QStringLiteral("vehicles"), QStringLiteral("model_id"), QStringLiteral("models"), done);
    // which of two weighings in one place is the vehicle's own only a person can tell
    for (const QString& place : DoubledPlaces(db))
        done.append(QStringLiteral("left for a person: ") + place);
    return done;
}
