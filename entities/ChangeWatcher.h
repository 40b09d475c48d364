#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>

class QSocketNotifier;
struct pg_conn;

// Tells this station what the other stations changed in the shared database, so that open views follow them.
// PostgreSQL: a listening connection of its own receives the notifications every write sends in its transaction;
// idle, it sends nothing. A lost connection is said once (ConnectionLost), connected again in the background
// without blocking the window, and said back (ConnectionBack) with every table counted as changed.
// SQLite: the file's change counter is read once a second; which table changed is not known.
class TChangeWatcher : public QObject {
    Q_OBJECT
public:
    // Watches the database of the program's open connection (or of another open one: a second station in a test).
    explicit TChangeWatcher(const QString& connectionName = QString(), QObject* parent = nullptr);
    ~TChangeWatcher() override;

    // Statements sent so far: SQLite's counter reads, PostgreSQL's LISTEN after each connect.
    quint64 StatementsSent() const { return Sent; }
    // PostgreSQL: whether the listening connection is subscribed now.
    bool Listening() const { return State == TState::Listening; }
    // PostgreSQL: the server process of the listening connection (0 when there is none).
    int ListenerProcess() const;

    // The kinds (entity type codes) whose views show rows of the tables; every kind for an empty list.
    static QList<int> KindsShowing(const QStringList& tables);

    static constexpr int kSqlitePollMs = 1000;
    static constexpr int kReconnectMs = 1000;

signals:
    // tables: the tables another station wrote; empty when that is not known (every view may have changed).
    void Changed(const QStringList& tables);
    void ConnectionLost();
    void ConnectionBack();

private:
    enum class TState { Idle, Connecting, Listening };
    void PollSqlite();
    void Connect();
    void ContinueConnect();
    void Read();
    void Lose();
    void Close();
    void Watch(bool forWriting);
    void Announce(const QStringList& tables);

    QString ConnectionName; // the watched connection; its own announcements are not news
    bool ProgramConnection = true;
    bool Postgres = false;
    quint64 Sent = 0;
    // SQLite
    QTimer PollTimer;
    qint64 DataVersion = -1;
    // PostgreSQL
    QByteArray ConnInfo;
    QByteArray Channel;
    pg_conn* Listener = nullptr;
    std::unique_ptr<QSocketNotifier> Notifier;
    QTimer RetryTimer;   // the next connect after a failure
    QTimer ConnectLimit; // an asynchronous connect that takes too long is given up
    TState State = TState::Idle;
    bool WasLost = false;
    QStringList Pending; // tables changed, announced together
    bool AllPending = false;
    QTimer AnnounceTimer;
};
