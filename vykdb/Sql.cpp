#include "Sql.h"

#include "Exception.h"
#include "Schema.h"
#include "SqlDialect.h"

#include "AnswerBound.h"

#include <QSqlError>
#include <QSqlField>

namespace {

// The failure's text: a server that stayed silent is said so, in the words the stations use.
QString Failure(const QString& statement, const QSqlError& error, bool timedOut) {
    if (timedOut)
        return QStringLiteral("the database server did not answer for %1 s (сервер базы данных не отвечает дольше %1 с)\nSQL : %2")
            .arg(kAnswerSeconds)
            .arg(statement);
    return QStringLiteral("SQL : %1\n%2").arg(statement, error.text());
}

} // namespace

QSqlQuery Exec(const QSqlDatabase& db, const QString& statement, const QVariantList& values) {
    // every round trip waits for a silent server at most the statement bound; the rows come whole with the
    // statement (not forward-only), so reading them later waits for nobody
    TAnswerBound bound(db);
    QSqlQuery query(db);
    bool done = false;
    if (values.isEmpty()) {
        done = query.exec(statement);
    } else if (query.prepare(statement)) {
        for (const QVariant& value : values)
            query.addBindValue(value);
        done = query.exec();
    }
    if (!done)
        throw Exception(Failure(statement, query.lastError(), bound.Expired()).toStdString());
    if (!values.isEmpty() && !query.isSelect())
        query.clear(); // the server drops the prepared statement now, under the bound, not in some destructor
    return query;
}

QList<QSqlRecord> Rows(const QSqlDatabase& db, const QString& statement, const QVariantList& values) {
    TAnswerBound bound(db);
    QSqlQuery query = Exec(db, statement, values);
    QList<QSqlRecord> rows;
    while (query.next())
        rows.append(query.record());
    query.clear();
    return rows;
}

void Rollback(const QSqlDatabase& db) {
    TAnswerBound bound(db);
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
}

QString SqlValueText(const QVariant& value) {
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
        columns.append(row.fieldName(i) + QLatin1Char('=') + SqlValueText(row.value(i)));
    return columns.join(QStringLiteral(", "));
}

QString Quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

TTransactionScope BeginTransaction(const QSqlDatabase& db, const QString& begin) {
    return TTransactionScope([db](const QString& statement) { Exec(db, statement); }, [db] { Rollback(db); }, begin);
}

TTransactionScope BeginWritingEveryTable(const QSqlDatabase& db) {
    const TSqlDialect& dialect = TSqlDialect::Of(db);
    TTransactionScope writing = BeginTransaction(db, dialect.BeginStatement());
    for (const QString& table : SchemaTables())
        if (const QString lock = dialect.LockForIdAllocation(table); !lock.isEmpty())
            writing.Exec(lock);
    return writing;
}
