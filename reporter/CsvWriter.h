#pragma once

#include "Reporter.h"

#include <QString>
#include <QStringList>

// The columns of a CSV report: one line each, "title = VARIABLE"; a line without "=" is a variable without title.
struct TCsvColumn {
    QString Title;
    QString Variable;
};
QList<TCsvColumn> ParseCsvColumns(const QString& columnList);

// Writes a CSV report: asks for the file name (proposing report_YYYYMMDD_HHNNSS.csv on the desktop), then writes it.
// Cancel, or a file that cannot be opened, ends without a word and Made false.
void WriteCsvReport(TReportData& data, TReportResult& result, const QString& columnList);

// The file itself, in Windows-1251 with CRLF line ends: the titles, then one line per record, every cell "value";
// (nothing escaped). The record set is the request's OnEof/OnNext; without OnEof the variables are one record.
// False when the file cannot be opened. Errors of the callbacks pass through; the file keeps what was written.
bool WriteCsvFile(const QString& path, const TReportData& data, const QString& columnList);

// The file name the save dialog proposes.
QString ProposedCsvFileName(const QDateTime& now);
