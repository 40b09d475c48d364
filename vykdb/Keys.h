#pragma once

#include <QSqlDatabase>
#include <QStringList>

// The tables of the six whose id is not yet their primary key (databases of older installations).
QStringList TablesWithoutKey(const QSqlDatabase& db);

// Makes id the primary key of table, inside the caller's transaction. PostgreSQL adds the key; SQLite cannot add
// one to a table, so the table is made anew as the built-in schema has it, with its rows, indexes and triggers.
// Throws Exception when the table holds what a key refuses, or has columns the schema does not know.
void AddKey(const QSqlDatabase& db, const QString& table);
