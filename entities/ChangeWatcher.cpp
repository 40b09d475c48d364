#include "ChangeWatcher.h"

#include "Connection.h"
#include "Entity.h"
#include "SqlDialect.h"

#include <QHash>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <libpq-fe.h>

namespace {


// A value of a libpq connection string, quoted.
QByteArray Quoted(const QString& value) { return QuotedConnectionValue(value).toUtf8(); }

// The watched connection's server process: its own notifications are not news to this station.
int OwnProcess(const QString& connectionName) {
    // The server process is taken from the watched connection's own Qt driver handle; with no
    // handle it is 0.
    const PGconn* connection = PostgresHandle(QSqlDatabase::database(connectionName, false).driver());
    return connection ? PQbackendPID(connection) : 0;
}

} // namespace

TChangeWatcher::TChangeWatcher(const QString& connectionName, QObject* parent)
    : QObject(parent), ConnectionName(connectionName.isEmpty() ? QLatin1String(QSqlDatabase::defaultConnection)
                                                                : connectionName) {
    // Only the program's default connection is marked lost in Lose; another named connection, such
    // as a second station in a test, is left alone.
    ProgramConnection = ConnectionName == QLatin1String(QSqlDatabase::defaultConnection);
    const QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    Postgres = db.driverName() == QLatin1String("QPSQL");
    AnnounceTimer.setSingleShot(true);
    AnnounceTimer.setInterval(50); // a burst of writes is one refresh
    connect(&AnnounceTimer, &QTimer::timeout, this, [this] {
        // An empty list means every table, so once any announcement was unknown the gathered names
        // are dropped.
        const QStringList tables = AllPending ? QStringList() : Pending;
        Pending.clear();
        AllPending = false;
        emit Changed(tables);
    });
    // A closed connection is not watched at all: no poll timer, no listener and no retries are set
    // up.
    if (!db.isOpen())
        return;
    if (!Postgres) {
        connect(&PollTimer, &QTimer::timeout, this, &TChangeWatcher::PollSqlite);
        PollSqlite();
        PollTimer.start(kSqlitePollMs);
        return;
    }
    QSqlQuery schema(db);
    ++Sent;
    // The schema picks the channel, e.g. schema office gives kChangeChannel + "_office", the name
    // central_arrived notifies; a failed query falls back to public.
    const QString name = RunWatched(schema, QStringLiteral("select current_schema()")) && schema.next()
                             ? schema.value(0).toString()
                             : QStringLiteral("public");
    Channel = QByteArray(TSqlDialect::kChangeChannel) + '_' + name.toUtf8();
    // Each value is quoted so that spaces or quotes in a name or password cannot split the libpq
    // string.
    ConnInfo = "dbname=" + Quoted(db.databaseName());
    if (!db.hostName().isEmpty())
        ConnInfo += " host=" + Quoted(db.hostName());
    if (db.port() > 0)
        ConnInfo += " port=" + QByteArray::number(db.port());
    if (!db.userName().isEmpty())
        ConnInfo += " user=" + Quoted(db.userName());
    if (!db.password().isEmpty())
        ConnInfo += " password=" + Quoted(db.password());
    // a network gone silent is noticed by the kernel's probes, without a statement
    ConnInfo += " keepalives=1 keepalives_idle=5 keepalives_interval=2 keepalives_count=2 application_name='tarvis listener'";
    RetryTimer.setSingleShot(true);
    connect(&RetryTimer, &QTimer::timeout, this, &TChangeWatcher::Connect);
    ConnectLimit.setSingleShot(true);
    // The limit gives up only a connect still in progress; ContinueConnect stops it once
    // connected.
    connect(&ConnectLimit, &QTimer::timeout, this, [this] {
        if (State == TState::Connecting)
            Lose();
    });
    Connect();
}

TChangeWatcher::~TChangeWatcher() { Close(); }

QList<int> TChangeWatcher::KindsShowing(const QStringList& tables) {
    if (tables.isEmpty())
        return {TYPE_ENTRY, TYPE_VEHICLE, TYPE_MODEL, TYPE_DRIVER};
    // the journal shows plates, models and names; a vehicle list shows its model
    static const QHash<QString, QList<int>> shownBy = {
        {QStringLiteral("measure"), {TYPE_ENTRY}},
        {QStringLiteral("records"), {TYPE_ENTRY}},
        {QStringLiteral("vehicles"), {TYPE_VEHICLE, TYPE_ENTRY}},
        {QStringLiteral("models"), {TYPE_MODEL, TYPE_VEHICLE, TYPE_ENTRY}},
        {QStringLiteral("drivers"), {TYPE_DRIVER, TYPE_ENTRY}},
    };
    // Names are kept in first-seen order, e.g. {"vehicles", "models"} gives VEHICLE, ENTRY, MODEL;
    // a table not in the map, such as audit_head, adds nothing.
    QList<int> kinds;
    for (const QString& table : tables)
        for (const int kind : shownBy.value(table))
            if (!kinds.contains(kind))
                kinds.append(kind);
    return kinds;
}

int TChangeWatcher::ListenerProcess() const { return Listener && State == TState::Listening ? PQbackendPID(Listener) : 0; }

void TChangeWatcher::PollSqlite() {
    const QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    if (!db.isOpen())
        return;
    QSqlQuery pragma(db);
    ++Sent;
    if (!pragma.exec(QStringLiteral("PRAGMA data_version")) || !pragma.next())
        return;
    const qint64 version = pragma.value(0).toLongLong();
    // The statement is released so it does not stay active between polls.
    pragma.finish();
    // DataVersion starts at -1, so the first read only sets the baseline and opening never reports
    // a change.
    if (DataVersion >= 0 && version != DataVersion)
        emit Changed({}); // one read a second already gathers a burst of writes
    DataVersion = version;
}

void TChangeWatcher::Connect() {
    // Closing first means a retry never leaves the previous PGconn or its notifier behind.
    Close();
    Listener = PQconnectStart(ConnInfo.constData());
    if (!Listener || PQstatus(Listener) == CONNECTION_BAD) {
        Lose();
        return;
    }
    State = TState::Connecting;
    ConnectLimit.start(TSqlDialect::kWaitSeconds * 1000);
    Watch(true); // the first step of an asynchronous connect waits for the socket to be writable
}

void TChangeWatcher::Watch(bool forWriting) {
    // A new notifier is made at each step because libpq may ask to wait for reading or for
    // writing, and the socket can change during a connect.
    Notifier.reset();
    const int socket = Listener ? PQsocket(Listener) : -1;
    if (socket < 0)
        return;
    Notifier = std::make_unique<QSocketNotifier>(socket, forWriting ? QSocketNotifier::Write : QSocketNotifier::Read);
    connect(Notifier.get(), &QSocketNotifier::activated, this,
            [this] { State == TState::Connecting ? ContinueConnect() : Read(); });
}

void TChangeWatcher::ContinueConnect() {
    switch (PQconnectPoll(Listener)) {
    case PGRES_POLLING_READING: Watch(false); return;
    case PGRES_POLLING_WRITING: Watch(true); return;
    case PGRES_POLLING_OK: break;
    default: Lose(); return;
    }
    ConnectLimit.stop();
    // Non-blocking mode keeps PQsendQuery from stalling the window when the send buffer is full.
    PQsetnonblocking(Listener, 1);
    char* channel = PQescapeIdentifier(Listener, Channel.constData(), size_t(Channel.size()));
    // The channel is quoted as an identifier so its case and characters match the text pg_notify
    // sends on.
    const bool sent = channel && PQsendQuery(Listener, ("LISTEN " + QByteArray(channel)).constData());
    PQfreemem(channel);
    ++Sent;
    if (!sent) {
        Lose();
        return;
    }
    State = TState::Listening;
    Watch(false);
    if (WasLost) {
        WasLost = false;
        // the main connection went with this one; whatever changed meanwhile was not announced to this station
        emit ConnectionBack();
        Announce({});
    }
}

void TChangeWatcher::Read() {
    if (!PQconsumeInput(Listener) || PQstatus(Listener) == CONNECTION_BAD) {
        Lose();
        return;
    }
    while (!PQisBusy(Listener)) { // the LISTEN's own result
        PGresult* result = PQgetResult(Listener);
        if (!result)
            break;
        const bool failed = PQresultStatus(result) == PGRES_FATAL_ERROR;
        PQclear(result);
        if (failed) { // not subscribed: nothing would ever come
            Lose();
            return;
        }
    }
    QStringList tables;
    // The watched connection may have been reopened since the last read, so its server process is
    // looked up each time.
    const int own = OwnProcess(ConnectionName);
    while (PGnotify* notify = PQnotifies(Listener)) {
        if (notify->be_pid != own) {
            // Only the payload's first word is taken as the table name.
            const QString table = QString::fromUtf8(notify->extra).section(QLatin1Char(' '), 0, 0);
            if (!tables.contains(table))
                tables.append(table);
        }
        PQfreemem(notify);
    }
    if (!tables.isEmpty())
        Announce(tables);
}

void TChangeWatcher::Announce(const QStringList& tables) {
    // An empty list, as after a reconnect, turns the next Changed into every table.
    AllPending = AllPending || tables.isEmpty();
    for (const QString& table : tables)
        if (!Pending.contains(table))
            Pending.append(table);
    // The running timer is not restarted, so a steady stream of writes still yields a Changed
    // every 50 ms.
    if (!AnnounceTimer.isActive())
        AnnounceTimer.start();
}

void TChangeWatcher::Lose() {
    // A failed connect attempt does not mark the program's connection lost; only a dropped
    // established listener points to the server.
    const bool dropped = State == TState::Listening; // an established connection went: the server did
    Close();
    // WasLost makes ConnectionLost fire once per outage while retries continue every kReconnectMs.
    if (!WasLost) {
        WasLost = true;
        if (ProgramConnection && dropped)
            MarkConnectionLost(); // the next statement of this station opens its connection anew
        emit ConnectionLost();
    }
    RetryTimer.start(kReconnectMs);
}

void TChangeWatcher::Close() {
    Notifier.reset();
    ConnectLimit.stop();
    if (Listener)
        PQfinish(Listener);
    Listener = nullptr;
    State = TState::Idle;
}
