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

// Writes a CSV report: asks for the file name (proposing "<title> yyyy-MM-dd HH-mm.csv" in the documents folder), then
// writes it. Cancel ends with Made false; a file that cannot be written raises Exception with the reason.
void WriteCsvReport(TReportData& data, TReportResult& result, const QString& columnList, const QString& title);

// One cell of a CSV line: quoted, a quote inside doubled, so that a plate or a waybill holding ";" or a quote stays
// one cell.
QString CsvField(const QString& text);

// The file itself, in Windows-1251 with CRLF line ends: the titles, then one line per record, the cells "value"
// separated by ";". The record set is the request's OnEof/OnNext; without OnEof the variables are one record.
// False when the file cannot be opened or written (a full disk). Errors of the callbacks pass through; the file keeps
// what was written.
bool WriteCsvFile(const QString& path, const TReportData& data, const QString& columnList);

// The name a save dialog proposes for a report: its title and the moment, "Карточка взвешивания 2026-12-12 17-32.pdf"
// ("Отчёт" without a title; characters no file name may hold become "_").
QString ProposedReportFileName(const QString& title, const QDateTime& now, const QString& suffix);
// Where reports are saved: the user's documents folder, or the home folder without one.
QString ReportSaveFolder();
