#include "DatabaseBackup.h"

#include "Exception.h"
#include "Leftovers.h"
#include "Logger.h"
#include "Schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <tuple>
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

// A copy worth putting back: SQLite, whole to the last index entry, and with the program's six tables and their
// columns. A quick check passes a copy whose index lies about its table; the check of the tables' rows would then
// find faults that are not there, and a repair would delete sound rows for them.
void CheckCopy(sqlite3* db, const QString& file) {
    QString verdict;
    Count(db, "pragma integrity_check", &verdict);
    if (verdict != QLatin1String("ok"))
        Fail(QStringLiteral("%1: файл повреждён или не база SQLite (%2)")
                 .arg(file, verdict.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db)) : verdict));
    for (const QString& table : SchemaTables()) {
        QStringList missing = SchemaColumns(table);
        sqlite3_stmt* columns = nullptr;
        const QByteArray statement = QStringLiteral("select name from pragma_table_info('%1')").arg(table).toUtf8();
        if (sqlite3_prepare_v2(db, statement.constData(), -1, &columns, nullptr) == SQLITE_OK)
            while (sqlite3_step(columns) == SQLITE_ROW)
                missing.removeAll(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(columns, 0))).toLower());
        sqlite3_finalize(columns);
        if (missing == SchemaColumns(table))
            Fail(QStringLiteral("%1: нет таблицы %2 — это не база программы").arg(file, table));
        if (!missing.isEmpty())
            Fail(QStringLiteral("%1: в таблице %2 нет столбцов %3 — это не база программы")
                     .arg(file, table, missing.join(QStringLiteral(", "))));
    }
}

void CheckFile(const QString& file) {
    TSqliteHandle db = OpenSqlite(file, SQLITE_OPEN_READONLY);
    CheckCopy(db.get(), file);
}

// SQLite's journals beside a database file: a stale write-ahead journal beside a new file would be replayed into it.
void RemoveJournalsOf(const QString& file) {
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

void RemoveWithJournals(const QString& file) {
    RemoveJournalsOf(file);
    QFile::remove(file);
}

// Reads a copy just written as any reader would open it. A copy that fails the check is kept only when the database
// it was made from fails it too: then the copy is faithful, and the best there is. The warning, else empty.
QString CheckWritten(const QString& part, const QString& database) {
    try {
        CheckFile(part);
        return {};
    } catch (const std::exception& copyFault) {
        try {
            CheckFile(database);
        } catch (const std::exception& databaseFault) {
            return QStringLiteral("копия повторяет повреждённую базу: %1").arg(QString::fromUtf8(databaseFault.what()));
        }
        RemoveWithJournals(part);
        Fail(QStringLiteral("%1 (база цела, а копия не читается целой: копия не сохранена)").arg(QString::fromUtf8(copyFault.what())));
    }
}

} // namespace

QString BackupSqliteFile(const QString& database, const QString& copy) {
    if (!QFileInfo::exists(database))
        Fail(QStringLiteral("%1: there is no such database file").arg(database));
    // a copy over the database itself (or its journals) would throw the database away
    const QString live = QFileInfo(database).canonicalFilePath();
    const QString target = QFileInfo(copy).absoluteFilePath();
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        if (target == live + suffix || QFileInfo(target).canonicalFilePath() == live + suffix)
            Fail(QStringLiteral("%1 is the database itself; name another file for the copy").arg(copy));
    // a name of this process's own: two programs started at once each make a whole copy, the last one stays; the
    // parts of this name that killed processes left are thrown away first
    RemoveUnfinished(QFileInfo(copy).absolutePath(), QFileInfo(copy).fileName());
    const QString part = UnfinishedName(copy);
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
    const QString warning = CheckWritten(part, database);
    // the journals of a database that had this name would be read as the copy's own
    RemoveJournalsOf(copy);
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(copy).constData()) != 0) {
        QFile::remove(part);
        Fail(QStringLiteral("%1: cannot be written").arg(copy));
    }
    return warning;
}

namespace {

// Copies from into to, saying why it could not: a full disk and an unreadable medium are not the same trouble.
void CopyFile(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.copy(to))
        Fail(QStringLiteral("%1: копию не удалось скопировать в %2 (%3)").arg(from, to, source.errorString()));
    // a copy from read-only media is read-only, and SQLite must write the stage to fold its journal in
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

// A copy staged beside the database: the copied file, with the write-ahead journal it carries.
QString StageCopy(const QString& copy, const QString& folder) {
    const QFileInfo info(copy);
    if (!info.exists())
        Fail(QStringLiteral("%1: нет такого файла").arg(copy));
    if (!info.isFile())
        Fail(QStringLiteral("%1: не файл копии (папка, устройство или канал)").arg(copy));
    if (!QDir().mkpath(folder))
        Fail(QStringLiteral("%1: папку нельзя создать").arg(folder));
    // the stage, a page-size change and the copy of the database put aside each take about the copy's size
    const qint64 needed = 3 * (info.size() + QFileInfo(copy + QStringLiteral("-wal")).size());
    if (const qint64 free = QStorageInfo(folder).bytesAvailable(); free >= 0 && free < needed)
        Fail(QStringLiteral("%1: для возврата копии нужно около %2 МБ свободного места, свободно %3 МБ")
                 .arg(folder).arg(needed / (1024 * 1024) + 1).arg(free / (1024 * 1024)));
    const QString staged = UnfinishedName(folder + QStringLiteral("restore-") + info.fileName());
    RemoveWithJournals(staged);
    try {
        CopyFile(copy, staged);
        // the copy's journal is part of it, as it would be to any reader opening it where it lies; a rollback
        // journal beside it holds a transaction never committed, which that reader would undo: so is it here
        for (const QString& journal : {QStringLiteral("-wal"), QStringLiteral("-journal")})
            if (QFileInfo(copy + journal).isFile())
                CopyFile(copy + journal, staged + journal);
    } catch (...) {
        RemoveWithJournals(staged);
        throw;
    }
    return staged;
}

qint64 PageSize(const QString& file) {
    TSqliteHandle db = OpenSqlite(file, SQLITE_OPEN_READONLY);
    return Count(db.get(), "pragma page_size");
}

} // namespace

TStagedCopy::TStagedCopy(const QString& copy, const QString& database)
    : Copy(copy), Database(database), Staged(StageCopy(copy, QFileInfo(database).absolutePath() + QStringLiteral("/backup/"))) {
    try {
        TSqliteHandle db = OpenSqlite(Staged, SQLITE_OPEN_READWRITE);
        QString verdict;
        // a file that is no database fails here, before it is checked: the check names the copy, not the stage
        if (Count(db.get(), "pragma journal_mode = delete", &verdict) < 0 && verdict.isEmpty())
            Fail(QStringLiteral("%1: %2 (%3)")
                     .arg(copy, sqlite3_errcode(db.get()) == SQLITE_NOTADB ? QStringLiteral("не база SQLite")
                                                                              : QStringLiteral("копию не удалось прочесть"),
                          QString::fromUtf8(sqlite3_errmsg(db.get()))));
        CheckCopy(db.get(), copy);
        // pages are put back one for one, and a database that runs with a write-ahead journal cannot take pages of
        // another size: the copy is brought to the database's page size
        if (QFileInfo::exists(database)) {
            const qint64 pageSize = PageSize(database);
            if (pageSize > 0 && pageSize != Count(db.get(), "pragma page_size")) {
                Exec(db.get(), copy, QStringLiteral("pragma page_size = %1").arg(pageSize).toUtf8().constData());
                Exec(db.get(), copy, "vacuum");
            }
        }
        QString latest;
        Count(db.get(), "select max(time_stamp) from measure", &latest);
        Description = QStringLiteral("%1 journal entries, the latest measurement of %2")
                          .arg(Count(db.get(), "select count(*) from records"))
                          .arg(latest.isEmpty() ? QStringLiteral("none") : latest);
    } catch (...) {
        RemoveWithJournals(Staged);
        throw;
    }
}

TStagedCopy::~TStagedCopy() {
    RemoveWithJournals(Staged);
}

void TStagedCopy::PutBack() const {
    TSqliteHandle from = OpenSqlite(Staged, SQLITE_OPEN_READONLY);
    // a database lost with its disk is what a copy is put back for
    if (!QFileInfo::exists(Database) && !QDir().mkpath(QFileInfo(Database).absolutePath()))
        Fail(QStringLiteral("%1: the folder cannot be made").arg(QFileInfo(Database).absolutePath()));
    TSqliteHandle to = OpenSqlite(Database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    CopyPages(from.get(), to.get(), Copy, Database);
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
        result.Warning = BackupSqliteFile(settings.SqliteFile(), result.File);
        result.Made = true;
    }
    // Ordered by the day in the name, then by when the file was written. A copy of a later day than today, or
    // written after today, tells of a clock set back (a dead battery): it is kept and said, never counted as old,
    // and the copy of the day is never the one removed. Copies of other databases in the folder are not ours.
    struct TDailyCopy {
        QDate Day;
        QDateTime Written;
        QString File;
    };
    QList<TDailyCopy> older;
    const QDateTime tomorrow(today.addDays(1), QTime(0, 0));
    for (const QFileInfo& copy : QDir(folder).entryInfoList({base + QStringLiteral("-\?\?\?\?-\?\?-\?\?.sqlite")}, QDir::Files)) {
        const QDate day = QDate::fromString(copy.fileName().mid(base.size() + 1, 10), QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid() || copy.absoluteFilePath() == QFileInfo(result.File).absoluteFilePath())
            continue;
        if (day > today || copy.lastModified() >= tomorrow)
            result.Future.append(copy.absoluteFilePath());
        else
            older.append({day, copy.lastModified(), copy.absoluteFilePath()});
    }
    std::sort(older.begin(), older.end(), [](const TDailyCopy& a, const TDailyCopy& b) {
        return std::tie(a.Day, a.Written) < std::tie(b.Day, b.Written);
    });
    result.Future.sort();
    // the copy of the day is one of the kept
    for (qsizetype excess = std::min(older.size(), older.size() + 1 - keep), i = 0; i < excess; ++i)
        if (QFile::remove(older[i].File))
            result.Removed.append(older[i].File);
    return result;
}

QString FutureCopiesText(const QStringList& future) {
    return QStringLiteral("Резервные копии базы датированы будущим числом (%1) — часы станции отстают? Эти копии "
                          "сохранены")
        .arg(future.size() == 1 ? QFileInfo(future.first()).fileName()
                                : QStringLiteral("%1 шт., последняя %2").arg(future.size()).arg(QFileInfo(future.last()).fileName()));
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

TBackgroundDailyBackup::TBackgroundDailyBackup(const TDatabaseSettings& settings, std::function<void(const QString&)> warn)
    : Worker([settings = Absolute(settings), warn = std::move(warn)] {
          try {
              const TDailyBackupResult result = MakeDailyBackup(settings, QDate::currentDate());
              if (result.Made)
                  Logger().Log("Резервная копия базы за сегодня: %s", result.File.toUtf8().constData());
              if (!result.Warning.isEmpty()) {
                  Logger().LogError("%s", result.Warning.toUtf8().constData());
                  if (warn)
                      warn(QStringLiteral("База данных повреждена (подробности в журнале программы): vykdb check"));
              }
              for (const QString& removed : result.Removed)
                  Logger().Log("Удалена старая резервная копия базы: %s", removed.toUtf8().constData());
              if (!result.Future.isEmpty()) {
                  const QString text = FutureCopiesText(result.Future);
                  Logger().Log("%s: %s", text.toUtf8().constData(), result.Future.join(QStringLiteral(", ")).toUtf8().constData());
                  if (warn)
                      warn(text);
              }
          } catch (const std::exception& error) {
              Logger().LogError("Не удалось сделать резервную копию базы: %s", error.what());
          }
      }) {}

TBackgroundDailyBackup::~TBackgroundDailyBackup() {
    if (Worker.joinable())
        Worker.join();
}
