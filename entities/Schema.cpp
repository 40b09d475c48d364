/*
 * Reads the schema texts built into the program as Qt resources, derives the table list and each
 * table's columns from them, checks which tables exist, and creates the whole schema.
 * SchemaColumns parses the text once, on its first call, into a function-static map that lives for
 * the rest of the program. CreateSchema runs the dialect's split of the main schema, then the
 * audit statements, then the photo statements, one after another inside a single transaction scope
 * that is committed only after the last one.
 */
#include "Schema.h"

#include "AuditBaseline.h"
#include "Exception.h"
#include "Photos.h"
#include "TransactionScope.h"
#include "SqlDialect.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

const QStringList& SchemaTables() {
    static const QStringList tables = {QStringLiteral("measure"),  QStringLiteral("weighs"), QStringLiteral("records"),
                                       QStringLiteral("vehicles"), QStringLiteral("models"), QStringLiteral("drivers")};
    return tables;
}

// Each CREATE TABLE body, up to its first ");", is split into lines. The first word of each line,
// without quotes and lower-cased, becomes a column. For example, the line '"Weight" integer not
// null,' gives weight. The map's keys keep the table name as the text writes it.
const QStringList& SchemaColumns(const QString& table) {
    // read from the schema text itself, so that a column added there is a column checked everywhere
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> found;
        static const QRegularExpression create(QStringLiteral("CREATE TABLE (\\w+) \\((.*?)\\);"),
                                               QRegularExpression::DotMatchesEverythingOption);
        for (const QRegularExpressionMatch& match : create.globalMatch(BuiltInSchema()))
            for (const QString& line : match.captured(2).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                // a comment or a table constraint is no column
                static const QRegularExpression notAColumn(
                    QStringLiteral("^(--|/\\*|(PRIMARY|UNIQUE|CHECK|FOREIGN|CONSTRAINT)\\b)"), QRegularExpression::CaseInsensitiveOption);
                const QString definition = line.trimmed();
                if (const QString name = definition.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('"'));
                    !name.isEmpty() && !notAColumn.match(definition).hasMatch())
                    found[match.captured(1)].append(name.toLower());
            }
        return found;
    }();
    static const QStringList none;
    const auto found = columns.constFind(table);
    // An unknown table gets a static empty list, so the returned reference stays valid like the
    // others.
    return found == columns.cend() ? none : *found;
}

QStringList ExistingTables(const QSqlDatabase& db) {
    QStringList existing;
    for (const QString& table : SchemaTables())
        if (TSqlDialect::Of(db).TableExists(db, table))
            existing.append(table);
    return existing;
}

void CreateSchema(const QSqlDatabase& db, const QString& schema) {
    QSqlQuery query(db);
    // Any failing statement throws with its text and the driver's error, which ends the loop
    // before Commit.
    const auto run = [&query](const QString& statement) {
        if (!query.exec(statement))
            throw Exception(QStringLiteral("SQL : %1\n%2").arg(statement, query.lastError().text()).toStdString());
    };
    // The rollback lambda ignores the result of its own exec, so undoing a failed creation never
    // throws a second exception.
    TTransactionScope creating(run, [&query] { query.exec(QStringLiteral("ROLLBACK")); }, TSqlDialect::Of(db).BeginStatement());
    for (const QString& statement : TSqlDialect::Of(db).SchemaStatements(schema))
        run(statement);
    // a new installation audits from its first row
    for (const QString& statement : AuditSchemaStatements(db))
        run(statement);
    for (const QString& statement : PhotoSchemaStatements(db))
        run(statement);
    creating.Commit();
}

namespace {
QString SchemaResource(const QString& name) {
    QFile file(QStringLiteral(":/") + name);
    // A missing resource gives an empty text rather than an error; SchemaColumns then finds no
    // tables at all.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

QString BuiltInSchema() {
    Q_INIT_RESOURCE(schema); // the resource lives in a static library: make sure it is linked in
    return SchemaResource(QStringLiteral("schema.sql"));
}

QString BuiltInAuditSchema() {
    // Each accessor registers the resource itself, so whichever one is called first finds it.
    Q_INIT_RESOURCE(schema);
    return SchemaResource(QStringLiteral("audit.sql"));
}

QString BuiltInPhotoSchema() {
    Q_INIT_RESOURCE(schema);
    return SchemaResource(QStringLiteral("photos.sql"));
}
