#include "Sql.h"

#include "Exception.h"
#include "Schema.h"
#include "SqlDialect.h"

#include <QSqlError>
#include <QSqlField>

QSqlQuery Exec(const QSqlDatabase& db, const QString& statement, const QVariantList& values) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool done = false;
    if (values.isEmpty()) {
        done = query.exec(statement);
    } else if (query.prepare(statement)) {
        for (const QVariant& value : values)
            query.addBindValue(value);
        done = query.exec();
    }
    if (!done)
        throw Exception(QStringLiteral("SQL : %1\n%2").arg(statement, query.lastError().text()).toStdString());
    return query;
}

QList<QSqlRecord> Rows(const QSqlDatabase& db, const QString& statement, const QVariantList& values) {
    QSqlQuery query = Exec(db, statement, values);
    QList<QSqlRecord> rows;
    while (query.next())
        rows.append(query.record());
    return rows;
}

QString ValueText(const QVariant& value) {
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
        return QLatin1Char('\'') + value.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    return value.toString();
}

QString RowText(const QSqlRecord& row) {
    QStringList columns;
    for (int i = 0; i < row.count(); ++i)
        columns.append(row.fieldName(i) + QLatin1Char('=') + ValueText(row.value(i)));
    return columns.join(QStringLiteral(", "));
}

QString Quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

void BeginWritingEveryTable(const QSqlDatabase& db) {
    const TSqlDialect& dialect = TSqlDialect::Of(db);
    Exec(db, dialect.BeginStatement());
    try {
        for (const QString& table : SchemaTables())
            if (const QString lock = dialect.LockForIdAllocation(table); !lock.isEmpty())
                Exec(db, lock);
    } catch (...) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}
