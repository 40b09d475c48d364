/*
 * Configures the journal's list window. Date filters are applied by the query (Requery) and are
 * turned into a TJournalPeriod by JournalPeriodOf. The plate and overload filters are applied by
 * the window to the rows it holds. Refresh reopens the query with the configured SQL and that
 * period, and JournalPeriod describes the same period as text for reports. The office variant
 * swaps the entry for its own, forbids editing and deleting, groups rows by site, adds a site
 * filter and makes cards through MakeOfficeCard.
 */
#include "JournalView.h"

#include "CameraPictogram.h"
#include "DictConfig.h"
#include "JournalPhotos.h"
#include "JournalOverload.h"
#include "JournalEntry.h"
#include "EntryEditForm.h"
#include "ColumnIndex.h"
#include "DictModel.h"
#include "OfficeCard.h"
#include "Reporter.h"

#include <QDate>

namespace {

// Requery keeps these filters out of IsLocal, so the window never runs them over its rows. An
// ImageIndex of 1 gives them the other icon.
std::unique_ptr<TFilter> DateFilter(const char* name, const char* caption, bool active, int kind) {
    auto filter = std::make_unique<TFilter>();
    filter->Name = QString::fromUtf8(name);
    filter->Caption = QString::fromUtf8(caption);
    filter->Active = active;
    filter->Removable = true;
    filter->InMenu = true;
    filter->Requery = true;
    filter->ImageIndex = 1;
    filter->Kind = kind;
    return filter;
}

// These filters are not Requery and are of text kind, so IsLocal holds while they are active.
// Plate makes Matches compare through PlateContains with a NormalisePlate-ed needle.
std::unique_ptr<TFilter> PlateFilter(const char* caption, const char* field) {
    auto filter = std::make_unique<TFilter>();
    filter->Name = QStringLiteral("regmark");
    filter->Caption = QString::fromUtf8(caption);
    filter->Removable = true;
    filter->InMenu = true;
    filter->Kind = TFilter::KindText;
    filter->FieldName = QString::fromUtf8(field);
    filter->Plate = true;
    return filter;
}

// The office's journal: nothing is changed there; its rows are told apart by their site, in a column and a filter
// of their own; its reports total each site; its cards come from each site's tables.
void MakeOfficeJournal(TDictConfig& config) {
    // This clears the CanEdit and CanDelete that CreateDictConfig set just before.
    config.CanEdit = config.CanDelete = false;
    config.ReadOnlyReason = kOfficeReadOnly;
    config.GroupField = QStringLiteral("SITE_NAME");
    config.ReportsFolder = QStringLiteral("reports/office");
    // This filter is local and text-based: it keeps rows whose SITE_NAME contains the entered
    // text, ignoring letter case.
    auto onSite = std::make_unique<TFilter>();
    onSite->Name = QStringLiteral("site");
    onSite->Caption = QStringLiteral("Площадка");
    onSite->Removable = true;
    onSite->InMenu = true;
    onSite->Kind = TFilter::KindText;
    onSite->FieldName = QStringLiteral("SITE_NAME");
    onSite->ImageIndex = 0;
    config.AddFilter(std::move(onSite));
    // The site, site name and id are read from the row's columns, looked up by name.
    config.OnCard = [](const TDictModel& rows, int row, QString& printed) {
        const QStringList& columns = rows.Columns();
        const int site = ColumnIndex(columns, "SITE"), name = ColumnIndex(columns, "SITE_NAME"), id = ColumnIndex(columns, "id");
        return MakeOfficeCard(rows.Value(row, site).toInt(), rows.Value(row, name).toString(), rows.Value(row, id).toInt(),
                              REPORT_PRINT, printed);
    };
}

// For example, 5 March 2015 becomes "05.03.2015".
QString RussianDate(const QDate& date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

// The filter of that name when it is on, else null.
const TFilter* ActiveFilter(const TDictConfig& config, const char* name) {
    const TFilter* filter = config.FindFilter(QString::fromUtf8(name));
    // An inactive filter counts as absent, so a Value left over from its last bar is ignored.
    return filter && filter->Active ? filter : nullptr;
}

} // namespace

// The base stores the TJournalQuery made here as Rows, so the static_cast is to the very type just
// created.
TJournalView::TJournalView(TJournalEntryImpl& entry)
    : TEntityView(entry, std::make_unique<TJournalQuery>()), Entry(entry), Query(static_cast<TJournalQuery&>(*Rows)) {}

// Ownership passes to the base as a TEntity, and Entry refers back to the base's Entity.
TJournalView::TJournalView(std::unique_ptr<TJournalEntryImpl> owned)
    : TEntityView(std::unique_ptr<TEntity>(owned.release()), std::make_unique<TJournalQuery>()),
      Entry(static_cast<TJournalEntryImpl&>(Entity)), Query(static_cast<TJournalQuery&>(*Rows)) {}

const QString kOfficeReadOnly = QStringLiteral("В офисе журнал только для просмотра: записи правятся на своей площадке.");

std::unique_ptr<TJournalView> TJournalView::Office() {
    auto view = std::make_unique<TJournalView>(std::make_unique<TJournalEntryImpl>());
    view->IsOffice = true;
    return view;
}

std::unique_ptr<TDictConfig> TJournalView::CreateDictConfig() {
    auto config = std::make_unique<TDictConfig>(IsOffice ? QStringLiteral("office") : QStringLiteral("records"));
    // These lambdas capture this, so the config must not outlive the view.
    config->OnRefresh = [this] { Refresh(); };
    // The bool tells the paging code whether another page came.
    config->OnFetchMore = [this] { return Query.FetchMore(); };
    config->DataSet = &Query;
    config->CanAdd = false; // entries come only from the weighing station
    config->CanEdit = true;
    config->CanDelete = true;
    config->CanReport = true;
    config->WeightFields = {QStringLiteral("BRUTTO"), QStringLiteral("NETTO")};
    config->CountFields = {kOverloadColumn};
    config->IncompleteField = QStringLiteral("LOAD_STATE");
    config->Pictograms = {{kPhotosColumn, CameraPictogram(), QStringLiteral("есть снимки")}};
    config->OnDescribePeriod = [config = config.get()] { return JournalPeriod(*config); };
    // Only "today" starts active; each date filter has KindDate or KindNone, so "today" gets no
    // input on its bar.
    config->AddFilter(DateFilter("today", "за сегодня", true, TFilter::KindNone));
    config->AddFilter(DateFilter("date", "за определённую дату", false, TFilter::KindDate));
    config->AddFilter(DateFilter("from date", "начиная с", false, TFilter::KindDate));
    config->AddFilter(DateFilter("to date", "заканчивая по", false, TFilter::KindDate));
    // the first letter of "c гос. номером" is a Latin c
    config->AddFilter(PlateFilter("тягачи c гос. номером", "TRACTOR_REGNUM"));
    config->AddFilter(PlateFilter("прицепы c гос. номером", "TRAILER_REGNUM"));
    auto overloaded = std::make_unique<TFilter>();
    overloaded->Name = QStringLiteral("overload");
    overloaded->Caption = QStringLiteral("с перегрузом");
    overloaded->Removable = true;
    overloaded->FieldName = kOverloadColumn;
    // NonEmpty makes the filter local with no text to enter: a row passes when its overload column
    // is not empty.
    overloaded->NonEmpty = true;
    overloaded->ImageIndex = 0;
    config->AddFilter(std::move(overloaded));
    // The office changes come last, so they override the defaults set above.
    if (IsOffice)
        MakeOfficeJournal(*config);
    return config;
}

std::unique_ptr<TEntityView> TJournalView::CreateInstanceView() const {
    return std::make_unique<TJournalView>(std::make_unique<TJournalEntryImpl>());
}

TEntityEditForm* TJournalView::CreateEditForm() { return new TJournalEntryEditForm(&Entry); }

void TJournalView::Refresh() {
    TDictConfig& config = *DictConfig();
    // The period is read from the filters at each refresh, so a change to a date bar takes effect
    // on the next refresh.
    Query.OpenPeriod(config.SQL, JournalPeriodOf(config));
}

TJournalPeriod JournalPeriodOf(const TDictConfig& config) {
    TJournalPeriod period;
    // "today" counts only by being active; its Value is never read.
    period.Today = ActiveFilter(config, "today") != nullptr;
    const auto day = [&config](const char* name) -> std::optional<QDate> {
        const TFilter* filter = ActiveFilter(config, name);
        // Bars store a QDateTime in a date filter's Value, and only its date is used.
        return filter ? std::optional<QDate>(filter->Value.toDate()) : std::nullopt;
    };
    period.Day = day("date");
    period.From = day("from date");
    period.To = day("to date");
    return period;
}

QString JournalPeriod(const TDictConfig& config) {
    const TJournalPeriod period = JournalPeriodOf(config);
    QStringList parts;
    // Several filters may be on together, and each adds its own part. For example, "today" plus
    // from 01.03.2015 and to 31.03.2015 gives "за <today's date>, с 01.03.2015 по 31.03.2015".
    if (period.Today)
        parts.append(QStringLiteral("за ") + RussianDate(QDate::currentDate()));
    if (period.Day)
        parts.append(QStringLiteral("за ") + RussianDate(*period.Day));
    QString range;
    if (period.From)
        range = QStringLiteral("с ") + RussianDate(*period.From);
    if (period.To)
        range += (range.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("по ") + RussianDate(*period.To);
    if (!range.isEmpty())
        parts.append(range);
    // With no date filter on, the result is "за всё время".
    return parts.isEmpty() ? QStringLiteral("за всё время") : parts.join(QStringLiteral(", "));
}
