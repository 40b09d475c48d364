#include "SqlDialect.h"

#include "DatabaseError.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {

// The schema marks the time-stamp columns; PostgreSQL must compare them byte by byte so text order is time order.
const QString kTimeStampCollation = QStringLiteral("/*TIMESTAMP_COLLATION*/");
// The schema marks the columns of images: a BLOB in SQLite, a BYTEA in PostgreSQL.
const QString kBinary = QStringLiteral("/*BINARY*/");

QStringList SplitStatements(const QString& schema) {
    QString text = schema;
    text.remove(QRegularExpression(QStringLiteral("--[^\n]*")));
    QStringList statements;
    for (const QString& part : text.split(QLatin1Char(';'))) {
        const QString statement = part.trimmed();
        if (!statement.isEmpty())
            statements.append(statement);
    }
    return statements;
}

QString FirstValue(const QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    return query.exec(statement) && query.next() ? query.value(0).toString() : QString();
}

// A failure's reason for the operator, with the driver's words as the detail.
QString Explained(const TSqlDialect& dialect, const QSqlError& error) {
    QString reason = dialect.FailureReason(error);
    if (reason.isEmpty())
        reason = QStringLiteral("база данных не может быть использована");
    return reason + QLatin1Char('\n') + DriverText(error);
}

const QString kBusy = QStringLiteral("база данных занята другой станцией или программой дольше %1 с")
                          .arg(TSqlDialect::kWaitSeconds);

class SqliteDialect : public TSqlDialect {
public:
    QString ConnectOptions() const override {
        return QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kWaitSeconds * 1000);
    }
    QString PrepareSession(const QSqlDatabase& db) const override {
        // The first statements also prove that the file is a database at all. A 64 MiB page cache and a memory
        // map of up to 1 GiB (a million measurements) keep lookups in a large journal as fast as in a small one.
        QSqlQuery pragma(db);
        if (!pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
            return Explained(*this, pragma.lastError());
        // a saved weighing must survive a power cut: a database that cannot keep a write-ahead journal (a
        // temporary or in-memory one, which a damaged path can lead to) is not the station's database
        if (!pragma.next() || pragma.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return QStringLiteral("база данных не ведёт журнал записи (режим %1): это не файл базы данных станции")
                .arg(pragma.isValid() ? pragma.value(0).toString() : QString());
        for (const char* statement : {"PRAGMA synchronous=FULL", "PRAGMA cache_size=-65536", "PRAGMA mmap_size=1073741824"})
            if (!pragma.exec(QLatin1String(statement)))
                return Explained(*this, pragma.lastError());
        return {};
    }
    QString WriteProblem(const QSqlDatabase& db) const override {
        // writing the header's user version back unchanged, then rolling back: it fails exactly where a save would
        QSqlQuery probe(db);
        const QString version = FirstValue(db, QStringLiteral("PRAGMA user_version"));
        QString problem;
        if (probe.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            if (!probe.exec(QStringLiteral("PRAGMA user_version=%1").arg(version.toInt())))
                problem = Explained(*this, probe.lastError());
            probe.exec(QStringLiteral("ROLLBACK"));
        } else if (!IsBusy(probe.lastError())) { // another station writing now is no fault of this database
            problem = Explained(*this, probe.lastError());
        }
        return problem;
    }
    QString FailureReason(const QSqlError& error) const override {
        switch (error.nativeErrorCode().toInt() & 0xFF) {
        case 5: // SQLITE_BUSY
        case 6: return kBusy; // SQLITE_LOCKED
        case 8: return QStringLiteral("файл базы данных доступен только для чтения"); // SQLITE_READONLY
        case 10: return QStringLiteral("ошибка чтения или записи диска"); // SQLITE_IOERR
        case 11: // SQLITE_CORRUPT
        case 26: return QStringLiteral("файл повреждён или не является базой данных"); // SQLITE_NOTADB
        case 13: return QStringLiteral("диск заполнен"); // SQLITE_FULL
        case 14: return QStringLiteral("файл базы данных не открывается"); // SQLITE_CANTOPEN
        default: break;
        }
        return {};
    }
    static bool IsBusy(const QSqlError& error) {
        const int code = error.nativeErrorCode().toInt() & 0xFF;
        return code == 5 || code == 6;
    }
    QStringList SchemaStatements(const QString& schema) const override {
        return SplitStatements(QString(schema).remove(kTimeStampCollation).replace(kBinary, QStringLiteral("BLOB")));
    }
    // IMMEDIATE takes the write lock at once: reading the highest id and inserting cannot be split by another writer.
    QString BeginStatement() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    QString LockForIdAllocation(const QString&) const override { return {}; }
    QString RowLock(bool) const override { return {}; }
    // the other stations read the file's change counter instead
    QString AnnounceStatement() const override { return {}; }
    bool IsRetryable(const QSqlError&) const override { return false; }
    // SQLite answers its COMMIT in process: the outcome is never in doubt
    QString CommitTicketStatement() const override { return {}; }
    QString CommitStatusStatement(qint64) const override { return {}; }
    bool CommitInDoubt(const QSqlError&) const override { return false; }
    QString EndOrphanedTransactionStatement(int, qint64) const override { return {}; }
    QString VersionText(const QSqlDatabase& db) const override {
        return QStringLiteral("QSQLITE, SQLite %1, Qt %2")
            .arg(FirstValue(db, QStringLiteral("select sqlite_version()")), QString::fromLatin1(qVersion()));
    }
    bool TableExists(const QSqlDatabase& db, const QString& table) const override {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?"));
        query.addBindValue(table);
        return query.exec() && query.next() && query.value(0).toInt() > 0;
    }
};

class PostgresDialect : public TSqlDialect {
public:
    // A server that takes the connection and then never answers is given up after the same time.
    // Keepalive probes and a bound on unacknowledged data notice a network gone silent under an idle or a
    // sending connection.
    QString ConnectOptions() const override {
        return QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=%1;keepalives_interval=2;"
                              "keepalives_count=2;tcp_user_timeout=%2")
            .arg(kWaitSeconds)
            .arg(kWaitSeconds * 1000);
    }
    // A station stopped in the middle of a save holds the id-allocation lock: the others wait this long, then fail.
    // The server ends a transaction its station left idle, and probes a connection gone quiet, so a station cut
    // off mid-save does not keep every other station out until the kernel's two-hour keepalive gives up.
    QString PrepareSession(const QSqlDatabase& db) const override {
        QSqlQuery setting(db);
        const QString set = QStringLiteral("set_config('%1', '%2', false)");
        const QStringList settings = {
            set.arg(QStringLiteral("lock_timeout"), QStringLiteral("%1s").arg(kWaitSeconds)),
            set.arg(QStringLiteral("idle_in_transaction_session_timeout"), QStringLiteral("%1s").arg(kIdleTransactionSeconds)),
            set.arg(QStringLiteral("tcp_keepalives_idle")).arg(kServerKeepaliveIdleSeconds),
            set.arg(QStringLiteral("tcp_keepalives_interval")).arg(kServerKeepaliveIntervalSeconds),
            set.arg(QStringLiteral("tcp_keepalives_count")).arg(kServerKeepaliveCount),
        };
        if (!setting.exec(QStringLiteral("select ") + settings.join(QStringLiteral(", "))))
            return Explained(*this, setting.lastError());
        return {};
    }
    QString WriteProblem(const QSqlDatabase& db) const override {
        const QString writable = FirstValue(
            db, QStringLiteral("select current_setting('transaction_read_only') = 'off' "
                               "and has_table_privilege('measure', 'INSERT, UPDATE') "
                               "and has_table_privilege('weighs', 'INSERT, UPDATE') "
                               "and has_table_privilege('records', 'INSERT, UPDATE, DELETE')"));
        return writable == QLatin1String("true") ? QString()
                                                  : QStringLiteral("нет права записи в базу данных, или сервер "
                                                                   "принимает только чтение");
    }
    QString FailureReason(const QSqlError& error) const override {
        const QString state = error.nativeErrorCode();
        if (state == QLatin1String("55P03"))
            return kBusy;
        if (state == QLatin1String("53100"))
            return QStringLiteral("диск сервера базы данных заполнен");
        if (state == QLatin1String("25006") || state == QLatin1String("42501"))
            return QStringLiteral("нет права записи в базу данных, или сервер принимает только чтение");
        if (IsConnectionFailure(error)) {
            if (DriverText(error).contains(QLatin1String("timeout"), Qt::CaseInsensitive))
                return QStringLiteral("сервер базы данных не отвечает дольше %1 с").arg(kWaitSeconds);
            return QStringLiteral("нет связи с сервером базы данных");
        }
        return {};
    }
    QStringList SchemaStatements(const QString& schema) const override {
        return SplitStatements(
            QString(schema).replace(kTimeStampCollation, QStringLiteral("COLLATE \"C\"")).replace(kBinary, QStringLiteral("BYTEA")));
    }
    QString BeginStatement() const override { return QStringLiteral("BEGIN"); }
    // Readers go on; a second allocator waits until this transaction ends.
    QString LockForIdAllocation(const QString& table) const override {
        return QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(table);
    }
    QString RowLock(bool exclusive) const override {
        return exclusive ? QStringLiteral(" FOR UPDATE") : QStringLiteral(" FOR SHARE");
    }
    QString AnnounceStatement() const override {
        // the channel of the database's schema: stations on other schemas of one server are not disturbed
        return QStringLiteral("select pg_notify('%1_' || current_schema(), :payload)").arg(QLatin1String(kChangeChannel));
    }
    bool IsRetryable(const QSqlError& error) const override {
        const QString state = error.nativeErrorCode();
        return state == QLatin1String("40P01") || state == QLatin1String("40001");
    }
    QString CommitTicketStatement() const override {
        return QStringLiteral("select txid_current(), pg_backend_pid()");
    }
    static bool IsConnectionFailure(const QSqlError& error) {
        const QString state = error.nativeErrorCode();
        return state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")) ||
               error.type() == QSqlError::ConnectionError;
    }
    // every answer of the server carries a state; a failure without one is libpq's own: the answer never came
    bool CommitInDoubt(const QSqlError& error) const override {
        return error.nativeErrorCode().isEmpty() || IsConnectionFailure(error);
    }
    QString CommitStatusStatement(qint64 xid) const override {
        return QStringLiteral("select coalesce(txid_status(%1), 'unknown')").arg(xid);
    }
    // only the process still running that very transaction: its number may have been given to another since
    QString EndOrphanedTransactionStatement(int process, qint64 xid) const override {
        return QStringLiteral("select count(pg_terminate_backend(pid, 2000)) from pg_stat_activity "
                              "where pid = %1 and backend_xid::text = '%2'")
            .arg(process)
            .arg(xid & 0xFFFFFFFFLL);
    }
    QString VersionText(const QSqlDatabase& db) const override {
        return QStringLiteral("QPSQL, PostgreSQL %1, Qt %2")
            .arg(FirstValue(db, QStringLiteral("show server_version")), QString::fromLatin1(qVersion()));
    }
    bool TableExists(const QSqlDatabase& db, const QString& table) const override {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("select count(*) from information_schema.tables "
                                     "where table_schema = current_schema() and table_name = ?"));
        query.addBindValue(table);
        return query.exec() && query.next() && query.value(0).toInt() > 0;
    }
};

} // namespace

const TSqlDialect& TSqlDialect::Of(const QSqlDatabase& db) { return OfDriver(db.driverName()); }

const TSqlDialect& TSqlDialect::OfDriver(const QString& driverName) {
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    if (driverName == QLatin1String("QPSQL"))
        return postgres;
    return sqlite;
}
