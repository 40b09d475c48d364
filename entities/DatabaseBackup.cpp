#include "DatabaseBackup.h"

#include "Exception.h"
#include "Logger.h"
#include "Schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const QString& text) {
    throw Exception(text.toStdString());
}

struct TCloseSqlite {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using TSqliteHandle = std::unique_ptr<sqlite3, TCloseSqlite>;

TSqliteHandle OpenSqlite(const QString& file, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr);
    TSqliteHandle handle(db);
    if (rc != SQLITE_OK)
        Fail(QStringLiteral("%1: %2").arg(file, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))));
    sqlite3_busy_timeout(db, 5000);
    return handle;
}

void Exec(sqlite3* db, const QString& file, const char* statement) {
    char* error = nullptr;
    if (sqlite3_exec(db, statement, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString why = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        Fail(QStringLiteral("%1: %2").arg(file, why));
    }
}

// One step of a copy; a lock held by a station is waited for, but not for ever.
int Step(sqlite3_backup* backup, int pages) {
    constexpr int kPatienceMs = 30000;
    int rc = sqlite3_backup_step(backup, pages);
    for (int waited = 0; (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited < kPatienceMs; waited += 20) {
        sqlite3_sleep(20); // the busy handler does not cover the backup's own locks
        rc = sqlite3_backup_step(backup, pages);
    }
    return rc;
}

// Copies every page of the database from into to, in one step: puts a copy back over a live database.
void CopyPages(sqlite3* from, sqlite3* to, const QString& fromFile, const QString& toFile) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        Fail(QStringLiteral("%1: %2").arg(toFile, QString::fromUtf8(sqlite3_errmsg(to))));
    const int rc = Step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        Fail(QStringLiteral("%1 → %2: %3").arg(fromFile, toFile, QString::fromUtf8(sqlite3_errstr(rc))));
}

// Copies the database from into the new file to a few megabytes at a time, each written out before the next, all
// from one read transaction (a consistent copy, which the stations' saves meanwhile cannot make start over).
// Written in one go, hundreds of megabytes would queue before a station's next commit on the disk, and its save
// would wait for them.
void CopyPagesPaced(sqlite3* from, sqlite3* to, const QString& fromFile, const QString& toFile) {
    constexpr int kPagesAStep = 1024;
    Exec(to, toFile, "pragma journal_mode = off"); // a half copy is thrown away, never mended
    Exec(to, toFile, "pragma synchronous = off");  // written out by the step, below
    Exec(from, fromFile, "begin");
    Exec(from, fromFile, "select count(*) from sqlite_master"); // the read transaction starts here
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) {
        sqlite3_exec(from, "rollback", nullptr, nullptr, nullptr);
        Fail(QStringLiteral("%1: %2").arg(toFile, QString::fromUtf8(sqlite3_errmsg(to))));
    }
    int rc = SQLITE_OK;
    int file = -1;
    do {
        rc = Step(backup, kPagesAStep);
        // A descriptor of our own only to write the file out: closing it would drop SQLite's locks on the file,
        // harmless here because the copy is this process's own, under a name nobody else opens.
        if (file < 0)
            file = open(QFile::encodeName(toFile).constData(), O_WRONLY | O_CLOEXEC);
        if (file >= 0)
            fdatasync(file);
    } while (rc == SQLITE_OK);
    if (file >= 0)
        close(file);
    sqlite3_backup_finish(backup);
    sqlite3_exec(from, "rollback", nullptr, nullptr, nullptr);
    if (rc != SQLITE_DONE)
        Fail(QStringLiteral("%1 → %2: %3").arg(fromFile, toFile, QString::fromUtf8(sqlite3_errstr(rc))));
}

qint64 Count(sqlite3* db, const char* statement, QString* text = nullptr) {
    sqlite3_stmt* query = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, statement, -1, &query, nullptr) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW) {
        value = sqlite3_column_int64(query, 0);
        if (text && sqlite3_column_text(query, 0))
            *text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    }
    sqlite3_finalize(query);
    return value;
}

// A copy worth putting back: SQLite, whole, and with the program's six tables.
void CheckCopy(sqlite3* db, const QString& file) {
    QString verdict;
    Count(db, "pragma quick_check", &verdict);
    if (verdict != QLatin1String("ok"))
        Fail(QStringLiteral("%1 is not a sound SQLite database (%2)")
                 .arg(file, verdict.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db)) : verdict));
    for (const QString& table : SchemaTables()) {
        const QByteArray statement = QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = '%1'")
                                         .arg(table).toUtf8();
        if (Count(db, statement.constData()) != 1)
            Fail(QStringLiteral("%1 has no table %2: it is not a database of the program").arg(file, table));
    }
}

} // namespace

void BackupSqliteFile(const QString& database, const QString& copy) {
    if (!QFileInfo::exists(database))
        Fail(QStringLiteral("%1: there is no such database file").arg(database));
    // a copy over the database itself (or its journals) would throw the database away
    const QString live = QFileInfo(database).canonicalFilePath();
    const QString target = QFileInfo(copy).absoluteFilePath();
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        if (target == live + suffix || QFileInfo(target).canonicalFilePath() == live + suffix)
            Fail(QStringLiteral("%1 is the database itself; name another file for the copy").arg(copy));
    // a name of this process's own: two programs started at once each make a whole copy, the last one stays
    const QString part = copy + QStringLiteral(".part-%1").arg(getpid());
    QFile::remove(part);
    {
        TSqliteHandle from = OpenSqlite(database, SQLITE_OPEN_READWRITE);
        TSqliteHandle to = OpenSqlite(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        try {
            CopyPagesPaced(from.get(), to.get(), database, part);
            // the copy stands alone as one file, whatever journal the database runs with
            Exec(to.get(), part, "pragma journal_mode = delete");
        } catch (...) {
            to.reset();
            QFile::remove(part);
            throw;
        }
    }
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(copy).constData()) != 0) {
        QFile::remove(part);
        Fail(QStringLiteral("%1: cannot be written").arg(copy));
    }
}

QString DescribeSqliteCopy(const QString& copy) {
    if (!QFileInfo::exists(copy))
        Fail(QStringLiteral("%1: there is no such file").arg(copy));
    TSqliteHandle db = OpenSqlite(copy, SQLITE_OPEN_READONLY);
    CheckCopy(db.get(), copy);
    QString latest;
    Count(db.get(), "select max(time_stamp) from measure", &latest);
    const qint64 entries = Count(db.get(), "select count(*) from records");
    return QStringLiteral("%1 journal entries, the latest measurement of %2")
        .arg(entries)
        .arg(latest.isEmpty() ? QStringLiteral("none") : latest);
}

void RestoreSqliteFile(const QString& copy, const QString& database) {
    TSqliteHandle from = OpenSqlite(copy, SQLITE_OPEN_READONLY);
    CheckCopy(from.get(), copy);
    // a database lost with its disk is what a copy is put back for
    if (!QFileInfo::exists(database) && !QDir().mkpath(QFileInfo(database).absolutePath()))
        Fail(QStringLiteral("%1: the folder cannot be made").arg(QFileInfo(database).absolutePath()));
    TSqliteHandle to = OpenSqlite(database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    CopyPages(from.get(), to.get(), copy, database);
}

QString DailyBackupFolder(const TDatabaseSettings& settings) {
    return QFileInfo(settings.SqliteFile()).absolutePath() + QStringLiteral("/backup/");
}

TDailyBackupResult MakeDailyBackup(const TDatabaseSettings& settings, const QDate& today, int keep) {
    const QString folder = DailyBackupFolder(settings);
    if (!QDir().mkpath(folder))
        Fail(QStringLiteral("%1: the folder cannot be made").arg(folder));
    const QString base = QFileInfo(settings.SqliteFile()).completeBaseName();
    TDailyBackupResult result;
    result.File = folder + QStringLiteral("%1-%2.sqlite").arg(base, today.toString(QStringLiteral("yyyy-MM-dd")));
    if (!QFileInfo::exists(result.File)) {
        BackupSqliteFile(settings.SqliteFile(), result.File);
        result.Made = true;
    }
    // copies broken off by a program that ended meanwhile; one being made right now is younger than an hour
    for (const QFileInfo& part : QDir(folder).entryInfoList({base + QStringLiteral("-*.sqlite.part-*")}, QDir::Files))
        if (part.lastModified().secsTo(QDateTime::currentDateTime()) > 3600)
            QFile::remove(part.absoluteFilePath());
    // the date in the name sorts them; copies of other databases in the folder are not ours to remove
    QStringList copies = QDir(folder).entryList({base + QStringLiteral("-\?\?\?\?-\?\?-\?\?.sqlite")}, QDir::Files, QDir::Name);
    while (copies.size() > keep) {
        const QString oldest = folder + copies.takeFirst();
        if (QFile::remove(oldest))
            result.Removed.append(oldest);
    }
    return result;
}

namespace {

// The database file named absolutely now: the thread must not depend on whichever folder is current later.
TDatabaseSettings Absolute(TDatabaseSettings settings) {
    const QFileInfo file(settings.SqliteFile());
    settings.Folder = file.absolutePath() + QLatin1Char('/');
    settings.Name = file.fileName();
    return settings;
}

} // namespace

TBackgroundDailyBackup::TBackgroundDailyBackup(const TDatabaseSettings& settings)
    : Worker([settings = Absolute(settings)] {
          try {
              const TDailyBackupResult result = MakeDailyBackup(settings, QDate::currentDate());
              if (result.Made)
                  Logger().Log("Резервная копия базы за сегодня: %s", result.File.toUtf8().constData());
              for (const QString& removed : result.Removed)
                  Logger().Log("Удалена старая резервная копия базы: %s", removed.toUtf8().constData());
          } catch (const std::exception& error) {
              Logger().LogError("Не удалось сделать резервную копию базы: %s", error.what());
          }
      }) {}

TBackgroundDailyBackup::~TBackgroundDailyBackup() {
    if (Worker.joinable())
        Worker.join();
}
