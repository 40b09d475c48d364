/*
 * Builds the text and the SHA-256 hex hash that chain each audit record to the one before it, once
 * from QStrings and once from raw UTF-8 bytes, which must give identical results. It also fixes
 * which tables and columns are audited and renders a row as "column=value" lines. The single
 * audit_head row (id 1) holds the chain's last id and hash: ReadAuditHead only reads it, while
 * AppendAudit locks it, numbers and hashes the new records from it, inserts them and writes it
 * back. AppendAudit relies on the caller's open transaction to hold that lock and to undo
 * everything if it raises.
 */
#include "AuditTrail.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "Exception.h"
#include "Schema.h"
#include "SqlDialect.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

// 64 zeros, the length of a SHA-256 hex hash: the previous hash of record 1, and where a walk from
// id 0 starts.
const QString kAuditGenesis = QString(64, QLatin1Char('0'));

namespace {

// Backslashes are replaced first so the ones added for line breaks are not doubled: a value
// holding a real line break becomes backslash-n, while a value holding the two characters
// backslash and n becomes backslash-backslash-n, so the two stay distinct.
QString Escaped(QString text) {
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return text;
}

// The failure is handed to the connection tracking before the exception is raised, with the
// driver's own text.
[[noreturn]] void Fail(const QSqlDatabase& db, const QString& what, const QSqlQuery& query) {
    NoteConnectionFailure(db, query.lastError());
    throw Exception(QStringLiteral("Журнал изменений: %1: %2").arg(what, DriverText(query.lastError())).toStdString());
}

} // namespace

// Must stay byte for byte equal to Escaped followed by a line break, or hashes computed by the
// check would differ from those written by AppendAudit.
void AppendAuditField(QByteArray& text, QByteArrayView field) {
    // in UTF-8 these bytes are never part of another character: escaping bytes is escaping characters
    for (const char c : field) {
        if (c == '\\')
            text += "\\\\";
        else if (c == '\n')
            text += "\\n";
        else if (c == '\r')
            text += "\\r";
        else
            text += c;
    }
    text += '\n';
}

QByteArray AuditHashOfBytes(QByteArrayView previousHash, QByteArrayView canonicalText) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(previousHash);
    hash.addData(canonicalText);
    return hash.result().toHex();
}

// The field order and the decimal form of Id and RowId are part of every stored hash; reordering
// or adding a field makes every existing record fail the check. The order must match audit columns
// 0 to 10 as the verifier reads them, and Hash itself is left out.
QString AuditCanonicalText(const TAuditRecord& r) {
    const QString fields[] = {QString::number(r.Id), r.At,    r.Station,
                              r.Operator,            r.Approver, r.Act,
                              r.Table,               QString::number(r.RowId), r.Before,
                              r.After,               r.PrevHash};
    QString text;
    for (const QString& field : fields)
        text += Escaped(field) + QLatin1Char('\n');
    return text;
}

// Both strings go to UTF-8 so that the result equals AuditHashOfBytes over the bytes stored in the
// database.
QString AuditHash(const QString& previousHash, const QString& canonicalText) {
    return QString::fromLatin1(AuditHashOfBytes(previousHash.toUtf8(), canonicalText.toUtf8()));
}

// Local time with milliseconds, in an order that sorts as text.
QString AuditMoment() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz")); }

// Built once on first call. The photos table comes after the schema's tables, and the verifier's
// per-table state vector is indexed in this order.
const QStringList& AuditedTables() {
    static const QStringList tables = SchemaTables() + QStringList{QStringLiteral("photos")};
    return tables;
}

// For photos the image columns are left out; only their sha256 column is kept.
const QStringList& AuditedColumns(const QString& table) {
    static const QStringList photos = {QStringLiteral("id"),          QStringLiteral("msr_id"),   QStringLiteral("weigh_id"),
                                       QStringLiteral("camera"),      QStringLiteral("camera_name"), QStringLiteral("taken_at"),
                                       QStringLiteral("width"),       QStringLiteral("height"),   QStringLiteral("sha256")};
    return table == QLatin1String("photos") ? photos : SchemaColumns(table);
}

QString AuditRowText(const QString& table, const QSqlRecord& row) {
    const QStringList& columns = AuditedColumns(table);
    QString text;
    // Columns are paired with values by position, so the row must come from AuditRowSelect. A NULL
    // and an empty string both give "name=", so the text cannot tell them apart.
    for (int i = 0; i < columns.size() && i < row.count(); ++i) {
        const QVariant value = row.value(i);
        text += columns[i] + QLatin1Char('=') + (value.isNull() ? QString() : Escaped(value.toString())) +
                QLatin1Char('\n');
    }
    return text;
}

// Splits at the first '=', so values may hold '='. A line without one gives the whole line as the
// column and an empty value. Values are returned still escaped. Splitting on line breaks is sound
// because escaped values hold none.
QList<std::pair<QString, QString>> AuditFields(const QString& text) {
    QList<std::pair<QString, QString>> fields;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        fields.append({line.left(equals), equals < 0 ? QString() : line.mid(equals + 1)});
    }
    return fields;
}

// Column names are double-quoted; the table name is used as given.
QString AuditRowSelect(const QString& table) {
    QStringList quoted;
    for (const QString& column : AuditedColumns(table))
        quoted.append(QLatin1Char('"') + column + QLatin1Char('"'));
    return QStringLiteral("select %1 from %2").arg(quoted.join(QStringLiteral(", ")), table);
}

TAuditHead ReadAuditHead(const QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!RunWatched(query, QStringLiteral("select last_id, last_hash from audit_head where id = 1")))
        Fail(db, QStringLiteral("не читается его последняя запись"), query);
    if (!query.next())
        throw Exception("Журнал изменений повреждён: нет строки его последней записи (audit_head).");
    return {query.value(0).toLongLong(), query.value(1).toString()};
}

// An empty list returns before taking the lock and leaves the head unchanged.
void AppendAudit(const QSqlDatabase& db, QList<TAuditRecord>& records) {
    if (records.isEmpty())
        return;
    // one head row, locked for the append: every station's rows follow one another in one chain
    QSqlQuery query(db);
    // The row lock lasts until the caller's transaction ends, so a second station's append waits,
    // then reads the head this one wrote.
    if (!RunWatched(query, QStringLiteral("select last_id, last_hash from audit_head where id = 1") +
                               TSqlDialect::Of(db).RowLock(true)))
        Fail(db, QStringLiteral("не читается его последняя запись"), query);
    if (!query.next())
        throw Exception("Журнал изменений повреждён: нет строки его последней записи (audit_head).");
    qint64 lastId = query.value(0).toLongLong();
    QString lastHash = query.value(1).toString();
    // Closes the result set before other statements run on the connection; the lock stays with the
    // transaction.
    query.finish();

    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("insert into audit (id, at, station, operator, approver, act, tbl, row_id, "
                                       "before_text, after_text, prev_hash, hash) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                       "?, ?)")))
        Fail(db, QStringLiteral("запись не добавлена"), insert);
    // Example: head (5, H5) with two records gives id 6 with PrevHash H5 and Hash SHA(H5 + text6),
    // then id 7 with PrevHash H6; the head becomes (7, H7). PrevHash is set before hashing because
    // it is the last field of the canonical text.
    for (TAuditRecord& record : records) {
        record.Id = ++lastId;
        record.PrevHash = lastHash;
        record.Hash = AuditHash(lastHash, AuditCanonicalText(record));
        lastHash = record.Hash;
        // an empty text must bind as the empty text, not as NULL
        const auto text = [](const QString& value) { return value.isNull() ? QStringLiteral("") : value; };
        const QVariant values[] = {record.Id,           text(record.At),     text(record.Station),
                                   text(record.Operator), text(record.Approver), text(record.Act),
                                   text(record.Table),  record.RowId,        text(record.Before),
                                   text(record.After),  record.PrevHash,     record.Hash};
        int i = 0;
        for (const QVariant& value : values)
            insert.bindValue(i++, value);
        if (!RunWatched(insert))
            Fail(db, QStringLiteral("запись не добавлена"), insert);
    }
    QSqlQuery head(db);
    // The head is written last. If this fails, the exception makes the caller roll back the
    // inserted records too.
    head.prepare(QStringLiteral("update audit_head set last_id = ?, last_hash = ? where id = 1"));
    head.addBindValue(lastId);
    head.addBindValue(lastHash);
    if (!RunWatched(head))
        Fail(db, QStringLiteral("не обновлена его последняя запись"), head);
}
