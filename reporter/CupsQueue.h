#pragma once

#include <QString>

// What the CUPS scheduler says of a print queue, asked before and after a job is handed to it: Qt's printer hands
// the job over without telling whether the queue took it.

// Why queue cannot take a job now (it does not exist, rejects jobs or is stopped); empty when it can.
QString QueueRefusal(const QString& queue);

// The highest id of this user's jobs on queue, finished ones included (while the scheduler keeps their history); 0
// when there is none. A job handed over has a higher id than any before it.
int NewestJobId(const QString& queue);

// The scheduler's answer to the last request of this thread when it was a refusal (the job handed over by Qt's
// printer just before), in its own words; empty when it was accepted.
QString LastSubmissionRefusal();
