#pragma once

#include <QByteArrayView>
#include <limits>
#include <QSqlDatabase>
#include <QString>
#include <memory>

// Reads the rows of one ordered select for the audit's check, as UTF-8 bytes: on SQLite straight from its statement
// (millions of rows without a QVariant each), elsewhere through Qt in pages by key, so a server's client never
// holds the whole result. Raises when the select fails.
class TAuditRowReader {
public:
    virtual ~TAuditRowReader() = default;
    virtual bool Next() = 0;
    // The column's bytes, valid until the next Next; a NULL is empty.
    virtual QByteArrayView Bytes(int column) = 0;
    virtual bool Null(int column) = 0;
    qint64 Int(int column);

    // columns: "select <columns> from <from>"; rows with key > above, and condition (may be empty), ordered by key
    // (the first column, an integer).
    static std::unique_ptr<TAuditRowReader> Open(const QSqlDatabase& db, const QString& columns, const QString& from,
                                                 const QString& key, const QString& condition = {},
                                                 qint64 above = std::numeric_limits<qint64>::min());
};
