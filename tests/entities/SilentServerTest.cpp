// A PostgreSQL server that takes the connection and then falls silent: a statement gives up after a bounded time
// with a clear reason instead of waiting in the interface thread, and the station works again once the server
// answers. The silent server is a relay in front of the test server that stops forwarding (and keeps reading, so
// the network below still acknowledges everything, as a hung server's would).
#include "Driver.h"
#include "Exception.h"

#include "QtPrinters.h"
#include "RelayedDatabase.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using SilentServer = RelayedDatabase;

TEST_F(SilentServer, AStatementGivesUpInBoundedTimeAndTheStationWorksAgainAfterwards) {
    ASSERT_TRUE(QSqlQuery(QSqlDatabase::database(kDirect))
                    .exec(QStringLiteral("insert into drivers (id, name, surname, patronimyc) values (1, 'Иван', 'Иванов', '')")));
    TVYKDriverImpl driver;
    ASSERT_TRUE(driver.Load(1));

    Relay->SetMode(TPgRelay::TMode::Silent);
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
    Relay->SetMode(TPgRelay::TMode::Forward);
    TVYKDriverImpl added; // a new driver: the save's transaction is the first thing on the new connection
    added.Surname = QStringLiteral("Петров");
    EXPECT_NO_THROW(added.Save());
    EXPECT_FALSE(ConnectionLost());
    EXPECT_TRUE(driver.Load(added.Id));
    EXPECT_EQ(driver.Surname, QStringLiteral("Петров"));
    EXPECT_TRUE(driver.Load(1)); // a statement prepared before the loss, prepared again
    EXPECT_EQ(driver.Surname, QStringLiteral("Иванов"));
}
