#pragma once

#include "AxleLimits.h"
#include "Query.h"

#include <QDate>
#include <optional>

// The days the journal lists: any of today, one day, from a day, up to a day; what is not set does not limit.
struct TJournalPeriod {
    bool Today = false;
    std::optional<QDate> Day, From, To;
};

// The journal's list: the configured query limited to a period, newest first, read page by page, with the
// overload column of each row judged by the limits file as it is now.
class TJournalQuery : public TQuery {
public:
    // Opens the first page (JournalPageRows entries) of sql limited to period. FetchMore opens the following pages
    // (MorePageRows each); the entries without a time stamp come last, in one page. One day (today, or a date) is
    // read whole at once: a day's entries are few enough, and each page is a statement more. False once nothing
    // follows or the query failed.
    void OpenPeriod(const QString& sql, const TJournalPeriod& period);
    bool FetchMore();
    int JournalPageRows = 500;
    int MorePageRows = 2000;

private:
    // The journal's pages: those of the entries with a time stamp, then one of those without, then none.
    enum class JournalPart { Stamped, Unstamped, Done };
    // Opens the next page of the stamped entries, at least rows of them (0: all of them); the page ends between two
    // time stamps.
    bool OpenStampedPage(int rows);
    void OpenJournal(const QString& condition, const QString& order);

    QString JournalStatement; // the configured SQL with the filters' conditions
    TAxleLimits JournalLimits; // the current limits file, read at each refresh
    QList<std::pair<QString, QString>> JournalParameters;
    JournalPart NextPart = JournalPart::Done;
    bool OneDay = false;   // the period is one day: read whole
    bool FirstPage = true; // not an empty PageStamp: a damaged row's time stamp may be the empty text
    QString PageStamp;     // the newest time stamp of the next stamped page
};
