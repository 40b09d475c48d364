#pragma once

#include "Database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <thread>

// Copies an SQLite database file through SQLite's online backup: one read transaction over the whole copy, so the
// copy is consistent, while stations keep saving (the write-ahead journal lets writers go on beside a reader).
// The copy is written under a temporary name, opened as a reader would and checked whole, and renamed when sound,
// after the journals of a file that had its name are removed: a copy that exists under its own name is whole.
// A copy that fails the check is kept only when the database fails it too (a faithful copy of a damaged database):
// the warning that says so is returned, else empty. Throws Exception naming the file and the reason, or when copy
// names the database itself.
QString BackupSqliteFile(const QString& database, const QString& copy);

// A copy to be put back over the database. It is first copied beside the database (with the write-ahead journal
// it may carry), brought to the database's page size and checked whole: every index entry against its table, and
// the program's six tables with their columns. What is checked is what is put back, and a copy on read-only media
// or of another page size is put back all the same. The staged file goes with the object. Throws Exception saying
// what is wrong with the copy (nothing is changed then).
class TStagedCopy {
public:
    TStagedCopy(const QString& copy, const QString& database);
    ~TStagedCopy();
    TStagedCopy(const TStagedCopy&) = delete;
    TStagedCopy& operator=(const TStagedCopy&) = delete;

    // The staged file, to be read (by the check of the tables' rows) before it is put back.
    const QString& File() const { return Staged; }
    // For the question before it is put back: the number of journal entries and the latest measurement's time.
    const QString& Describe() const { return Description; }
    // Puts the copy back over the database, in place: stations that have it open see the copy's rows from their
    // next read. A database file that is missing is made.
    void PutBack() const;

private:
    QString Copy, Database, Staged, Description;
};

// The daily copies of an SQLite database: <folder of the database>/backup/<name>-yyyy-MM-dd.sqlite.
struct TDailyBackupResult {
    QString File;       // today's copy
    bool Made = false;  // false: today's copy existed already
    QStringList Removed; // copies older than the kept ones
    QStringList Future;  // copies of a day after today, or written after it: kept, the clock is wrong
    QString Warning;     // the database itself is damaged: today's copy repeats it
};
QString DailyBackupFolder(const TDatabaseSettings& settings);
// Makes today's copy unless it exists, then keeps it and the newest keep - 1 older copies; copies from after today
// are kept and listed. Throws Exception when the copy cannot be made; the copies kept before are left as they were.
TDailyBackupResult MakeDailyBackup(const TDatabaseSettings& settings, const QDate& today, int keep = 14);

// What the operator is told of copies from after today: the station's clock is behind.
QString FutureCopiesText(const QStringList& future);

// The program's daily copy, made on a thread of its own so the window opens at once, and said in the log; warn
// (called on that thread) gets what the operator should see. The destructor waits for the copy to finish.
class TBackgroundDailyBackup {
public:
    explicit TBackgroundDailyBackup(const TDatabaseSettings& settings, std::function<void(const QString&)> warn = {});
    ~TBackgroundDailyBackup();
    TBackgroundDailyBackup(const TBackgroundDailyBackup&) = delete;
    TBackgroundDailyBackup& operator=(const TBackgroundDailyBackup&) = delete;

private:
    std::thread Worker;
};
