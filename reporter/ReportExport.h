#pragma once

#include "PreparedReport.h"

#include <QByteArray>
#include <QString>

// The prepared sheets as text of other kinds, for the preview's save. Memo texts are read in rows: objects whose
// tops lie within half a line of each other form one row, left to right.

// Plain text, UTF-8: the rows of every sheet, cells separated by two blanks, sheets by a form feed.
QByteArray PreparedText(const TPreparedReport& report);
// CSV as the CSV reports write it: Windows-1251, CRLF, every cell "text"; (line breaks inside become blanks).
QByteArray PreparedCsv(const TPreparedReport& report);
// One HTML page, UTF-8: each sheet a box of its paper size with its texts, frames and lines in place.
QByteArray PreparedHtml(const TPreparedReport& report, const QString& title);
