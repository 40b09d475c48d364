/*
 * Wraps one libpq connection: the constructor connects at once and keeps any failure text, and
 * Rows throws that text on a failed connection, otherwise runs one parameterized statement and
 * copies every value out as text before freeing the result. WithoutPassword rebuilds a connection
 * string from libpq's own parse of it, leaving out the password.
 */
#include "SiteLink.h"

#include "Exception.h"

#include <libpq-fe.h>
#include <vector>

TSiteLink::TSiteLink(const QString& conninfo, int timeoutSeconds) {
    const QByteArray info = conninfo.toUtf8();
    const QByteArray timeout = QByteArray::number(timeoutSeconds);
    // the user's string is expanded as one; the time-out and the name only fill what it does not say
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {timeout.constData(), "tarvis vykdb", info.constData(), nullptr};
    // The object is built even when connecting fails; the destructor's PQfinish frees the
    // connection either way.
    Connection = PQconnectdbParams(keys, values, 1);
    if (PQstatus(Connection) != CONNECTION_OK)
        Failure = QString::fromUtf8(PQerrorMessage(Connection)).trimmed();
}

TSiteLink::~TSiteLink() { PQfinish(Connection); }

QList<QStringList> TSiteLink::Rows(const QString& statement, const QStringList& values) {
    if (!Failure.isEmpty())
        throw Exception(Failure.toStdString());
    // All UTF-8 copies are made first and kept in texts, so the pointers taken in the second loop
    // stay valid through PQexecParams.
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    for (const QString& value : values)
        texts.push_back(value.toUtf8());
    for (const QByteArray& text : texts)
        pointers.push_back(text.constData());
    // Null types and formats send every parameter as text and let the server infer its type;
    // result format 0 asks for every value as text.
    PGresult* result = PQexecParams(Connection, statement.toUtf8().constData(), int(pointers.size()), nullptr,
                                    pointers.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    // Both a query's rows and a command without rows count as success.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const QString reason = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
        throw Exception(reason.toStdString());
    }
    QList<QStringList> rows;
    for (int row = 0; row < PQntuples(result); ++row) {
        QStringList fields;
        for (int column = 0; column < PQnfields(result); ++column)
            fields.append(QString::fromUtf8(PQgetvalue(result, row, column)));
        rows.append(fields);
    }
    PQclear(result);
    return rows;
}

QString WithoutPassword(const QString& conninfo) {
    char* error = nullptr;
    // A string libpq cannot parse yields an empty result, after libpq's error message is freed.
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        PQfreemem(error);
        return {};
    }
    QStringList kept;
    for (PQconninfoOption* option = options; option->keyword; ++option) {
        // Options without a value are skipped, so only the keywords the string set appear in the
        // result.
        if (!option->val || QByteArray(option->keyword) == "password")
            continue;
        QString value = QString::fromUtf8(option->val);
        // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is
        // not doubled again: it's becomes 'it\'s'.
        value.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        kept.append(QStringLiteral("%1='%2'").arg(QString::fromUtf8(option->keyword), value));
    }
    PQconninfoFree(options);
    return kept.join(QLatin1Char(' '));
}
