/*
 * Reads rows in ascending key order above a starting key, through one interface that Open backs
 * with one of two readers. On SQLite, when the driver exposes its native handle, one prepared
 * statement is stepped over the whole result. Elsewhere a keyed query is rerun page by page, with
 * each row's values copied to UTF-8 bytes. Callers call Next until it returns false, and read
 * Bytes, Null or Int for the current row.
 */
#include "AuditRowReader.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "Exception.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <limits>
#include <sqlite3.h>
#include <vector>

namespace {

// Example: columns "id, hash", from "audit", key "id" and condition "tbl = 'x'" give: select id,
// hash from audit where id > cast(? as bigint) and (tbl = 'x') order by id.
QString Select(const QString& columns, const QString& from, const QString& key, const QString& condition) {
    return QStringLiteral("select %1 from %2 where %3 > cast(? as bigint)%4 order by %3")
        .arg(columns, from, key, condition.isEmpty() ? QString() : QStringLiteral(" and (%1)").arg(condition));
}

// SQLite: one statement stepped to its end on the connection's own handle.
class TSqliteReader : public TAuditRowReader {
public:
    TSqliteReader(sqlite3* db, const QString& sql, qint64 above) : Db(db) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &Statement, nullptr) != SQLITE_OK)
            Fail(sql);
        // The single placeholder is the lower bound on the key.
        sqlite3_bind_int64(Statement, 1, above);
    }
    ~TSqliteReader() override { sqlite3_finalize(Statement); }
    bool Next() override {
        const int step = sqlite3_step(Statement);
        if (step == SQLITE_ROW)
            return true;
        if (step != SQLITE_DONE)
            Fail(QString::fromUtf8(sqlite3_sql(Statement)));
        return false;
    }
    QByteArrayView Bytes(int column) override {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(Statement, column));
        // A NULL gives an empty view. Any view points into SQLite's memory and holds only until
        // the statement steps again.
        return data ? QByteArrayView(data, sqlite3_column_bytes(Statement, column)) : QByteArrayView();
    }
    bool Null(int column) override { return sqlite3_column_type(Statement, column) == SQLITE_NULL; }

private:
    [[noreturn]] void Fail(const QString& sql) {
        throw Exception(QStringLiteral("Журнал изменений не проверен: %1\nSQL : %2")
                            .arg(QString::fromUtf8(sqlite3_errmsg(Db)), sql)
                            .toStdString());
    }
    sqlite3* Db;
    sqlite3_stmt* Statement = nullptr;
};

// Elsewhere: pages of rows by key, each page's values kept as UTF-8 until the next row.
class TPagedReader : public TAuditRowReader {
public:
    TPagedReader(const QSqlDatabase& db, const QString& sql, qint64 above)
        : Db(db), Sql(sql + QStringLiteral(" limit %1").arg(kPage)), Above(above), Query(db) {
        // buffered: the check runs other statements between rows, which would end a result read row by row
        Query.setForwardOnly(false);
        Query.prepare(Sql);
    }
    bool Next() override {
        for (;;) {
            if (!PageOpen) {
                if (Done)
                    return false;
                Query.bindValue(0, Above);
                if (!RunWatched(Query))
                    throw Exception(StatementFailure(Db, Sql, Query.lastError()).toStdString());
                PageOpen = true;
                RowsInPage = 0;
            }
            if (Query.next()) {
                ++RowsInPage;
                const int columns = Query.record().count();
                Values.resize(size_t(columns));
                NullFlags.resize(size_t(columns));
                for (int i = 0; i < columns; ++i) {
                    const QVariant value = Query.value(i);
                    NullFlags[size_t(i)] = value.isNull();
                    // a NULL is empty, as the audit writes it (a NULL number would read as "0")
                    Values[size_t(i)] = value.isNull() ? QByteArray() : value.toString().toUtf8();
                }
                // The first column must be the key, since its value becomes the lower bound of the
                // next page.
                Above = Query.value(0).toLongLong();
                return true;
            }
            // With kPage 20000, a page of 20000 rows leads to one more query, which may return
            // nothing; a page of 7 rows ends the read.
            Query.finish();
            PageOpen = false;
            Done = RowsInPage < kPage; // a page short of full was the last
        }
    }
    // The view points into Values and is overwritten by the next call to Next.
    QByteArrayView Bytes(int column) override { return Values[size_t(column)]; }
    bool Null(int column) override { return NullFlags[size_t(column)]; }

private:
    static constexpr int kPage = 20000;
    QSqlDatabase Db;
    QString Sql;
    qint64 Above;
    QSqlQuery Query;
    bool PageOpen = false, Done = false;
    int RowsInPage = 0;
    std::vector<QByteArray> Values;
    std::vector<bool> NullFlags;
};

} // namespace

// Parses the column's bytes as a number; a NULL or text that is not a whole number gives 0.
qint64 TAuditRowReader::Int(int column) { return Bytes(column).toLongLong(); }

std::unique_ptr<TAuditRowReader> TAuditRowReader::Open(const QSqlDatabase& db, const QString& columns, const QString& from,
                                                       const QString& key, const QString& condition, qint64 above) {
    const QString sql = Select(columns, from, key, condition);
    if (db.driverName() == QLatin1String("QSQLITE")) {
        const QVariant handle = db.driver()->handle();
        // The native reader is used only when the handle is typed sqlite3* and not null. Otherwise
        // the paged reader is used, even on SQLite.
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            if (auto* sqlite = *static_cast<sqlite3* const*>(handle.data()))
                return std::make_unique<TSqliteReader>(sqlite, sql, above);
    }
    return std::make_unique<TPagedReader>(db, sql, above);
}
