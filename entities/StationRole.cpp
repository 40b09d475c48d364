#include "StationRole.h"

#include "Photos.h"

#include "DatabaseError.h"
#include "Exception.h"
#include "Schema.h"

#include <QSqlError>
#include <QSqlQuery>

void GrantStationRole(const QSqlDatabase& db) {
    const QString role = QLatin1String(kStationRole);
    QStringList statements = {
        // a role of the server: made once, granted on every database that has stations
        QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                       "CREATE ROLE %1 NOLOGIN; END IF; END $$")
            .arg(role),
    };
    QSqlQuery schema(db);
    if (!schema.exec(QStringLiteral("select current_schema()")) || !schema.next())
        throw Exception(QStringLiteral("Роль станций не создана: %1").arg(DriverText(schema.lastError())).toStdString());
    const QString name = schema.value(0).toString();
    statements.append(QStringLiteral("GRANT USAGE ON SCHEMA \"%1\" TO %2").arg(name, role));
    QStringList tables = SchemaTables();
    tables.append(QStringLiteral("operators"));
    for (const QString& table : tables)
        statements.append(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(table, role));
    statements += {
        QStringLiteral("REVOKE ALL ON audit FROM %1").arg(role),
        QStringLiteral("GRANT SELECT, INSERT ON audit TO %1").arg(role),
        QStringLiteral("REVOKE ALL ON audit_head FROM %1").arg(role),
        QStringLiteral("GRANT SELECT, UPDATE ON audit_head TO %1").arg(role),
        // nobody but the owner rewrites the audit: not even PUBLIC, which some servers grant to everyone
        QStringLiteral("REVOKE UPDATE, DELETE, TRUNCATE ON audit FROM PUBLIC"),
    };
    // photos are evidence: stations add them and delete them only with their entry (audited); nobody but the
    // owner changes one. A database whose photos table no station has made yet gets the grant when it has one.
    if (HasPhotosTable(db))
        statements.append(QStringLiteral("GRANT SELECT, INSERT, DELETE ON photos TO %1").arg(role));
    QSqlQuery query(db);
    for (const QString& statement : statements)
        if (!query.exec(statement))
            throw Exception(QStringLiteral("Роль станций не создана: %1\nSQL : %2")
                                .arg(DriverText(query.lastError()), statement)
                                .toStdString());
}
