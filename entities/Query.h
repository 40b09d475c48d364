#pragma once

#include "SqlStatement.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// The query under every stored entity: one statement at a time with named parameters on the program's one
// database connection. A query's result is read whole into memory when it is opened (so Rows is exact on every
// driver and the statement releases the database at once); the current row then moves over that copy.
//
// OpenQuery and ExecQuery report a failure to the operator ("Сбой при выполнении запроса к БД") and return false;
// the direct calls (Open, Exec, First, Next, Eof, GetInt, GetText, GetTimeStamp) raise Exception to the caller.
class TQuery {
public:
    TQuery();
    virtual ~TQuery(); // a list view owns its query as a TQuery, whatever kind of query it is
    TQuery(const TQuery&) = delete;
    TQuery& operator=(const TQuery&) = delete;

    // Replaces the statement. A parameter that had a value keeps it when its name is still in the new text.
    void SetSQL(const QString& text);
    const QString& SQL() const { return Text; }
    // Gives value (integer, boolean or text) to every parameter of that name; a name not in the statement raises.
    void SetParam(const QString& name, const QVariant& value);

    bool OpenQuery();
    bool ExecQuery();
    // Whether the last OpenQuery or ExecQuery failed (and was reported).
    bool LastFailed() const { return Failed; }
    void CloseQuery();

    // Direct calls: a failure raises Exception.
    void Open(); // runs the statement as a query; the first row (if any) is current
    void Exec(); // runs it as a command; Rows = rows changed
    bool Eof() const;
    void First();
    void Next();
    int GetInt(const QString& column) const; // an empty value gives 0
    QString GetText(const QString& column) const;
    QDateTime GetTimeStamp(const QString& column) const; // a text that does not parse gives the null date-time

    // The highest id of table plus one (1 for an empty table). Call inside a TTransaction that has locked table
    // for id allocation.
    int AllocateId(const QString& table);
    // The values a stored row had when it was loaded, by column: a later update writes only if the row still has
    // them. A NULL column reads as 0 or the empty text, as the loads see it.
    using TStoredValues = QList<std::pair<QString, QVariant>>;
    // Writes one row in its own (or the caller's) transaction, the table locked against other writers first: with
    // id 0 or less it allocates the id from table and runs insert, else update; check runs after the lock (a twin
    // search, a reference that must still exist), bind sets the parameters besides :id. An update runs only while
    // the row still holds stored (TConflictError says whether it changed or went). A failure raises and restores id.
    void SaveRow(qint32& id, const QString& table, const QString& insert, const QString& update,
                 const std::function<void()>& bind, const TStoredValues& stored = {},
                 const std::function<void()>& check = {});
    // The condition that a row still holds stored: " and coalesce(col, 0) = :stored_col ..." with the parameters
    // to bind by StoredParams after SetSQL.
    static QString StoredCondition(const TStoredValues& stored);
    void BindStored(const TStoredValues& stored);
    // Inside a transaction: whether row id of table is there, locked against change (exclusive) or deletion until
    // the transaction ends. A failing query raises.
    bool LockRow(const QString& table, int id, bool exclusive = false);
    // Inside a write transaction: tells the other stations, when it commits, that row id of table changed.
    void AnnounceChange(const QString& table, int id);

    // Runs a count whose column is cnt, with :id bound to id; −1 when the query failed (which was reported).
    int CountWithId(const QString& sql, int id);
    // The same, a failure raising.
    int CountWithIdRaising(const QString& sql, int id);
    // After an update that changed no row of table: the row id is still there but no longer as loaded (another
    // station changed it), or it is gone (deleted); raises TConflictError saying which.
    [[noreturn]] void RaiseChangedOrDeleted(const QString& table, int id);

    // Writes the connection dump (driver and server version, connection properties, never a password) to the log.
    void LogConnectionInfo();

    // Drops the prepared statements of every entity: called before the program's connection is closed (or opened
    // anew), while their queries can still end on the connection they were prepared on.
    static void ForgetPreparedStatements();

    // The result of the last query opened, for views that show it whole.
    const QStringList& ResultColumns() const { return Columns; }
    const QList<QVariantList>& ResultRows() const { return Result; }
    // Keeps the first rows of the result and drops the rest.
    void TruncateResult(int rows);
    // Adds a column worked out from each row of the result (a value the database cannot give).
    void AppendResultColumn(const QString& name, const std::function<QVariant(const QVariantList& row)>& value);

    int Rows = 0;

private:
    static QSqlDatabase Database(); // the program's one connection
    // The statement's prepared query, prepared on first use and kept for the entity's life (or until the
    // connection is closed: ForgetPreparedStatements).
    QSqlQuery& PreparedQuery();
    void Run(bool asQuery);
    [[noreturn]] void Fail(const QSqlError& error);
    bool RunReported(bool asQuery, const char* operation);
    QVariant Column(const QString& column) const;
    void ReadResult();

    QString Text;
    TSqlStatement Statement;
    QHash<QString, QVariant> Values; // by lower-case name
    // Prepared queries by statement text; an entity runs a handful of statements over and over.
    QHash<QString, std::shared_ptr<QSqlQuery>> Prepared;
    std::shared_ptr<QSqlQuery> Query; // the current statement's
    QStringList Columns;
    QList<QVariantList> Result;
    qsizetype Current = 0;
    bool Failed = false;
};
