#pragma once

#include <QString>

// What the CUPS scheduler says of a print queue, asked before and after a job is handed to it: Qt's printer hands
// the job over without telling whether the queue took it.

// Why queue cannot take a job now (it does not exist, rejects jobs or is stopped); empty when it can.
QString QueueRefusal(const QString& queue);

// The highest id of this user's jobs on queue, finished ones included; 0 when there is none. A job handed over
// successfully has a higher id than any before it.
int NewestJobId(const QString& queue);

// The scheduler's last error, for a message.
QString LastCupsError();
