#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct pg_conn;

// A plain libpq connection to a site's database, from the office's side: the libpq connection string of a site is
// the user's (host, port, dbname, user, sslmode, …) and goes to the server as given, never rebuilt from fields.
class TSiteLink {
public:
    // Connects, waiting at most timeoutSeconds; Failed() says why it did not.
    TSiteLink(const QString& conninfo, int timeoutSeconds);
    ~TSiteLink();
    TSiteLink(const TSiteLink&) = delete;
    TSiteLink& operator=(const TSiteLink&) = delete;

    // Empty when connected, else the server's or libpq's reason.
    QString Failed() const { return Failure; }
    // The rows of a statement, every value as text (NULL as an empty text); raises Exception with the reason.
    QList<QStringList> Rows(const QString& statement, const QStringList& values = {});

private:
    pg_conn* Connection = nullptr;
    QString Failure;
};

// The connection string without its password, for what is stored and shown.
QString WithoutPassword(const QString& conninfo);
