#pragma once

#include <QString>
#include <QStringList>

// A file being written is named NAME.part-PID after the process writing it, and renamed when whole. A process
// killed midway leaves its part behind, often hundreds of megabytes of a database copy.

// The name a process gives the file it is writing in place of name.
QString UnfinishedName(const QString& name);

// Whether a process of that number runs on this machine.
bool ProcessRuns(qint64 pid);

// Removes from folder the parts (files or folders, and SQLite's journals beside one) of name whose process no
// longer runs. A part of a running process, this one's included, is left alone. Returns what it removed.
QStringList RemoveUnfinished(const QString& folder, const QString& name);
// The same for every name that matches one of the wildcard patterns ("vyk-*.sqlite").
QStringList RemoveUnfinishedLike(const QString& folder, const QStringList& patterns);
