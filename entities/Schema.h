#pragma once

#include <QSqlDatabase>
#include <QStringList>

// The six tables of the program.
const QStringList& SchemaTables();

// The columns of one of the six tables, as the schema text names them (without quotes); empty for another name.
const QStringList& SchemaColumns(const QString& table);

// The tables of the six that already exist in db.
QStringList ExistingTables(const QSqlDatabase& db);

// Creates the six tables and their indexes, and the operators and audit tables, in one transaction from the schema text (dist/schema.sql). Throws
// Exception naming the failing statement; nothing is created then.
void CreateSchema(const QSqlDatabase& db, const QString& schema);

// The schema text built into the program.
QString BuiltInSchema();

// The operators and audit tables' text built into the program.
QString BuiltInAuditSchema();

// The photos table's text built into the program.
QString BuiltInPhotoSchema();
