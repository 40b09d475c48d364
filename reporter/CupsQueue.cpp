/*
 * Asks the CUPS scheduler through libcups, on its default connection, about one print queue. It
 * reports whether the queue can take a job, the highest job id seen on it, and whether the last
 * request was refused. Every function frees what CUPS allocated for it before returning.
 */
#include "CupsQueue.h"

#include <cups/cups.h>

QString QueueRefusal(const QString& queue) {
    const QByteArray name = queue.toUtf8();
    // A queue name may carry "/instance". A null result means the scheduler knows no such
    // destination.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest)
        return QStringLiteral("очередь «%1» не найдена (lpstat -p покажет очереди CUPS)").arg(queue);
    QString refusal;
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    if (accepting && qstrcmp(accepting, "false") == 0)
        refusal = QStringLiteral("очередь «%1» не принимает задания (cupsaccept %1 снова откроет её)").arg(queue);
    else if (state && qstrcmp(state, "5") == 0) // IPP_PSTATE_STOPPED
        refusal = QStringLiteral("очередь «%1» остановлена (cupsenable %1 запустит её)").arg(queue);
    cupsFreeDests(1, dest);
    return refusal;
}

int NewestJobId(const QString& queue) {
    const QByteArray name = queue.section(u'/', 0, 0).toUtf8(); // "queue/instance": the jobs are the queue's
    cups_job_t* jobs = nullptr;
    // The 1 restricts the list to this user's jobs. CUPS_WHICHJOBS_ALL includes completed ones.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 1, CUPS_WHICHJOBS_ALL);
    int newest = 0;
    for (int i = 0; i < count; ++i)
        newest = std::max(newest, jobs[i].id);
    cupsFreeJobs(count, jobs);
    return newest;
}

QString LastSubmissionRefusal() {
    // IPP statuses up to this constant are the successful ones, so anything above it is a refusal.
    if (cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return {};
    return QString::fromUtf8(cupsLastErrorString());
}
