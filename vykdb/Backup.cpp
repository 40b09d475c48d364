#include "Backup.h"

#include "Photos.h"

#include "Exception.h"
#include "Leftovers.h"
#include "Schema.h"
#include "Sql.h"
#include "SqlDialect.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

QString SqliteBackup(const QSqlDatabase& db, const QString& file, const QString& moment) {
    QString copy = QStringLiteral("%1.backup-%2").arg(file, moment);
    for (int n = 2; QFileInfo::exists(copy); ++n) // two repairs within one second
        copy = QStringLiteral("%1.backup-%2-%3").arg(file, moment).arg(n);
    // a consistent copy that includes what the write-ahead journal still holds, whoever reads meanwhile; written
    // under a name of its own and renamed when whole, so that a copy cut short never passes for a backup
    const QString part = UnfinishedName(copy);
    try {
        Exec(db, QStringLiteral("VACUUM INTO '%1'").arg(QString(part).replace(QLatin1Char('\''), QStringLiteral("''"))));
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    if (!QFile::rename(part, copy)) {
        QFile::remove(part);
        throw Exception(QStringLiteral("%1: cannot be written").arg(copy).toStdString());
    }
    return QStringLiteral("the file %1").arg(copy);
}

QString PostgresBackup(const QSqlDatabase& db, const QString& moment) {
    QString prefix = QStringLiteral("backup_%1_").arg(moment);
    for (int n = 2; TSqlDialect::Of(db).TableExists(db, prefix + SchemaTables().first()); ++n)
        prefix = QStringLiteral("backup_%1_%2_").arg(moment).arg(n);
    // one snapshot for all six, so the copy is as consistent as the tables were
    TTransactionScope copying = BeginTransaction(db, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"));
    for (const QString& table : SchemaTables())
        Exec(db, QStringLiteral("CREATE TABLE %1%2 AS SELECT * FROM %2").arg(prefix, table));
    // the photos are the weighings' evidence: a copy of the journal holds them too
    if (HasPhotosTable(db))
        Exec(db, QStringLiteral("CREATE TABLE %1photos AS SELECT * FROM photos").arg(prefix));
    copying.Commit();
    const QString schema = Rows(db, QStringLiteral("select current_schema()")).value(0).value(0).toString();
    return QStringLiteral("the tables %1<table> in the schema %2").arg(prefix, schema);
}

} // namespace

QString MakeBackup(const QSqlDatabase& db, const TDatabaseSettings& settings) {
    const QString moment = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (settings.IsSqlite())
        return SqliteBackup(db, settings.SqliteFile(), moment);
    return PostgresBackup(db, QString(moment).replace(QLatin1Char('-'), QLatin1Char('_')));
}
