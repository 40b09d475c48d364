#pragma once

// A PostgreSQL database of the test's own, with the program's connection through a TPgRelay that the test makes
// fail, and a direct connection (kDirect) to look at what is stored.

#include "Connection.h"
#include "Database.h"
#include "Schema.h"

#include "PgRelay.h"
#include "ServerSettings.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

inline const QString kDirect = QStringLiteral("direct");

// A database of the test's own, the station's connection through the relay, a direct one to look at what is stored.
class RelayedDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("VYK_TEST_PG"))
            GTEST_SKIP() << "VYK_TEST_PG names no PostgreSQL server";
        Server = PostgresSettings(qEnvironmentVariable("VYK_TEST_PG"));
        Database = QStringLiteral("vyk_relayed_%1").arg(QCoreApplication::applicationPid());
        {
            QSqlDatabase admin = OpenDatabase(Server, QStringLiteral("admin"), true);
            QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(Database));
            ASSERT_TRUE(QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE %1").arg(Database)));
        }
        Direct = Server;
        Direct.Name = Database;
        CreateSchema(OpenDatabase(Direct, kDirect, true), BuiltInSchema());
        Relay = std::make_unique<TPgRelay>(Server.Host, Server.Port);
        OpenDatabase(Relayed());
    }

    void TearDown() override {
        Relay.reset();
        CloseDatabase();
        CloseDatabase(kDirect);
        if (QSqlDatabase::contains(QStringLiteral("admin"))) {
            QSqlQuery(QSqlDatabase::database(QStringLiteral("admin")))
                .exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(Database));
            CloseDatabase(QStringLiteral("admin"));
        }
    }

    TDatabaseSettings Relayed() const {
        TDatabaseSettings relayed = Direct;
        relayed.Host = QStringLiteral("127.0.0.1");
        relayed.Port = Relay->ListeningPort();
        return relayed;
    }

    TDatabaseSettings Server, Direct;
    QString Database;
    std::unique_ptr<TPgRelay> Relay;
};
