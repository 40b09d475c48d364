// A PostgreSQL server that takes the connection and then falls silent: a statement gives up after a bounded time
// with a clear reason instead of waiting in the interface thread, and the station works again once the server
// answers. The silent server is a relay in front of the test server that stops forwarding (and keeps reading, so
// the network below still acknowledges everything, as a hung server's would).
#include "Connection.h"
#include "Database.h"
#include "Driver.h"
#include "Exception.h"
#include "Schema.h"

#include "QtPrinters.h"
#include "ServerSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// Forwards TCP connections to the server while Forwarding is set; drops what either side sends otherwise.
class TRelay : public QObject {
public:
    TRelay(QString host, int port) : Host(std::move(host)), Port(port) {}
    std::atomic<bool> Forwarding{true};
    std::atomic<int> ListeningPort{0};

    void Start() {
        auto* server = new QTcpServer(this);
        server->listen(QHostAddress::LocalHost);
        connect(server, &QTcpServer::newConnection, this, [this, server] {
            while (QTcpSocket* client = server->nextPendingConnection()) {
                QIODevice* upstream = nullptr;
                if (Host.startsWith(QLatin1Char('/'))) {
                    auto* local = new QLocalSocket(client);
                    local->connectToServer(QStringLiteral("%1/.s.PGSQL.%2").arg(Host).arg(Port));
                    local->waitForConnected(3000);
                    upstream = local;
                } else {
                    auto* tcp = new QTcpSocket(client);
                    tcp->connectToHost(Host, quint16(Port));
                    tcp->waitForConnected(3000);
                    upstream = tcp;
                }
                const auto pump = [this](QIODevice* from, QIODevice* to) {
                    const QByteArray data = from->readAll();
                    if (Forwarding)
                        to->write(data);
                };
                connect(client, &QIODevice::readyRead, upstream, [=] { pump(client, upstream); });
                connect(upstream, &QIODevice::readyRead, client, [=] { pump(upstream, client); });
            }
        });
        ListeningPort = server->serverPort();
    }

private:
    QString Host;
    int Port;
};

} // namespace

TEST(SilentServer, AStatementGivesUpInBoundedTimeAndTheStationWorksAgainAfterwards) {
    if (qEnvironmentVariableIsEmpty("VYK_TEST_PG"))
        GTEST_SKIP() << "VYK_TEST_PG names no PostgreSQL server";
    const TDatabaseSettings settings = PostgresSettings(qEnvironmentVariable("VYK_TEST_PG"));
    const QString database = QStringLiteral("vyk_silent_%1").arg(QCoreApplication::applicationPid());
    {
        QSqlDatabase admin = OpenDatabase(settings, QStringLiteral("admin"), true);
        QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database));
        ASSERT_TRUE(QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE %1").arg(database)));
    }
    QThread relayThread;
    TRelay relay(settings.Host, settings.Port);
    relay.moveToThread(&relayThread);
    relayThread.start();
    QMetaObject::invokeMethod(&relay, [&relay] { relay.Start(); }, Qt::BlockingQueuedConnection);

    TDatabaseSettings relayed = settings;
    relayed.Host = QStringLiteral("127.0.0.1");
    relayed.Port = relay.ListeningPort;
    relayed.Name = database;
    {
        const QSqlDatabase db = OpenDatabase(relayed, QLatin1String(QSqlDatabase::defaultConnection), true);
        CreateSchema(db, BuiltInSchema());
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("insert into drivers (id, name, surname, patronimyc) values (1, 'Иван', 'Иванов', '')")));
    }
    TVYKDriverImpl driver;
    ASSERT_TRUE(driver.Load(1));

    relay.Forwarding = false;
    QElapsedTimer clock;
    clock.start();
    QString said;
    try {
        driver.Load(1);
        ADD_FAILURE() << "a silent server answered";
    } catch (const Exception& error) {
        said = QString::fromUtf8(error.what());
    }
    const qint64 waited = clock.elapsed();
    EXPECT_GE(waited, kAnswerSeconds * 1000 - 500);
    EXPECT_LT(waited, kAnswerSeconds * 1000 + 5000);
    EXPECT_TRUE(said.contains(QStringLiteral("не отвечает дольше %1 с").arg(kAnswerSeconds))) << said.toStdString();
    EXPECT_TRUE(ConnectionLost());

    // the server answers again: the next transaction opens the connection anew; the statements prepared on the old
    // one are gone with it and do not disturb the new one
    relay.Forwarding = true;
    TVYKDriverImpl added; // a new driver: the save's transaction is the first thing on the new connection
    added.Surname = QStringLiteral("Петров");
    EXPECT_NO_THROW(added.Save());
    EXPECT_FALSE(ConnectionLost());
    EXPECT_TRUE(driver.Load(added.Id));
    EXPECT_EQ(driver.Surname, QStringLiteral("Петров"));
    EXPECT_TRUE(driver.Load(1)); // a statement prepared before the loss, prepared again
    EXPECT_EQ(driver.Surname, QStringLiteral("Иванов"));

    CloseDatabase();
    relayThread.quit();
    relayThread.wait();
    {
        QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("admin"));
        QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(database));
    }
    CloseDatabase(QStringLiteral("admin"));
}
