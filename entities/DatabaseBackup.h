#pragma once

#include "Database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <thread>

// Copies an SQLite database file through SQLite's online backup: one read transaction over the whole copy, so the
// copy is consistent, while stations keep saving (the write-ahead journal lets writers go on beside a reader).
// The copy is written under a temporary name and renamed when complete: a copy that exists under its own name is
// whole. Throws Exception naming the file and SQLite's reason, or when copy names the database itself.
void BackupSqliteFile(const QString& database, const QString& copy);

// Describes a copy of the database, for the question before it is put back: the number of journal entries and
// the latest measurement's time stamp. Throws Exception when the file is not a database of the program (not
// SQLite, damaged, or without the six tables).
QString DescribeSqliteCopy(const QString& copy);

// Puts a copy back over the database, in place: stations that have it open see the copy's rows from their next
// read. A database file that is missing is made. Throws Exception (nothing changed) when the copy is not a
// database of the program.
void RestoreSqliteFile(const QString& copy, const QString& database);

// The daily copies of an SQLite database: <folder of the database>/backup/<name>-yyyy-MM-dd.sqlite.
struct TDailyBackupResult {
    QString File;       // today's copy
    bool Made = false;  // false: today's copy existed already
    QStringList Removed; // copies older than the kept ones
};
QString DailyBackupFolder(const TDatabaseSettings& settings);
// Makes today's copy unless it exists, then keeps the newest keep copies. Throws Exception when the copy cannot
// be made; the copies kept before are left as they were then.
TDailyBackupResult MakeDailyBackup(const TDatabaseSettings& settings, const QDate& today, int keep = 14);

// The program's daily copy, made on a thread of its own so the window opens at once, and said in the log. The
// destructor waits for the copy to finish.
class TBackgroundDailyBackup {
public:
    explicit TBackgroundDailyBackup(const TDatabaseSettings& settings);
    ~TBackgroundDailyBackup();
    TBackgroundDailyBackup(const TBackgroundDailyBackup&) = delete;
    TBackgroundDailyBackup& operator=(const TBackgroundDailyBackup&) = delete;

private:
    std::thread Worker;
};
