#pragma once

#include "PreparedReport.h"
#include "ReportTemplate.h"

#include <QVariant>
#include <functional>

// What preparation asks of its caller. Every callback may be empty.
struct TReportEvents {
    // The value of a variable the template does not define itself; leaving the value invalid means unknown.
    std::function<void(const QString& name, QVariant& value)> GetValue;
    // A function of the caller: arguments as written; false when unknown.
    std::function<bool(const QString& name, const QStringList& arguments, QVariant& result)> UserFunction;
    // A picture object is about to be drawn: its first memo line, trimmed, and the picture to fill.
    std::function<void(const QString& line, QImage& picture)> EnterPicture;
    // The caller's record set for the data band. Without Eof the band is printed once.
    std::function<void()> First;
    std::function<void()> Next;
    std::function<bool()> Eof;
    // A sheet is finished (numbered from 1).
    std::function<void(int page)> Progress;
};

// Beyond this many sheets preparation stops: a record set that never ends is a fault, not a report.
inline constexpr int kMaxPreparedPages = 100000;

// Turns a template and the caller's values into sheets. Raises Exception (expression errors, a record set that
// never ends) with a message for the person; nothing of the template is changed.
TPreparedReport PrepareReport(const TReportTemplate& report, const TReportEvents& events);
