#include "JournalQuery.h"

#include "JournalOverload.h"
#include "JournalPhotos.h"
#include "StorageServices.h"

namespace {

QString DayStart(const QDate& date) { return date.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral(" 00:00:00"); }
QString DayEnd(const QDate& date) { return date.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral(" 23:59:59"); }

} // namespace

void TJournalQuery::OpenPeriod(const QString& sql, const TJournalPeriod& period) {
    CloseQuery();
    // the journal judges its entries by the limits file as it is now (a card prints those of its day)
    const QString configDir = StorageConfigDir();
    JournalLimits = configDir.isEmpty() ? TAxleLimits{} : TAxleLimits::Read(configDir + QStringLiteral("limits.ini"));
    JournalStatement = sql;
    JournalParameters.clear();
    const auto condition = [&](bool active, const QString& text, std::initializer_list<std::pair<QString, QString>> values) {
        if (!active)
            return;
        JournalStatement += JournalParameters.isEmpty() ? QStringLiteral(" where") : QStringLiteral(" and");
        JournalStatement += text;
        JournalParameters.append(values);
    };
    const QDate today = QDate::currentDate();
    condition(period.Today, QStringLiteral(" (m.time_stamp >= :start_time and m.time_stamp <= :end_time)"),
              {{QStringLiteral("start_time"), DayStart(today)}, {QStringLiteral("end_time"), DayEnd(today)}});
    const QDate day = period.Day.value_or(QDate()), from = period.From.value_or(QDate()), to = period.To.value_or(QDate());
    condition(period.Day.has_value(), QStringLiteral(" (m.time_stamp >= :date_start_time and m.time_stamp <= :date_end_time)"),
              {{QStringLiteral("date_start_time"), DayStart(day)}, {QStringLiteral("date_end_time"), DayEnd(day)}});
    condition(period.From.has_value(), QStringLiteral(" (m.time_stamp >= :from_date_time)"),
              {{QStringLiteral("from_date_time"), DayStart(from)}});
    condition(period.To.has_value(), QStringLiteral(" (m.time_stamp <= :to_date_time)"),
              {{QStringLiteral("to_date_time"), DayEnd(to)}});
    OneDay = period.Today || period.Day.has_value();
    PageStamp.clear();
    FirstPage = true;
    NextPart = JournalPart::Stamped;
    FetchMore();
}

bool TJournalQuery::FetchMore() {
    CloseQuery();
    switch (NextPart) {
    case JournalPart::Stamped:
        // the operator looks for the entry just weighed: newest first
        return OpenStampedPage(OneDay ? 0 : FirstPage ? JournalPageRows : MorePageRows);
    case JournalPart::Unstamped:
        // damaged entries without a time stamp: last, on every database
        NextPart = JournalPart::Done;
        OpenJournal(QStringLiteral("m.time_stamp is null"), QStringLiteral(" order by m.id desc"));
        return !LastFailed() && Rows > 0;
    case JournalPart::Done:
        break;
    }
    return false;
}

void TJournalQuery::OpenJournal(const QString& condition, const QString& order) {
    SetSQL(JournalStatement + (JournalParameters.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) +
           condition + order);
    for (const auto& [name, value] : JournalParameters)
        SetParam(name, value);
    if (condition.contains(QLatin1String(":page_stamp")))
        SetParam(QStringLiteral("page_stamp"), PageStamp);
    if (OpenQuery()) {
        AppendOverloadColumn(*this, JournalLimits);
        AppendPhotosColumn(*this);
    }
}

bool TJournalQuery::OpenStampedPage(int rows) {
    // a row without a time stamp meets no condition on it: with a period, none follows the stamped ones
    const JournalPart afterStamped = JournalParameters.isEmpty() ? JournalPart::Unstamped : JournalPart::Done;
    if (rows == 0) {
        NextPart = afterStamped;
        OpenJournal(QStringLiteral("m.time_stamp is not null"), QStringLiteral(" order by m.time_stamp desc, m.id desc"));
        return !LastFailed();
    }
    for (;;) {
        OpenJournal(FirstPage ? QStringLiteral("m.time_stamp is not null")
                                        : QStringLiteral("m.time_stamp is not null and m.time_stamp <= :page_stamp"),
                    QStringLiteral(" order by m.time_stamp desc, m.id desc limit %1").arg(rows));
        if (LastFailed()) {
            NextPart = JournalPart::Done;
            return false;
        }
        qsizetype stampColumn = ResultColumns().size() - 1;
        while (stampColumn >= 0 && ResultColumns()[stampColumn].compare(QLatin1String("TIME_STAMP"), Qt::CaseInsensitive) != 0)
            --stampColumn;
        if (stampColumn < 0) {
            // a journal query without its time stamp column cannot be continued page by page: all of it at once
            NextPart = afterStamped;
            OpenJournal(QStringLiteral("m.time_stamp is not null"), QStringLiteral(" order by m.time_stamp desc, m.id desc"));
            return !LastFailed();
        }
        if (Rows < rows) {
            NextPart = afterStamped;
            return true;
        }
        // the entries of the page's last second may go on past the limit: they open the next page instead, whole
        const QList<QVariantList>& result = ResultRows();
        const QString lastStamp = result.last().value(int(stampColumn)).toString();
        int keep = Rows;
        while (keep > 0 && result[keep - 1].value(int(stampColumn)).toString() == lastStamp)
            --keep;
        if (keep > 0) {
            TruncateResult(keep);
            PageStamp = lastStamp;
            FirstPage = false;
            return true;
        }
        rows *= 2; // more entries in one second than a page holds
    }
}
