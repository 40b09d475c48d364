#include "Check.h"

#include "Sql.h"

namespace {

// A query whose every row is one fault, and the line that says it (%1, %2: the row's columns).
struct TCheck {
    QString Query;
    QString Text;
};

QList<TCheck> Checks() {
    QList<TCheck> checks = {
        {QStringLiteral("select id from records r where not exists (select 1 from measure m where m.id = r.id) "
                        "order by id"),
         QStringLiteral("records: journal row %1 has no measurement")},
        {QStringLiteral("select id, count(*) from records where id is not null group by id having count(*) > 1 "
                        "order by id"),
         QStringLiteral("records: %2 journal rows of id %1")},
        {QStringLiteral(
             "select id, msr_id from weighs w where not exists (select 1 from measure m where m.id = w.msr_id) "
             "order by id"),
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
    return checks;
}

} // namespace

QStringList FindFaults(const QSqlDatabase& db) {
    QStringList faults;
    for (const TCheck& check : Checks())
        for (const QSqlRecord& row : Rows(db, check.Query)) {
            QString text = check.Text;
            for (int i = 0; i < row.count(); ++i)
                text = text.arg(ValueText(row.value(i)));
            faults.append(text);
        }
    return faults;
}
