#include "Database.h"
#include "Sites.h"

#include "Exception.h"
#include "IniFile.h"
#include "Query.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "Schema.h"
#include "SqlDialect.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <algorithm>

namespace {

// The text with its control characters shown as \xNN: a NUL byte would end the message there.
QString Printable(const QString& text) {
    QString printable;
    for (const QChar c : text)
        printable += c.unicode() < 0x20 || c.unicode() == 0x7F
                         ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                         : QString(c);
    return printable;
}

[[noreturn]] void Fail(const TDatabaseSettings& settings, const QString& reason, const QString& detail = {}) {
    QString text = Printable(settings.Driver + QStringLiteral(" ") + settings.Location()) + QStringLiteral(": ") + reason;
    if (!detail.isEmpty())
        text += QStringLiteral("\n") + detail;
    throw Exception(text.toStdString());
}

bool HasControlCharacters(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

bool SqliteFileMissing(const TDatabaseSettings& settings) {
    return settings.IsSqlite() && !QFileInfo::exists(settings.SqliteFile());
}

// The reason a failed open gives, in Russian where it is known, else the driver's own words.
QString OpenFailureReason(const TDatabaseSettings& settings, const QSqlDatabase& db, const QSqlError& error) {
    if (SqliteFileMissing(settings))
        return QStringLiteral("файл базы данных не найден; создайте базу данных новой установки командой vykdb init "
                              "и запустите программу снова");
    const QString reason = TSqlDialect::Of(db).FailureReason(error);
    return reason.isEmpty() ? QStringLiteral("база данных не открывается") : reason;
}

} // namespace

QString TDatabaseSettings::SqliteFile() const {
    return IsSqlite() ? QFileInfo(Folder + Name).absoluteFilePath() : QString();
}

QString TDatabaseSettings::Location() const {
    if (IsSqlite())
        return SqliteFile();
    QString location = Name;
    if (!Host.isEmpty())
        location = Host + (Port > 0 ? QStringLiteral(":%1").arg(Port) : QString()) + QStringLiteral("/") + location;
    if (!User.isEmpty())
        location = User + QStringLiteral("@") + location;
    return location;
}

TDatabaseSettings ReadDatabaseSettings(const IniFile& config, const QString& configDir) {
    TDatabaseSettings settings;
    const QString section = QStringLiteral("database");
    settings.Driver = config.ReadString(section, QStringLiteral("driver"), QStringLiteral("QSQLITE")).toUpper();
    settings.Name = config.ReadString(section, QStringLiteral("name"),
                                      settings.IsSqlite() ? QStringLiteral("vyk.sqlite") : QStringLiteral("vyk"));
    settings.Folder = configDir + QStringLiteral("database/");
    settings.Host = config.ReadString(section, QStringLiteral("host"), QString());
    settings.Port = config.ReadInteger(section, QStringLiteral("port"), 0);
    settings.User = config.ReadString(section, QStringLiteral("user"), QString());
    return settings;
}

QSqlDatabase OpenDatabase(const TDatabaseSettings& settings, const QString& connectionName, bool createSqliteFile) {
    if (!QSqlDatabase::isDriverAvailable(settings.Driver))
        Fail(settings, QStringLiteral("драйвер не установлен (есть: %1)")
                           .arg(QSqlDatabase::drivers().join(QStringLiteral(", "))));
    // a path with a control character (a NUL byte cuts it short) would open some other database, or a temporary one
    if (HasControlCharacters(settings.Folder + settings.Name + settings.Host + settings.User))
        Fail(settings, QStringLiteral("путь или имя базы данных содержит управляющие символы; проверьте vyk.ini и "
                                      "config.ini"));
    QSqlDatabase db = QSqlDatabase::addDatabase(settings.Driver, connectionName);
    const TSqlDialect& dialect = TSqlDialect::Of(db);
    if (settings.IsSqlite()) {
        // mode=rw: SQLite opens an existing file only and never creates an empty one
        QUrl uri = QUrl::fromLocalFile(settings.SqliteFile());
        uri.setQuery(createSqliteFile ? QStringLiteral("mode=rwc") : QStringLiteral("mode=rw"));
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    } else {
        db.setDatabaseName(settings.Name);
        db.setHostName(settings.Host);
        if (settings.Port > 0)
            db.setPort(settings.Port);
        db.setUserName(settings.User);
    }
    db.setConnectOptions(dialect.ConnectOptions());
    QString reason, detail;
    if (!db.open()) {
        reason = OpenFailureReason(settings, db, db.lastError());
        // a missing file is said whole in Russian: the driver's English words would add nothing to it
        if (!SqliteFileMissing(settings))
            detail = DriverText(db.lastError());
    } else {
        TAnswerBound bound(db); // a server that took the connection and fell silent is given up
        reason = dialect.PrepareSession(db);
        // the program itself needs its tables and the right to write; the tool that creates them does not
        if (reason.isEmpty() && !createSqliteFile) {
            const QStringList existing = ExistingTables(db);
            if (existing.isEmpty() && IsOfficeDatabase(db))
                ; // an office's sites are replicated into it; nothing there is written by a station
            else if (existing.isEmpty())
                reason = QStringLiteral("в базе данных нет таблиц программы; их создаёт команда vykdb init");
            else if (existing.size() < SchemaTables().size())
                reason = QStringLiteral("в базе данных не хватает таблиц программы (есть только %1)")
                             .arg(existing.join(QStringLiteral(", ")));
            else
                reason = dialect.WriteProblem(db);
        }
    }
    if (reason.isEmpty()) {
        if (connectionName == QLatin1String(QSqlDatabase::defaultConnection))
            NoteConnectionOpened();
        return db;
    }
    // The closed connection stays registered: the connection dump can still tell what was tried, and every
    // query on it reports that the database is not open.
    db.close();
    Fail(settings, reason, detail);
}

void CloseDatabase(const QString& connectionName) {
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        {
            TAnswerBound bound(db); // dropping the prepared statements is a round trip each
            if (connectionName == QLatin1String(QSqlDatabase::defaultConnection))
                TQuery::ForgetPreparedStatements(); // an entity that outlives the connection prepares on the next one
        }
        db.close();
    } // no handle of ours may outlive the connection's removal
    QSqlDatabase::removeDatabase(connectionName);
}
