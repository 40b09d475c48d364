#include "RowsReport.h"

#include "DictConfig.h"
#include "DictModel.h"
#include "ReportTemplate.h"
#include "Reporter.h"
#include "TemplateProperties.h"

#include <QDir>
#include <QFileInfo>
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

// The record set a report walks: the rows the view shows, each in turn the reporter's variables.
struct TShownRows {
    const TDictModel* Rows;
    IReporter* Reporter;
    int Row = 0;

    static void First(void* self) { static_cast<TShownRows*>(self)->Row = 0; }
    static void Next(void* self) { ++static_cast<TShownRows*>(self)->Row; }
    // Asked before every record: the current row's fields become the variables.
    static bool Eof(void* self) {
        auto* rows = static_cast<TShownRows*>(self);
        if (rows->Row >= rows->Rows->rowCount())
            return true;
        const QStringList& columns = rows->Rows->Columns();
        for (int column = 0; column < columns.size(); ++column)
            rows->Reporter->SetVariable(columns[column], rows->Rows->Value(rows->Row, column));
        return false;
    }
};

bool IsWholeNumber(const QVariant& value) {
    bool whole = false;
    value.toString().toLongLong(&whole);
    return whole;
}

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
    TShownRows shown{&rows, &reporter};
    TReportData request;
    request.Template = QStringLiteral("file://") + path;
    request.Action = REPORT_PREVIEW;
    request.Copies = 1;
    request.OnFirst = {&TShownRows::First, &shown};
    request.OnNext = {&TShownRows::Next, &shown};
    request.OnEof = {&TShownRows::Eof, &shown};
    reporter.Make(&request, &result);
}
