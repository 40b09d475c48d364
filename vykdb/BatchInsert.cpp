/*
 * Collects rows in Pending and writes them as multi-row inserts. Add appends a row's values, and
 * once kRows rows are waiting it prepares Full a single time and reruns it for each later batch.
 * Flush prepares a one-off statement sized to the rows still waiting. Run binds Pending by
 * position and clears it only after the statement succeeds, so a refused batch leaves its rows
 * pending. The destructor does not write anything, so Flush must come before it.
 */
#include "BatchInsert.h"

#include "AnswerBound.h"

#include "Exception.h"
#include "Sql.h"

#include <QSqlError>

TBatchInsert::TBatchInsert(const QSqlDatabase& db, const QString& table, const QStringList& columns)
    : Db(db), Table(table), Columns(columns), Full(db) {
    Pending.reserve(size_t(kRows) * size_t(columns.size()));
}

QString TBatchInsert::Statement(int rows) const {
    QStringList quoted;
    for (const QString& column : Columns)
        quoted.append(Quoted(column));
    const QString one = QLatin1Char('(') + QStringList(Columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringLiteral("insert into %1 (%2) values %3")
        .arg(Table, quoted.join(QLatin1Char(',')), QStringList(rows, one).join(QLatin1Char(',')));
}

TBatchInsert::~TBatchInsert() {
    TAnswerBound bound(Full.driver());
    Full.clear();
}

void TBatchInsert::Run(QSqlQuery& query, int rows) {
    TAnswerBound bound(query.driver());
    // Values are bound in row order. With 3 columns and 200 rows, positions 0 to 599 take
    // Pending[0] to Pending[599].
    for (qsizetype i = 0; i < qsizetype(rows) * Columns.size(); ++i)
        query.bindValue(int(i), Pending[size_t(i)]);
    if (!query.exec())
        throw Exception(QStringLiteral("%1: %2").arg(Table, query.lastError().text()).toStdString());
    Pending.clear();
}

void TBatchInsert::Add(const std::vector<QVariant>& row) {
    Pending.insert(Pending.end(), row.begin(), row.end());
    if (Pending.size() < size_t(kRows) * size_t(Columns.size()))
        return;
    // An empty lastQuery means Full has never been prepared, so the full-size statement is built
    // only on the first full batch.
    if (Full.lastQuery().isEmpty() && !Full.prepare(Statement(kRows)))
        throw Exception(QStringLiteral("%1: %2").arg(Table, Full.lastError().text()).toStdString());
    Run(Full, kRows);
}

void TBatchInsert::Flush() {
    if (Pending.empty())
        return;
    QSqlQuery rest(Db);
    // With 450 rows added, two full batches of 200 have already run, and this builds a statement
    // with 50 tuples.
    const int rows = int(Pending.size() / size_t(Columns.size()));
    if (!rest.prepare(Statement(rows)))
        throw Exception(QStringLiteral("%1: %2").arg(Table, rest.lastError().text()).toStdString());
    Run(rest, rows);
}
