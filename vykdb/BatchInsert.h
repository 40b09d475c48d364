#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <vector>

// Inserts rows into one table many at a time: one prepared statement of kRows rows, one more for what is left at
// the end. A round trip per row would make an import of years of journal take an hour on a server database.
class TBatchInsert {
public:
    static constexpr int kRows = 200;

    TBatchInsert(const QSqlDatabase& db, const QString& table, const QStringList& columns);
    // Drops the prepared statement under the statement bound: a silent server is not waited for.
    ~TBatchInsert();
    TBatchInsert(const TBatchInsert&) = delete;
    TBatchInsert& operator=(const TBatchInsert&) = delete;

    // Adds a row (one value per column); runs the batch when it is full. Throws Exception when the database
    // refuses it.
    void Add(const std::vector<QVariant>& row);
    // Writes what is left.
    void Flush();

private:
    QString Statement(int rows) const;
    void Run(QSqlQuery& query, int rows);

    QSqlDatabase Db;
    QString Table;
    QStringList Columns;
    QSqlQuery Full;
    std::vector<QVariant> Pending;
};
