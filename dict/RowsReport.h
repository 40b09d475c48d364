#pragma once

#include <QList>
#include <QString>
#include <utility>

class IReporter;
class TDictConfig;
class TDictModel;
struct TReportResult;

// The report templates of the journal's rows in folder: their paths and titles, by title. A template that cannot be
// read is not offered.
QList<std::pair<QString, QString>> ReportTemplates(const QString& folder);

// Runs the template at path over rows as shown (the filters applied), each row's fields its variables, with
// ROW_COUNT, PERIOD, TOTAL_<field> of every numeric field, COUNT_<field> of the configuration's count fields and
// DAMAGED_NOTE besides. Weights that are no number leave their row out of the totals, and the note says how many.
void MakeRowsReport(IReporter& reporter, const TDictModel& rows, const TDictConfig& config, const QString& path,
                    TReportResult& result);
