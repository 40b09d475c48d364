/*
 * Finds which of the schema's tables lack a primary key and adds one on id. PostgreSQL gets a
 * single ALTER TABLE. SQLite cannot add a key, so the table is rebuilt: the built-in schema's
 * statement creates a copy under a temporary name, the rows are copied over by column name, the
 * old table is dropped and the copy is renamed. The old table's indexes and triggers are read
 * before the drop and run again afterwards. The driver is told by its name alone.
 */
#include "Keys.h"

#include "Exception.h"
#include "Schema.h"
#include "Sql.h"
#include "SqlDialect.h"

#include <QRegularExpression>

namespace {

bool IsSqlite(const QSqlDatabase& db) {
    return db.driverName() != QLatin1String("QPSQL");
}

QStringList SqliteColumns(const QSqlDatabase& db, const QString& table) {
    QStringList columns;
    for (const QSqlRecord& row : Rows(db, QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        columns.append(row.value(QStringLiteral("name")).toString());
    return columns;
}

bool HasKey(const QSqlDatabase& db, const QString& table) {
    if (IsSqlite(db)) {
        for (const QSqlRecord& row : Rows(db, QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            if (row.value(QStringLiteral("name")).toString() == QLatin1String("id"))
                return row.value(QStringLiteral("pk")).toInt() > 0;
        return false;
    }
    return Rows(db,
                QStringLiteral("select count(*) from information_schema.table_constraints where constraint_type = "
                               "'PRIMARY KEY' and table_schema = current_schema() and table_name = ?"),
                {table})
               .value(0)
               .value(0)
               .toInt() > 0;
}

// The table's statement of the built-in schema, creating it under another name.
QString KeyedTableStatement(const QSqlDatabase& db, const QString& table, const QString& name) {
    // The pattern is anchored and needs the opening parenthesis right after the name, so the table
    // measure does not match a statement that begins "CREATE TABLE measure_x (".
    const QRegularExpression start(QStringLiteral("^CREATE TABLE %1\\s*\\(").arg(table),
                                   QRegularExpression::CaseInsensitiveOption);
    // statement is taken by value so that replace can change this copy; the exception is thrown
    // only when no statement matches.
    for (QString statement : TSqlDialect::Of(db).SchemaStatements(BuiltInSchema()))
        if (statement.contains(start))
            return statement.replace(start, QStringLiteral("CREATE TABLE %1 (").arg(name));
    throw Exception(QStringLiteral("the built-in schema does not create %1").arg(table).toStdString());
}

void RebuildSqliteTable(const QSqlDatabase& db, const QString& table) {
    const QString keyed = QStringLiteral("vykdb_keyed_") + table;
    Exec(db, KeyedTableStatement(db, table, keyed));
    const QStringList columns = SqliteColumns(db, keyed);
    QStringList unknown;
    // These are columns of the old table that the new one lacks; copying would drop their values,
    // so the rebuild stops before anything is copied.
    for (const QString& column : SqliteColumns(db, table))
        if (!columns.contains(column))
            unknown.append(column);
    // their values would be lost in the new table
    if (!unknown.isEmpty())
        throw Exception(QStringLiteral("%1 has columns the schema does not know (%2); its key is left to a person")
                            .arg(table, unknown.join(QStringLiteral(", ")))
                            .toStdString());
    QStringList quoted;
    for (const QString& column : columns)
        quoted.append(Quoted(column));
    // the table's own indexes and triggers, its old per-id index too, come back as they were
    QStringList extras;
    // Read before the drop, because SQLite drops a table's indexes and triggers with it. They are
    // run again after the rename, once the table has its own name back.
    for (const QSqlRecord& row : Rows(db,
                                      QStringLiteral("select sql from sqlite_master where tbl_name = ? and type in "
                                                     "('index', 'trigger') and sql is not null"),
                                      {table}))
        extras.append(row.value(0).toString());
    // The copy is by column name, so column order does not matter. A row the new key refuses makes
    // this insert fail, and the old table has not been dropped yet.
    Exec(db,
         QStringLiteral("insert into %1 (%2) select %2 from %3").arg(keyed, quoted.join(QStringLiteral(", ")), table));
    Exec(db, QStringLiteral("drop table %1").arg(table));
    // The renamed copy keeps the schema's definition under the table's own name.
    Exec(db, QStringLiteral("alter table %1 rename to %2").arg(keyed, table));
    for (const QString& statement : extras)
        Exec(db, statement);
}

} // namespace

QStringList TablesWithoutKey(const QSqlDatabase& db) {
    QStringList tables;
    // The result follows the order of SchemaTables.
    for (const QString& table : SchemaTables())
        if (!HasKey(db, table))
            tables.append(table);
    return tables;
}

void AddKey(const QSqlDatabase& db, const QString& table) {
    if (IsSqlite(db))
        RebuildSqliteTable(db, table);
    else
        Exec(db, QStringLiteral("ALTER TABLE %1 ADD PRIMARY KEY (id)").arg(table));
}
