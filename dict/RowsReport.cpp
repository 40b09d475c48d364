#include "RowsReport.h"

#include "DictConfig.h"
#include "DictModel.h"
#include "ReportTemplate.h"
#include "Reporter.h"
#include "TemplateProperties.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>

QList<std::pair<QString, QString>> ReportTemplates(const QString& folder) {
    QList<std::pair<QString, QString>> templates;
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.frf")}, QDir::Files, QDir::Name)) {
        try {
            const TReportTemplateProperties properties = TemplatePropertiesOf(ReportTemplateFile::Load(file.filePath()));
            if (properties.DataSource == DATA_SOURCE_JOURNAL)
                templates.append({file.filePath(), properties.Title.isEmpty() ? file.completeBaseName() : properties.Title});
        } catch (const std::exception&) {
        }
    }
    std::sort(templates.begin(), templates.end(), [](const auto& a, const auto& b) { return a.second.localeAwareCompare(b.second) < 0; });
    return templates;
}

namespace {

bool IsWholeNumber(const QVariant& value) {
    bool whole = false;
    value.toString().toLongLong(&whole);
    return whole;
}

// One record a report walks: a row the view shows, or the totals of a group after its last row (-1 − group).
using TReportRecord = int;

// A group's totals as a record of its own: the group's column says what it totals, the weight columns hold the
// sums of its rows (damaged ones aside), the count columns the number filled.
struct TGroupTotal {
    QString Group;
    int Rows = 0;
    QHash<int, qint64> Sums;
};

// The record set a report walks: the rows the view shows (each in turn the reporter's variables), grouped and
// totalled when the view groups them.
struct TShownRows {
    const TDictModel* Rows;
    IReporter* Reporter;
    QList<TReportRecord> Order;
    QList<TGroupTotal> Totals;
    int GroupColumn = -1;
    QList<int> WeightColumns, CountColumns;
    int Row = 0;

    static void First(void* self) { static_cast<TShownRows*>(self)->Row = 0; }
    static void Next(void* self) { ++static_cast<TShownRows*>(self)->Row; }
    // Asked before every record: the current record's fields become the variables.
    static bool Eof(void* self) {
        auto* rows = static_cast<TShownRows*>(self);
        if (rows->Row >= rows->Order.size())
            return true;
        const TReportRecord record = rows->Order[rows->Row];
        const QStringList& columns = rows->Rows->Columns();
        if (record >= 0) {
            for (int column = 0; column < columns.size(); ++column)
                rows->Reporter->SetVariable(columns[column], rows->Rows->Value(record, column));
            return false;
        }
        const TGroupTotal& total = rows->Totals[-1 - record];
        for (int column = 0; column < columns.size(); ++column)
            rows->Reporter->SetVariable(columns[column], total.Sums.contains(column) ? QVariant(total.Sums[column]) : QVariant(QString()));
        rows->Reporter->SetVariable(columns[rows->GroupColumn],
                                    QStringLiteral("Итого «%1»: записей %2").arg(total.Group).arg(total.Rows));
        return false;
    }

    // The rows in the view's order; grouped by the group column's value in the order each group first shows, with
    // each group's totals after its rows.
    void Arrange() {
        if (GroupColumn < 0) {
            for (int row = 0; row < Rows->rowCount(); ++row)
                Order.append(row);
            return;
        }
        QStringList groups;
        QHash<QString, QList<int>> members;
        for (int row = 0; row < Rows->rowCount(); ++row) {
            const QString group = Rows->Value(row, GroupColumn).toString();
            if (!members.contains(group))
                groups.append(group);
            members[group].append(row);
        }
        for (const QString& group : groups) {
            TGroupTotal total{group, int(members[group].size()), {}};
            for (const int row : members[group]) {
                Order.append(row);
                for (const int column : WeightColumns) {
                    // a weight that is no number (a damaged row, "—") adds nothing, as in the whole total
                    const QVariant value = Rows->Value(row, column);
                    total.Sums[column] += !Rows->RowDamaged(row) && IsWholeNumber(value) ? value.toLongLong() : 0;
                }
                for (const int column : CountColumns)
                    total.Sums[column] += Rows->Value(row, column).toString().isEmpty() ? 0 : 1;
            }
            Totals.append(total);
            Order.append(-int(Totals.size()));
        }
    }
};

} // namespace

void MakeRowsReport(IReporter& reporter, const TDictModel& rows, const TDictConfig& config, const QString& path,
                    TReportResult& result) {
    reporter.ClearVariables();
    reporter.SetVariable(QStringLiteral("ROW_COUNT"), rows.rowCount());
    reporter.SetVariable(QStringLiteral("PERIOD"), config.OnDescribePeriod ? config.OnDescribePeriod() : QString());
    const QStringList& columns = rows.Columns();
    for (int column = 0; column < columns.size(); ++column) {
        if (config.WeightFields.contains(columns[column], Qt::CaseInsensitive))
            continue; // summed by the rows, without the damaged ones
        qint64 total = 0;
        bool numeric = true;
        for (int row = 0; row < rows.rowCount() && numeric; ++row) {
            if (rows.RowDamaged(row))
                continue;
            const QVariant value = rows.Value(row, column);
            if (value.isNull() || value.toString().isEmpty())
                continue;
            numeric = IsWholeNumber(value);
            total += value.toLongLong();
        }
        if (numeric && columns[column].compare(QLatin1String("id"), Qt::CaseInsensitive) != 0)
            reporter.SetVariable(QStringLiteral("TOTAL_") + columns[column], total);
    }
    for (int k = 0; k < config.WeightFields.size(); ++k)
        reporter.SetVariable(QStringLiteral("TOTAL_") + config.WeightFields[k], rows.WeightTotal(k));
    for (const QString& field : config.CountFields) {
        const int column = int(columns.indexOf(QRegularExpression(QStringLiteral("^%1$").arg(field),
                                                                  QRegularExpression::CaseInsensitiveOption)));
        int filled = 0;
        for (int row = 0; column >= 0 && row < rows.rowCount(); ++row)
            filled += rows.Value(row, column).toString().isEmpty() ? 0 : 1;
        reporter.SetVariable(QStringLiteral("COUNT_") + field, filled);
    }
    // a weight that is not a number would turn a total into nonsense: its row is left out, and the report says so
    reporter.SetVariable(QStringLiteral("DAMAGED_NOTE"),
                         rows.DamagedCount() == 0 ? QString()
                                                  : QStringLiteral("     повреждённых записей: %1, в итоги не вошли")
                                                        .arg(rows.DamagedCount()));
    TShownRows shown{&rows, &reporter, {}, {}, -1, {}, {}};
    const auto columnOf = [&columns](const QString& name) {
        return int(columns.indexOf(QRegularExpression(QStringLiteral("^%1$").arg(name), QRegularExpression::CaseInsensitiveOption)));
    };
    if (!config.GroupField.isEmpty())
        shown.GroupColumn = columnOf(config.GroupField);
    for (const QString& field : config.WeightFields)
        if (const int column = columnOf(field); column >= 0)
            shown.WeightColumns.append(column);
    for (const QString& field : config.CountFields)
        if (const int column = columnOf(field); column >= 0)
            shown.CountColumns.append(column);
    shown.Arrange();
    TReportData request;
    request.Template = QStringLiteral("file://") + path;
    request.Action = REPORT_PREVIEW;
    request.Copies = 1;
    request.OnFirst = {&TShownRows::First, &shown};
    request.OnNext = {&TShownRows::Next, &shown};
    request.OnEof = {&TShownRows::Eof, &shown};
    reporter.Make(&request, &result);
}
