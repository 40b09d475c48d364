#pragma once

#include <QProcess>

// The number of a process that has ended: what a part file left by a killed run carries in its name.
inline qint64 EndedProcessId() {
    QProcess process;
    process.start(QStringLiteral("/bin/true"), QStringList());
    process.waitForStarted();
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}
