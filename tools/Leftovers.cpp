/*
 * Names a file being written after the writing process, and later sweeps a folder for such parts
 * whose writer is gone. UnfinishedName appends the process number. RemoveLeftovers reads that
 * number back out of each entry name, asks the caller's predicate whether the base name is one it
 * wants, and checks ProcessRuns before deleting. RemoveUnfinished and RemoveUnfinishedLike differ
 * only in that predicate: one exact name, or any of several wildcards.
 */
#include "Leftovers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <cerrno>
#include <signal.h>
#include <unistd.h>

QString UnfinishedName(const QString& name) {
    return name + QStringLiteral(".part-%1").arg(::getpid());
}

bool ProcessRuns(qint64 pid) {
    // A number too large for pid_t cannot name a process, so it counts as not running.
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    // a process of another user answers "not permitted": it runs all the same
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

namespace {

QStringList RemoveLeftovers(const QString& folder, const std::function<bool(const QString&)>& ours) {
    // with the journals SQLite keeps beside a database file being written
    static const QRegularExpression part(QStringLiteral("^(.+)\\.part-(\\d{1,10})(-journal|-wal|-shm)?$"));
    QStringList removed;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = part.match(entry.fileName());
        // For example, "db.part-4711-wal" gives the name "db" and the number 4711. The entry is
        // skipped when the name is not wanted or process 4711 still runs.
        if (!match.hasMatch() || !ours(match.captured(1)) || ProcessRuns(match.captured(2).toLongLong()))
            continue;
        const QString path = entry.absoluteFilePath();
        // a link is removed itself, never what it points to
        const bool gone = entry.isDir() && !entry.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
        // An entry that cannot be removed is left out of the result without any report.
        if (gone)
            removed.append(path);
    }
    return removed;
}

} // namespace

QStringList RemoveUnfinished(const QString& folder, const QString& name) {
    return RemoveLeftovers(folder, [&name](const QString& written) { return written == name; });
}

QStringList RemoveUnfinishedLike(const QString& folder, const QStringList& patterns) {
    QList<QRegularExpression> expressions;
    for (const QString& pattern : patterns)
        expressions.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)));
    return RemoveLeftovers(folder, [&expressions](const QString& written) {
        return std::any_of(expressions.cbegin(), expressions.cend(),
                           [&written](const QRegularExpression& expression) { return expression.match(written).hasMatch(); });
    });
}
