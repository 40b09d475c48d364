/*
 * Shows the audit trail through TEntityView. CreateDictConfig declares the filters and hooks
 * Refresh to the config. Refresh turns the active period and entry filters, plus the administrator
 * rule, into SQL conditions appended to config.SQL, binds their values and adds a computed CHANGES
 * column. The operator, station and act filters carry a FieldName and are not read by Refresh.
 * EntryHistory reads one journal entry's audit rows directly.
 */
#include "AuditLogView.h"

#include "AuditTrail.h"
#include "ColumnIndex.h"
#include "DictConfig.h"
#include "Shift.h"

#include <QDate>

namespace {

// Day bounds are bound as text in this format.
const char* const kAt = "yyyy.MM.dd";

std::unique_ptr<TFilter> MakeFilter(const char* name, const char* caption, int kind, bool requery, const char* field = "") {
    auto filter = std::make_unique<TFilter>();
    filter->Name = QString::fromUtf8(name);
    filter->Caption = QString::fromUtf8(caption);
    filter->Removable = true;
    filter->InMenu = true;
    filter->Requery = requery;
    filter->Kind = kind;
    filter->FieldName = QString::fromUtf8(field);
    // Date filters and requery filters get image 1; the others get image 0.
    filter->ImageIndex = kind == TFilter::KindDate || requery ? 1 : 0;
    return filter;
}

const TFilter* ActiveFilter(const TDictConfig& config, const char* name) {
    const TFilter* filter = config.FindFilter(QString::fromUtf8(name));
    return filter && filter->Active ? filter : nullptr;
}

} // namespace

TAuditLogView::TAuditLogView() : TEntityView(std::make_unique<TAuditEntry>()) {}

std::unique_ptr<TDictConfig> TAuditLogView::CreateDictConfig() {
    auto config = std::make_unique<TDictConfig>(QStringLiteral("audit"));
    config->DataSet = Rows.get();
    config->CanReport = true;
    config->ReportsFolder = QStringLiteral("reports/audit");
    config->OnRefresh = [this] { Refresh(); };
    auto today = MakeFilter("today", "за сегодня", TFilter::KindNone, true);
    // The "today" filter starts active, so the view opens on today's rows.
    today->Active = true;
    config->AddFilter(std::move(today));
    config->AddFilter(MakeFilter("from date", "начиная с", TFilter::KindDate, true));
    config->AddFilter(MakeFilter("to date", "заканчивая по", TFilter::KindDate, true));
    config->AddFilter(MakeFilter("entry", "записи журнала №", TFilter::KindText, true));
    config->AddFilter(MakeFilter("operator", "весовщик", TFilter::KindText, false, "OPERATOR"));
    config->AddFilter(MakeFilter("station", "станция", TFilter::KindText, false, "STATION"));
    config->AddFilter(MakeFilter("act", "действие", TFilter::KindText, false, "ACT"));
    // Describes the active period filters in words, or returns "за всё время" when none is on.
    config->OnDescribePeriod = [config = config.get()] {
        QStringList parts;
        if (ActiveFilter(*config, "today"))
            parts.append(QStringLiteral("за ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        if (const TFilter* from = ActiveFilter(*config, "from date"))
            parts.append(QStringLiteral("с ") + from->Value.toDate().toString(QStringLiteral("dd.MM.yyyy")));
        if (const TFilter* to = ActiveFilter(*config, "to date"))
            parts.append(QStringLiteral("по ") + to->Value.toDate().toString(QStringLiteral("dd.MM.yyyy")));
        return parts.isEmpty() ? QStringLiteral("за всё время") : parts.join(QLatin1Char(' '));
    };
    return config;
}

std::unique_ptr<TEntityView> TAuditLogView::CreateInstanceView() const { return std::make_unique<TAuditLogView>(); }

void TAuditLogView::Refresh() {
    const TDictConfig& config = *DictConfig();
    QStringList conditions;
    QList<std::pair<QString, QVariant>> values;
    const auto from = [&](const QDate& day) {
        conditions.append(QStringLiteral("a.at >= :from_day"));
        values.append({QStringLiteral("from_day"), day.toString(QLatin1String(kAt))});
    };
    const auto before = [&](const QDate& day) {
        conditions.append(QStringLiteral("a.at < :to_day"));
        values.append({QStringLiteral("to_day"), day.toString(QLatin1String(kAt))});
    };
    // "today" takes precedence: the from and to dates are not read while it is on.
    if (ActiveFilter(config, "today")) {
        from(QDate::currentDate());
        before(QDate::currentDate().addDays(1));
    } else {
        if (const TFilter* start = ActiveFilter(config, "from date"))
            from(start->Value.toDate());
        if (const TFilter* end = ActiveFilter(config, "to date"))
            before(end->Value.toDate().addDays(1));
    }
    // The entry is the trimmed text read as a whole number, so text that is not a number binds as
    // 0. It matches both the journal row and the measurement with that id.
    if (const TFilter* entry = ActiveFilter(config, "entry"); entry && !entry->Value.toString().trimmed().isEmpty()) {
        conditions.append(QStringLiteral("a.tbl in ('records', 'measure') and a.row_id = :entry"));
        values.append({QStringLiteral("entry"), entry->Value.toString().trimmed().toLongLong()});
    }
    // who typed a wrong PIN is the administrator's to see
    if (!TShift::Current().May(TAct::ManageOperators)) {
        // Without the ManageOperators right, rows of refused PINs and locked names are left out.
        conditions.append(QStringLiteral("a.act not in (:refused, :locked)"));
        values.append({QStringLiteral("refused"), AuditAct::PinRefused});
        values.append({QStringLiteral("locked"), AuditAct::NameLocked});
    }
    TQuery& rows = *Rows;
    rows.CloseQuery();
    // Conditions are joined with AND after config.SQL, and rows come newest first by id.
    // Parameters are set after the SQL text that names them.
    rows.SetSQL(config.SQL + (conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "))) +
                QStringLiteral(" ORDER BY a.id DESC"));
    for (const auto& [name, value] : values)
        rows.SetParam(name, value);
    // CHANGES is added only when the query opens. Its lambda captures the result columns once and
    // looks up BEFORE_TEXT and AFTER_TEXT by name in each row.
    if (rows.OpenQuery())
        rows.AppendResultColumn(QStringLiteral("CHANGES"), [columns = rows.ResultColumns()](const QVariantList& row) {
            const auto column = [&](const char* name) { return row.value(ColumnIndex(columns, name)).toString(); };
            return QVariant(AuditChangeText(column("BEFORE_TEXT"), column("AFTER_TEXT")));
        });
}

QList<TEntryHistoryLine> EntryHistory(int id) {
    TQuery query;
    // the weighings of the entry are those of its measurement: each looked up by table and id in the audit's index
    query.SetSQL(QStringLiteral("select at, operator, approver, act, tbl, before_text, after_text from audit where "
                                "(tbl in ('records', 'measure') and row_id = :id) or (tbl = 'weighs' and row_id in "
                                "(select w.id from weighs w where w.msr_id = :id)) order by id"));
    // The one :id serves both as the row id of the journal and measurement rows and as the
    // measurement id of the weighings.
    query.SetParam(QStringLiteral("id"), id);
    QList<TEntryHistoryLine> lines;
    // A query that fails to open gives an empty list.
    if (!query.OpenQuery())
        return lines;
    for (; !query.Eof(); query.Next()) {
        const QString table = query.GetText(QStringLiteral("tbl"));
        // Any table other than records or measure is labelled a weighing.
        const QString where = table == QLatin1String("records")   ? QStringLiteral("журнал")
                              : table == QLatin1String("measure") ? QStringLiteral("измерение")
                                                                  : QStringLiteral("взвешивание");
        // The act is followed, in parentheses, by where the change happened.
        lines.append({query.GetText(QStringLiteral("at")), query.GetText(QStringLiteral("operator")),
                      query.GetText(QStringLiteral("approver")), query.GetText(QStringLiteral("act")) + QStringLiteral(" (") + where + QLatin1Char(')'),
                      AuditChangeText(query.GetText(QStringLiteral("before_text")), query.GetText(QStringLiteral("after_text")))});
    }
    return lines;
}
