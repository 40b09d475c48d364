#include "CentralJournal.h"

#include "AuditBaseline.h"
#include "Photos.h"
#include "Schema.h"
#include "Sites.h"
#include "DatabaseError.h"
#include "Exception.h"
#include "SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Runs a statement on db; raises Exception with the statement and the server's reason.
QSqlQuery Exec(const QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw Exception(QStringLiteral("SQL : %1\n%2").arg(statement, DriverText(query.lastError())).toStdString());
    return query;
}

// One site's journal rows: the columns of the site's own journal, the time stamp and the load as stored, the tare
// as the net weight was worked out (gross less the empty weighing's), and whether the site still sends changes.
QString SiteJournal(int number, const QString& name, bool replicated) {
    // the site's own name as it sends it (renamed at the site, renamed here), the name it was added with until then
    return QStringLiteral(
               "SELECT %1 AS site, COALESCE(st.name, '%4') AS site_name, %3 AS replicated, m.id, m.time_stamp, "
               "t.regnum AS tractor_regnum, tr.regnum AS trailer_regnum, "
               "COALESCE(d.surname, '') || ' ' || COALESCE(d.name, '') AS driver, r.load, "
               "CASE r.load WHEN 1 THEN 'без груза' WHEN 2 THEN 'с грузом' ELSE '' END AS load_state, "
               "COALESCE(r.brutto, (SELECT w.weight FROM %2.weighs w WHERE w.msr_id = m.id AND w.type = 1 ORDER BY w.id LIMIT 1)) AS brutto, "
               "CASE WHEN r.load = 2 AND COALESCE(r.base_id, 0) <> 0 THEN r.brutto - r.netto END AS tare, "
               "CASE WHEN r.load = 2 AND COALESCE(r.base_id, 0) = 0 THEN NULL ELSE r.netto END AS netto, "
               "r.document "
               "FROM %2.measure m LEFT JOIN %2.records r ON r.id = m.id LEFT JOIN %2.vehicles t ON t.id = r.tractor_id "
               "LEFT JOIN %2.vehicles tr ON tr.id = r.trailer_id LEFT JOIN %2.drivers d ON d.id = r.driver_id "
               "LEFT JOIN %2.site st ON true")
        .arg(number)
        .arg(SiteSchema(number), replicated ? QStringLiteral("true") : QStringLiteral("false"), QString(name).replace(QLatin1Char('\''), QStringLiteral("''")));
}

// The view's columns when no site is there yet, typed as a site's.
const QString kNoSites = QStringLiteral(
    "SELECT 0 AS site, ''::varchar AS site_name, false AS replicated, 0 AS id, NULL::varchar(19) AS time_stamp, "
    "NULL::varchar(20) AS tractor_regnum, NULL::varchar(20) AS trailer_regnum, ''::text AS driver, 0 AS load, "
    "''::text AS load_state, 0 AS brutto, 0 AS tare, 0 AS netto, NULL::varchar(20) AS document WHERE false");

} // namespace

void CreateCentralObjects(const QSqlDatabase& db, const QString& officeSchema) {
    Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS central_sites ("
                            "number INTEGER NOT NULL PRIMARY KEY, name VARCHAR(60) NOT NULL, installation VARCHAR(40) NOT NULL, "
                            "conninfo TEXT NOT NULL, subscription VARCHAR(63) NOT NULL, added_at TIMESTAMPTZ NOT NULL DEFAULT now(), "
                            "removed_at TIMESTAMPTZ, rows_dropped BOOLEAN NOT NULL DEFAULT false, last_change TIMESTAMPTZ)"));
    // run by the apply workers, whose search path is empty: every name qualified
    // one notification per table and transaction (equal ones are folded), and the moment the site was last heard of
    Exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION %1.central_arrived() RETURNS trigger LANGUAGE plpgsql AS $$ "
                            "BEGIN PERFORM pg_notify('%2_%1', TG_TABLE_NAME); "
                            "UPDATE %1.central_sites SET last_change = now() WHERE number = TG_ARGV[0]::integer "
                            "AND last_change IS DISTINCT FROM now(); RETURN NULL; END $$")
                 .arg(officeSchema, QLatin1String(TSqlDialect::kChangeChannel)));
    RebuildCentralJournal(db);
}

void CreateSiteTables(const QSqlDatabase& db, int number, const QString& officeSchema) {
    const QString schema = SiteSchema(number);
    Exec(db, QStringLiteral("CREATE SCHEMA %1").arg(schema));
    Exec(db, QStringLiteral("SET LOCAL search_path TO %1").arg(schema));
    QStringList statements = TSqlDialect::Of(db).SchemaStatements(BuiltInSchema()) + AuditSchemaStatements(db) + PhotoSchemaStatements(db);
    for (const QString& statement : statements)
        if (!statement.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive)) // the audit's first head comes from the site
            Exec(db, statement);
    Exec(db, QStringLiteral("DROP TABLE operators")); // the site keeps its operators
    Exec(db, QStringLiteral("CREATE TABLE site (number INTEGER NOT NULL PRIMARY KEY, name VARCHAR(60) NOT NULL, "
                            "installation VARCHAR(40) NOT NULL, since VARCHAR(19) NOT NULL)"));
    // rows applied by the subscription fire only triggers enabled ALWAYS; every change a station writes moves the
    // site's audit head, so the last change is known also when only the audit changed
    for (const QString& table : {QStringLiteral("measure"), QStringLiteral("records"), QStringLiteral("vehicles"),
                                 QStringLiteral("models"), QStringLiteral("drivers"), QStringLiteral("audit_head")}) {
        Exec(db, QStringLiteral("CREATE TRIGGER central_arrived AFTER INSERT OR UPDATE OR DELETE ON %1 FOR EACH ROW "
                                "EXECUTE FUNCTION %2.central_arrived(%3)")
                     .arg(table, officeSchema)
                     .arg(number));
        Exec(db, QStringLiteral("ALTER TABLE %1 ENABLE ALWAYS TRIGGER central_arrived").arg(table));
    }
    Exec(db, QStringLiteral("SET LOCAL search_path TO %1").arg(officeSchema));
    // the office's stations read, and only read
    if (Exec(db, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = 'tarvis_station'")).next()) {
        Exec(db, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO tarvis_station").arg(schema));
        Exec(db, QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO tarvis_station").arg(schema));
    }
}

void RebuildCentralJournal(const QSqlDatabase& db) {
    QStringList parts;
    QSqlQuery sites = Exec(db, QStringLiteral("SELECT number, name, removed_at IS NULL FROM central_sites WHERE NOT rows_dropped ORDER BY number"));
    while (sites.next())
        parts.append(SiteJournal(sites.value(0).toInt(), sites.value(1).toString(), sites.value(2).toBool()));
    Exec(db, QStringLiteral("DROP VIEW IF EXISTS central_journal"));
    Exec(db, QStringLiteral("CREATE VIEW central_journal AS %1").arg(parts.isEmpty() ? kNoSites : parts.join(QStringLiteral(" UNION ALL "))));
    if (Exec(db, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = 'tarvis_station'")).next())
        Exec(db, QStringLiteral("GRANT SELECT ON central_journal, central_sites TO tarvis_station"));
}
