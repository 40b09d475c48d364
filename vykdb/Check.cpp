#include "Check.h"

#include "Sql.h"
#include "WeighingPlaces.h"

#include <QMap>
#include <limits>

namespace {

bool IsSqlite(const QSqlDatabase& db) {
    return db.driverName() != QLatin1String("QPSQL");
}

// A query whose every row is one fault, and the line that says it (%1, %2, %3: the row's columns).
struct TCheck {
    QString Query;
    QString Text;
};

QList<TCheck> Checks(const QSqlDatabase& db) {
    QList<TCheck> checks = {
        {QStringLiteral("select id from records r where not exists (select 1 from measure m where m.id = r.id) "
                        "order by id"),
         QStringLiteral("records: journal row %1 has no measurement")},
        {QStringLiteral("select id, count(*) from records where id is not null group by id having count(*) > 1 "
                        "order by id"),
         QStringLiteral("records: %2 journal rows of id %1")},
        // a weighing that names no measurement at all was discarded (see DiscardedWeighings), not damaged
        {QStringLiteral("select id, msr_id from weighs w where %1 and not exists (select 1 from measure m where "
                        "m.id = w.msr_id) order by id")
             .arg(NamesAMeasurement(QStringLiteral("w"))),
         QStringLiteral("weighs: weighing %1 names measurement %2, which is not in measure")},
        {QStringLiteral("select id from measure m where not exists (select 1 from weighs w where w.msr_id = m.id) "
                        "order by id"),
         QStringLiteral("measure: measurement %1 has no weighing")},
    };
    // a reference of 0 or NULL means none
    for (const auto& [column, what] : {std::pair{"tractor_id", "tractor"}, {"trailer_id", "trailer"}})
        checks.append({QStringLiteral("select id, %1 from records r where r.%1 <> 0 and not exists "
                                      "(select 1 from vehicles v where v.id = r.%1) order by id")
                           .arg(QLatin1String(column)),
                       QStringLiteral("records: journal row %1 names the %2 %3, which is not in vehicles")
                           .arg(QStringLiteral("%1"), QLatin1String(what), QStringLiteral("%2"))});
    checks.append({QStringLiteral("select id, driver_id from records r where r.driver_id <> 0 and not exists "
                                  "(select 1 from drivers d where d.id = r.driver_id) order by id"),
                   QStringLiteral("records: journal row %1 names the driver %2, which is not in drivers")});
    checks.append({QStringLiteral("select id, model_id from vehicles v where v.model_id <> 0 and not exists "
                                  "(select 1 from models m where m.id = v.model_id) order by id"),
                   QStringLiteral("vehicles: vehicle %1 names the model %2, which is not in models")});
    // rows of one id, or without one, stand in the way of a primary key; a journal row or a measurement without
    // an id is already said above
    for (const char* table : {"measure", "weighs", "vehicles", "models", "drivers"})
        checks.append(
            {QStringLiteral("select id, count(*) from %1 where id is not null group by id having count(*) > 1 "
                            "order by id")
                 .arg(QLatin1String(table)),
             QStringLiteral("%1: %3 rows of id %2")
                 .arg(QLatin1String(table), QStringLiteral("%1"), QStringLiteral("%2"))});
    for (const char* table : {"weighs", "vehicles", "models", "drivers"})
        checks.append({QStringLiteral("select n from (select count(*) as n from %1 where id is null) c where n > 0")
                           .arg(QLatin1String(table)),
                       QStringLiteral("%1: %2 rows without an id").arg(QLatin1String(table), QStringLiteral("%1"))});
    // the journal shows its own copy of the gross weight; a wrong value in either is said by the value checks
    const QString whole =
        IsSqlite(db) ? QStringLiteral(" and typeof(brutto) = 'integer' and typeof(gross) = 'integer'") : QString();
    checks.append(
        {QStringLiteral("select id, brutto, gross from (select r.id, r.brutto, (select w.weight from weighs w "
                        "where w.msr_id = r.id and w.type = 1 order by w.id limit 1) as gross from records r) g "
                        "where brutto <> gross%1 order by id")
             .arg(whole),
         QStringLiteral("records: journal row %1: brutto %2 is not the measured gross %3")});
    // the journal and the net-weight tare read these; the stations would write them back as the empty text
    for (const auto& [table, what] : {std::pair{"measure", "measurement"}, {"weighs", "weighing"}})
        checks.append(
            {QStringLiteral("select id from %1 where time_stamp is null order by id").arg(QLatin1String(table)),
             QStringLiteral("%1: %2 %3: time_stamp is NULL")
                 .arg(QLatin1String(table), QLatin1String(what), QStringLiteral("%1"))});
    return checks;
}

constexpr qint64 kInt32Min = std::numeric_limits<qint32>::min();
constexpr qint64 kInt32Max = std::numeric_limits<qint32>::max();
// A station gives a new row max(id) + 1 and cannot go past kInt32Max. No site comes near by saving (a busy one
// gives a few thousand ids a day), so an id in the last million is a damaged or typed-in one, and saying it now
// leaves a person a million saves to mend it in.
constexpr qint64 kHighestSoundId = kInt32Max - 1'000'000;

// What an integer column must hold for the stations to read its row: a whole number that 32 bits hold, in the
// range the program gives it. OfType: for weighs.num only, the rule of the weighings of this type (0: any other).
struct TValueRule {
    const char* Table;
    const char* Column;
    qint64 Min = kInt32Min, Max = kInt32Max;
    bool NullIsFault = false;
    int OfType = 0;
};

const QList<TValueRule>& ValueRules() {
    static const QList<TValueRule> rules = {
        {"measure", "id", 1, kHighestSoundId},
        {"measure", "type"},
        // the station refuses to load a measurement of more
        {"measure", "axes_cnt", 0, 9},
        {"measure", "bogies_cnt", 0, 6},
        {"weighs", "id", 1, kHighestSoundId},
        {"weighs", "type", 1, 3, true},
        // a bogie's or an axle's place; the station leaves out a weighing without one
        {"weighs", "num", 1, 6, true, 2},
        {"weighs", "num", 1, 9, true, 3},
        {"weighs", "num"},
        {"weighs", "calc"},
        {"weighs", "axes_cnt", 0, 9},
        {"weighs", "weight", 0, kInt32Max, true},
        {"weighs", "error"},
        {"weighs", "limit"},
        {"weighs", "msr_id"},
        {"records", "id", 1, kHighestSoundId},
        {"records", "base_id"},
        {"records", "tractor_id"},
        {"records", "trailer_id"},
        {"records", "driver_id"},
        {"records", "type"},
        {"records", "load", 0, 2, true},
        {"records", "netto", 0, kInt32Max},
        // an entry without one opens as weighing 0 kg
        {"records", "brutto", 0, kInt32Max, true},
        {"vehicles", "id", 1, kHighestSoundId},
        {"vehicles", "model_id"},
        {"models", "id", 1, kHighestSoundId},
        {"models", "class"},
        {"models", "unladen_w"},
        {"drivers", "id", 1, kHighestSoundId},
    };
    return rules;
}

QString RowNoun(const QString& table) {
    static const QMap<QString, QString> nouns = {
        {QStringLiteral("measure"), QStringLiteral("measurement")},
        {QStringLiteral("weighs"), QStringLiteral("weighing")},
        {QStringLiteral("records"), QStringLiteral("journal row")},
        {QStringLiteral("vehicles"), QStringLiteral("vehicle")},
        {QStringLiteral("models"), QStringLiteral("model")},
        {QStringLiteral("drivers"), QStringLiteral("driver")},
    };
    return nouns.value(table);
}

bool IsWhole(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// The rule of the column that applies to row: the first of its type, else the general one.
const TValueRule* RuleFor(const QString& table, const QString& column, const QSqlRecord& row) {
    const QVariant type = row.value(QStringLiteral("type"));
    for (const TValueRule& rule : ValueRules())
        if (table == QLatin1String(rule.Table) && column == QLatin1String(rule.Column) &&
            (rule.OfType == 0 || (IsWhole(type) && type.toLongLong() == rule.OfType)))
            return &rule;
    return nullptr;
}

// What is wrong with the value of the rule's column; empty when nothing.
QString ValueProblem(const TValueRule& rule, const QVariant& value) {
    const QString column = QLatin1String(rule.Column);
    if (value.isNull())
        return rule.NullIsFault ? column + QStringLiteral(" is NULL") : QString();
    if (!IsWhole(value))
        return QStringLiteral("%1 %2 is not a whole number").arg(column, SqlValueText(value));
    const qint64 number = value.toLongLong();
    if (column == QLatin1String("id") && number > rule.Max)
        return QStringLiteral("id %1 is above %2: the stations give max(id) + 1, which cannot pass %3")
            .arg(number)
            .arg(rule.Max)
            .arg(kInt32Max);
    if (number < rule.Min || number > rule.Max)
        return QStringLiteral("%1 %2 is outside %3..%4").arg(column).arg(number).arg(rule.Min).arg(rule.Max);
    return {};
}

// The rows of table that may break a rule, in one pass over the table.
QString DoubtfulRowsQuery(const QSqlDatabase& db, const QString& table) {
    QStringList conditions;
    for (const TValueRule& rule : ValueRules()) {
        if (table != QLatin1String(rule.Table))
            continue;
        const QString column = Quoted(QLatin1String(rule.Column));
        QString condition = QStringLiteral("%1 < %2 or %1 > %3").arg(column).arg(rule.Min).arg(rule.Max);
        if (rule.NullIsFault)
            condition += QStringLiteral(" or %1 is null").arg(column);
        // SQLite keeps whatever it is given in any column
        if (IsSqlite(db) && rule.OfType == 0)
            condition += QStringLiteral(" or typeof(%1) not in ('integer', 'null')").arg(column);
        if (rule.OfType != 0)
            condition = QStringLiteral("type = %1 and (%2)").arg(rule.OfType).arg(condition);
        conditions.append(QLatin1Char('(') + condition + QLatin1Char(')'));
    }
    return QStringLiteral("select * from %1 where %2 order by id").arg(table, conditions.join(QStringLiteral(" or ")));
}

// The values the stations cannot read, or read as something they never write.
QStringList ValueFaults(const QSqlDatabase& db) {
    QStringList faults;
    QStringList tables;
    for (const TValueRule& rule : ValueRules())
        if (!tables.contains(QLatin1String(rule.Table)))
            tables.append(QLatin1String(rule.Table));
    for (const QString& table : tables)
        for (const QSqlRecord& row : Rows(db, DoubtfulRowsQuery(db, table))) {
            QStringList checked;
            for (const TValueRule& rule : ValueRules()) {
                const QString column = QLatin1String(rule.Column);
                if (table != QLatin1String(rule.Table) || checked.contains(column))
                    continue;
                checked.append(column);
                const TValueRule* applying = RuleFor(table, column, row);
                const QString problem = applying ? ValueProblem(*applying, row.value(column)) : QString();
                if (!problem.isEmpty())
                    faults.append(QStringLiteral("%1: %2 %3: %4")
                                      .arg(table, RowNoun(table), SqlValueText(row.value(QStringLiteral("id"))), problem));
            }
        }
    return faults;
}

} // namespace

QStringList FindFaults(const QSqlDatabase& db) {
    QStringList faults;
    for (const TCheck& check : Checks(db))
        for (const QSqlRecord& row : Rows(db, check.Query)) {
            QString text = check.Text;
            for (int i = 0; i < row.count(); ++i)
                text = text.arg(SqlValueText(row.value(i)));
            faults.append(text);
        }
    faults += ValueFaults(db);
    faults += DoubledPlaces(db);
    for (const TMisplacedWeighing& weighing : MisplacedWeighings(db))
        faults.append(QStringLiteral("weighs: weighing %1: msr_id %2, but its time_stamp '%3' is that of measurement "
                                     "%4 ('%5')")
                          .arg(SqlValueText(weighing.Id), SqlValueText(weighing.Named), weighing.Stamp,
                               SqlValueText(weighing.Claimant), weighing.ClaimantStamp));
    return faults;
}
