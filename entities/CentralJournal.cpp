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

// The tables of every site that the merged journal reads, each a partition (by site number) of a table of the
// office's own: a page of the newest entries of all sites is merged from each site's time stamp index, and a row's
// reference is looked up in its own site's table only (the references joined on the journal row's site, r.site, so
// that the server passes it to the lookup and skips the other sites' tables).
const QStringList kMergedTables = {QStringLiteral("measure"), QStringLiteral("weighs"), QStringLiteral("records"),
                                   QStringLiteral("vehicles"), QStringLiteral("drivers")};

// The journal of every site: the columns of the site's own journal, the time stamp and the load as stored, the tare
// as the net weight was worked out (gross less the empty weighing's), the site's own name as it sends it (the name
// it was added with until then), and whether the site still sends changes.
const QString kMergedJournal = QStringLiteral(
    "SELECT m.site, COALESCE(s.name, cs.name) AS site_name, cs.removed_at IS NULL AS replicated, m.id, m.time_stamp, "
    "t.regnum AS tractor_regnum, tr.regnum AS trailer_regnum, "
    "COALESCE(d.surname, '') || ' ' || COALESCE(d.name, '') AS driver, r.load, "
    "CASE r.load WHEN 1 THEN 'без груза' WHEN 2 THEN 'с грузом' ELSE '' END AS load_state, "
    "COALESCE(r.brutto, (SELECT w.weight FROM central_weighs w WHERE w.site = m.site AND w.msr_id = m.id AND w.type = 1 "
    "ORDER BY w.id LIMIT 1)) AS brutto, "
    "CASE WHEN r.load = 2 AND COALESCE(r.base_id, 0) <> 0 THEN r.brutto - r.netto END AS tare, "
    "CASE WHEN r.load = 2 AND COALESCE(r.base_id, 0) = 0 THEN NULL ELSE r.netto END AS netto, "
    "r.document "
    "FROM central_measure m JOIN central_sites cs ON cs.number = m.site LEFT JOIN central_site s ON s.number = m.site "
    "LEFT JOIN central_records r ON r.site = m.site AND r.id = m.id "
    "LEFT JOIN central_vehicles t ON t.site = r.site AND t.id = r.tractor_id "
    "LEFT JOIN central_vehicles tr ON tr.site = r.site AND tr.id = r.trailer_id "
    "LEFT JOIN central_drivers d ON d.site = r.site AND d.id = r.driver_id");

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
    // the office's own: each table a partition of the merged one, its rows marked with the site's number (a column
    // the site does not send: each row applied gets it from its default), and the newest page found in order
    for (const QString& table : kMergedTables) {
        Exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN site INTEGER NOT NULL DEFAULT %2").arg(table).arg(number));
        Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1.central_%2 (LIKE %3.%2) PARTITION BY LIST (site)").arg(officeSchema, table, schema));
        Exec(db, QStringLiteral("ALTER TABLE %1.central_%2 ATTACH PARTITION %3.%2 FOR VALUES IN (%4)").arg(officeSchema, table, schema).arg(number));
    }
    Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1.central_site (LIKE %2.site) PARTITION BY LIST (number)").arg(officeSchema, schema));
    Exec(db, QStringLiteral("ALTER TABLE %1.central_site ATTACH PARTITION %2.site FOR VALUES IN (%3)").arg(officeSchema, schema).arg(number));
    Exec(db, QStringLiteral("CREATE INDEX measure_time_stamp_id ON measure (time_stamp, id)"));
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
    // the merged tables come with the first site
    const bool sites = Exec(db, QStringLiteral("SELECT 1 FROM pg_tables WHERE tablename = 'central_measure' AND schemaname = current_schema()")).next();
    Exec(db, QStringLiteral("DROP VIEW IF EXISTS central_journal"));
    Exec(db, QStringLiteral("CREATE VIEW central_journal AS %1").arg(sites ? kMergedJournal : kNoSites));
    if (Exec(db, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = 'tarvis_station'")).next()) {
        Exec(db, QStringLiteral("GRANT SELECT ON central_journal, central_sites TO tarvis_station"));
        if (sites)
            for (const QString& table : kMergedTables + QStringList{QStringLiteral("site")})
                Exec(db, QStringLiteral("GRANT SELECT ON central_%1 TO tarvis_station").arg(table));
    }
}
