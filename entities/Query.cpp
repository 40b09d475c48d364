/*
 * TQuery runs SQL written with named parameters. SetSQL parses the text into a positional
 * statement with its names, SetParam keeps values by lower-case name, and Run prepares the
 * statement, binds by position and copies all rows into memory. Result, Columns and Current form a
 * cursor that Eof, Next and the Get methods read. Prepared statements are cached per text in each
 * entity. A static set of live entities and a list of retired statements let a reconnection drop
 * them all. Helpers build id allocation, checked saves, row locks and change announcements on top.
 */
#include "Query.h"

#include "AuditCapture.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "Entity.h"
#include "Exception.h"
#include "SqlDialect.h"
#include "TimeStamps.h"
#include "Transaction.h"
#include "StorageServices.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>
#include <limits>

namespace {

const QString kQueryFailed = QStringLiteral("Сбой при выполнении запроса к БД");
const QString kNoConnection = QStringLiteral("База данных не может быть использована: нет связи с сервером базы данных.");

} // namespace

namespace {
// Every entity alive, so that a connection opened anew does not meet statements prepared on the old one.
QSet<TQuery*>& LiveEntities() {
    static QSet<TQuery*> entities;
    return entities;
}

// Statements of entities gone, not yet dropped. Dropping a prepared statement is a round trip on a server
// connection (DEALLOCATE), and a destructor must never wait for a server: they are dropped before the next
// statement, under its bound, or with the connection.
std::vector<std::shared_ptr<QSqlQuery>>& RetiredQueries() {
    static std::vector<std::shared_ptr<QSqlQuery>> queries;
    return queries;
}
} // namespace

// Each entity registers itself so ForgetPreparedStatements can reach it; the destructor takes it
// out again.
TQuery::TQuery() { LiveEntities().insert(this); }

// After this every entity prepares anew on its next Run, through PreparedQuery on the current
// connection.
void TQuery::ForgetPreparedStatements() {
    for (TQuery* entity : LiveEntities()) {
        entity->Query.reset();
        entity->Prepared.clear();
    }
    RetiredQueries().clear();
    ForgetAuditState();
}

QSqlDatabase TQuery::Database() { return ProgramDatabase(); }

// The statements are handed over, not dropped: the next Run or ForgetPreparedStatements drops
// them.
TQuery::~TQuery() {
    LiveEntities().remove(this);
    for (auto& kept : Prepared)
        RetiredQueries().push_back(std::move(kept));
}

// The open result is finished first in either case. The same text keeps its prepared statement and
// every value.
void TQuery::SetSQL(const QString& text) {
    if (Query)
        Query->finish();
    if (text == Text)
        return; // the parameters keep their values
    Query.reset();
    Text = text;
    Statement = TSqlStatement::Parse(text);
    // A new text keeps only the values whose names it still uses; the rest are erased while
    // iterating.
    for (auto it = Values.begin(); it != Values.end();)
        it = Statement.Names.contains(it.key()) ? std::next(it) : Values.erase(it);
}

// Prepared caches one statement per text, so switching back to an earlier text reuses its prepare.
// A failed prepare removes the empty slot so the next call tries again, notes the connection
// failure and raises.
QSqlQuery& TQuery::PreparedQuery() {
    if (!Query) {
        std::shared_ptr<QSqlQuery>& kept = Prepared[Text];
        if (!kept) {
            auto query = std::make_shared<QSqlQuery>(Database());
            query->setForwardOnly(true);
            if (!query->prepare(Statement.Positional)) {
                const QSqlError error = query->lastError();
                Prepared.remove(Text);
                NoteConnectionFailure(Database(), error);
                throw Exception(StatementFailure(Database(), Text, error).toStdString());
            }
            kept = std::move(query);
        }
        Query = kept;
    }
    return *Query;
}

void TQuery::SetParam(const QString& name, const QVariant& value) {
    // Names are matched in lower case, and a name the statement lacks raises rather than being
    // ignored.
    const QString key = name.toLower();
    if (!Statement.Names.contains(key))
        throw Exception(QStringLiteral("Параметр '%1' не найден в запросе:\n%2").arg(name, Text).toStdString());
    // integers throughout: a flag column holds 0 or 1 on every driver
    Values.insert(key, value.typeId() == QMetaType::Bool ? QVariant(value.toBool() ? 1 : 0) : value);
}

void TQuery::Run(bool asQuery) {
    // The result is emptied before anything can fail, so a failed run leaves no rows of an earlier
    // one.
    Rows = 0;
    Columns.clear();
    Result.clear();
    Current = 0;
    // a server connection lost meanwhile is opened anew before this station's next statement
    if (ConnectionLost() && !TTransaction::Running() && !ReopenLostConnection())
        throw Exception(kNoConnection.toStdString());
    // the prepare, the statement, its rows and the statements of entities gone: each waits for the server only
    // so long
    TAnswerBound bound(Database());
    RetiredQueries().clear();
    QSqlQuery& query = PreparedQuery();
    // Bound by position in the order of Statement.Names; a name never set binds an empty QVariant.
    for (qsizetype i = 0; i < Statement.Names.size(); ++i)
        query.bindValue(int(i), Values.value(Statement.Names[i]));
    if (!RunWatched(query))
        Fail(query.lastError());
    if (asQuery)
        ReadResult();
    else
        Rows = query.numRowsAffected();
    // Rows of a select are already copied into Result, so the driver's result set can be released.
    query.finish();
}

// A failure the dialect calls retryable raises TRetryableFailure, a type a caller can tell from
// other failures; every other raises Exception. Both carry the statement's failure text.
void TQuery::Fail(const QSqlError& error) {
    const QSqlDatabase db = Database();
    Query->finish();
    const QString text = StatementFailure(db, Text, error);
    NoteConnectionFailure(db, error);
    if (TSqlDialect::Of(db).IsRetryable(error))
        throw TRetryableFailure(text.toStdString());
    throw Exception(text.toStdString());
}

void TQuery::ReadResult() {
    QSqlQuery& query = *Query;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        Columns.append(record.fieldName(i));
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row.append(query.value(i));
        Result.append(std::move(row));
    }
    // An error while fetching rows raises rather than leaving part of the result.
    if (query.lastError().isValid())
        Fail(query.lastError());
    Rows = int(Result.size());
}

// Catches Exception only, reports it with the operation's name, sets Failed and returns false
// instead of raising.
bool TQuery::RunReported(bool asQuery, const char* operation) {
    Failed = false;
    try {
        Run(asQuery);
        return true;
    } catch (const Exception& error) {
        if (Query)
            Query->finish();
        Rows = 0;
        Failed = true;
        ReportStorageError(QString::fromUtf8(error.what()) + QStringLiteral("\n@ TQuery::") + QLatin1String(operation),
                    kQueryFailed);
        return false;
    }
}

bool TQuery::OpenQuery() { return RunReported(true, "OpenQuery"); }
bool TQuery::ExecQuery() { return RunReported(false, "ExecQuery"); }

void TQuery::CloseQuery() {
    if (Query)
        Query->finish();
    Columns.clear();
    Result.clear();
    Current = 0;
}

void TQuery::AppendResultColumn(const QString& name, const std::function<QVariant(const QVariantList& row)>& value) {
    Columns.append(name);
    for (QVariantList& row : Result)
        row.append(value(row));
}

// Negative rows count as 0, and Current is pulled back within the rows left: 10 rows cut to 3 with
// Current 5 leaves Current 3, which is Eof.
void TQuery::TruncateResult(int rows) {
    if (rows < Result.size())
        Result.resize(std::max(rows, 0));
    Rows = int(Result.size());
    Current = std::min(Current, Result.size());
}

void TQuery::Open() { Run(true); }
void TQuery::Exec() { Run(false); }
bool TQuery::Eof() const { return Current >= Result.size(); }
void TQuery::First() { Current = 0; }
// Current stops at Result.size(), which is the Eof position.
void TQuery::Next() {
    if (Current < Result.size())
        ++Current;
}

// The first column whose name matches without regard to case; an unknown column or no current row
// raises.
QVariant TQuery::Column(const QString& column) const {
    qsizetype index = -1;
    for (qsizetype i = 0; i < Columns.size() && index < 0; ++i)
        if (Columns[i].compare(column, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0)
        throw Exception(QStringLiteral("Поле '%1' не найдено в результате запроса:\n%2").arg(column, Text).toStdString());
    if (Eof())
        throw Exception(QStringLiteral("Нет текущей строки для поля '%1':\n%2").arg(column, Text).toStdString());
    return Result[Current][index];
}

// Examples: NULL or blank text gives 0, true gives 1, 3.0 gives 3. 3.5, "12a" and "3000000000"
// raise.
int TQuery::GetInt(const QString& column) const {
    const QVariant value = Column(column);
    if (value.isNull())
        return 0;
    // a whole number in 32 bits, or a failure: a text or an overflow must not turn into some other number
    bool ok = false;
    qint64 number = 0;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double real = value.toDouble();
        ok = real == double(qint64(real));
        number = qint64(real);
    } else {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return 0;
        number = text.toLongLong(&ok, 10);
    }
    if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        throw Exception(QStringLiteral("Значение '%1' поля '%2' не является 32-битным целым числом:\n%3")
                            .arg(value.toString(), column, Text)
                            .toStdString());
    return int(number);
}

QString TQuery::GetText(const QString& column) const { return Column(column).toString(); }

QDateTime TQuery::GetTimeStamp(const QString& column) const { return ParseTimeStamp(GetText(column)); }

// An empty table (max NULL) gives 1, a highest id of 41 gives 42. A real number, even a whole one,
// a negative, or the 32-bit maximum (whose next id would overflow) raises.
int TQuery::AllocateId(const QString& table) {
    SetSQL(QStringLiteral("SELECT max(id) as maxid FROM %1").arg(table));
    Open();
    // one damaged id would give every later row the same id, and a save would take over the rows of others
    const QVariant highest = Column(QStringLiteral("maxid"));
    bool whole = highest.isNull();
    qint64 id = 0;
    if (!whole) {
        id = highest.toString().trimmed().toLongLong(&whole, 10);
        whole = whole && highest.typeId() != QMetaType::Double;
    }
    CloseQuery();
    if (!whole || id < 0 || id >= std::numeric_limits<qint32>::max())
        throw Exception(QStringLiteral("Таблица %1 повреждена: наибольший номер записи '%2' не целое число от 0 до %3; "
                                       "новая запись не сохранена.")
                            .arg(table, highest.toString())
                            .arg(std::numeric_limits<qint32>::max() - 1)
                            .toStdString());
    return int(id) + 1;
}

// Writes two reports through ReportStorageError, each with an empty second argument: the driver's
// version text and a list of the connection's properties.
void TQuery::LogConnectionInfo() {
    const QSqlDatabase db = ProgramDatabase();
    ReportStorageError(QStringLiteral("ADO version: %1").arg(db.isOpen() ? TSqlDialect::Of(db).VersionText(db)
                                                                  : db.driverName() + QStringLiteral(", Qt ") +
                                                                        QString::fromLatin1(qVersion())) +
                    QStringLiteral("\n@ TQuery::LogConnectionInfo"),
                QString());

    const auto yesNo = [](bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); };
    const QSqlDriver* driver = db.driver();
    const QList<QPair<QString, QString>> properties = {
        {QStringLiteral("Driver"), db.driverName()},
        {QStringLiteral("Valid"), yesNo(db.isValid())},
        {QStringLiteral("Open"), yesNo(db.isOpen())},
        {QStringLiteral("Database"), db.databaseName()},
        {QStringLiteral("Host"), db.hostName()},
        {QStringLiteral("Port"), db.port() >= 0 ? QString::number(db.port()) : QString()},
        {QStringLiteral("User"), db.userName()},
        {QStringLiteral("Connect options"), db.connectOptions()},
        {QStringLiteral("Transactions"), yesNo(driver && driver->hasFeature(QSqlDriver::Transactions))},
        {QStringLiteral("Query size"), yesNo(driver && driver->hasFeature(QSqlDriver::QuerySize))},
        {QStringLiteral("Last error"), db.lastError().text()},
        {QStringLiteral("Available drivers"), QSqlDatabase::drivers().join(QStringLiteral(", "))},
    };
    QString lines;
    for (const auto& [name, value] : properties)
        lines += name + QStringLiteral(" = ") + value + QLatin1Char('\n');
    ReportStorageError(QStringLiteral("ADO info:\n%1").arg(lines) + QStringLiteral("\n@ TQuery::LogConnectionInfo"), QString());
}

// An id of 0 or less inserts with a newly allocated id; otherwise it updates, but only where the
// stored values still hold. bind is called after id is set, so it may use it. On any exception id
// goes back to its value on entry.
void TQuery::SaveRow(qint32& id, const QString& table, const QString& insert, const QString& update,
                         const std::function<void()>& bind, const TStoredValues& stored,
                         const std::function<void()>& check) {
    const qint32 oldId = id;
    try {
        RunTransaction([&] {
            id = oldId; // a transaction run again allocates again
            // inserts and updates of the kind one after the other: a twin looked for here stays absent until commit
            TTransaction::LockTable(table);
            if (check)
                check();
            if (id <= 0) {
                id = AllocateId(table);
                SetSQL(insert);
            } else {
                SetSQL(update.trimmed() + StoredCondition(stored));
                BindStored(stored);
            }
            NoteRowChange(table, id, oldId <= 0);
            SetParam(QStringLiteral("id"), id);
            bind();
            Exec();
            if (oldId > 0 && Rows == 0) // nothing may seem saved: say whether the row changed or went
                RaiseChangedOrDeleted(table, id);
            AnnounceChange(table, id);
        });
    } catch (...) {
        id = oldId;
        throw;
    }
}

// Example: stored name "x" and qty 5 give " and coalesce(name, '') = :stored_name and
// coalesce(qty, 0) = :stored_qty". coalesce lets a NULL column match an empty text or zero.
QString TQuery::StoredCondition(const TStoredValues& stored) {
    QString condition;
    for (const auto& [column, value] : stored) {
        const bool text = value.typeId() == QMetaType::QString;
        condition += QStringLiteral(" and coalesce(%1, %2) = :stored_%1")
                         .arg(column, text ? QStringLiteral("''") : QStringLiteral("0"));
    }
    return condition;
}

// Binds each stored value under the name StoredCondition gave it, stored_ followed by the column.
void TQuery::BindStored(const TStoredValues& stored) {
    for (const auto& [column, value] : stored) {
        // a null text would bind as NULL, which equals nothing: an empty stored text is the empty text
        const bool nullText = value.typeId() == QMetaType::QString && value.toString().isNull();
        SetParam(QStringLiteral("stored_") + column, nullText ? QVariant(QStringLiteral("")) : value);
    }
}

// The dialect appends its row lock clause, shared or exclusive. The result says whether the row
// exists.
bool TQuery::LockRow(const QString& table, int id, bool exclusive) {
    SetSQL(QStringLiteral("select id from %1 where id = :id").arg(table) + TSqlDialect::Of(Database()).RowLock(exclusive));
    SetParam(QStringLiteral("id"), id);
    Open();
    const bool there = Rows > 0;
    CloseQuery();
    return there;
}

// An empty dialect statement means announcements are not used. The payload is the table and id,
// e.g. "measure 42".
void TQuery::AnnounceChange(const QString& table, int id) {
    const QString statement = TSqlDialect::Of(Database()).AnnounceStatement();
    // a weighing is announced with its measurement
    if (statement.isEmpty() || table == QLatin1String("weighs"))
        return;
    SetSQL(statement);
    SetParam(QStringLiteral("payload"), QStringLiteral("%1 %2").arg(table).arg(id));
    Open();
    CloseQuery();
}

// The row still there means another change made the update match nothing; gone means it was
// deleted.
void TQuery::RaiseChangedOrDeleted(const QString& table, int id) {
    const bool there = CountWithIdRaising(QStringLiteral("select count(*) as cnt from %1 where id = :id").arg(table), id) > 0;
    throw TConflictError(there ? TConflictError::Changed : TConflictError::Deleted);
}

// Raises on any failure; CountWithId below reports it instead and returns -1.
int TQuery::CountWithIdRaising(const QString& sql, int id) {
    SetSQL(sql);
    SetParam(QStringLiteral("id"), id);
    Open();
    const int count = GetInt(QStringLiteral("cnt"));
    CloseQuery();
    return count;
}

int TQuery::CountWithId(const QString& sql, int id) {
    SetSQL(sql);
    SetParam(QStringLiteral("id"), id);
    if (!OpenQuery())
        return -1;
    const int count = GetInt(QStringLiteral("cnt"));
    CloseQuery();
    return count;
}
