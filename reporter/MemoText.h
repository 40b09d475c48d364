#pragma once

#include "ReportTemplate.h"

#include <QFont>
#include <QRectF>

// How a memo's text is set: its font at the drawing scale, its flags, its box, and the two ways a memo may make a
// long value fit (a smaller font, a taller band row). Shared by drawing and by preparation.

// Drawing happens in hundredths of a millimetre, so whole-number font pixel sizes are fine-grained enough.
inline constexpr double kUnitsPerMm = 100;

QRectF Units(const QRectF& mm);
QFont FontOf(const TReportFont& font);
int TextFlags(const TReportObject& object);
// The box the text is set in, in drawing units: the memo's rectangle less the inset that keeps text off the frame.
QRectF TextBox(const QRectF& unitsRect);

// The font a memo is drawn with: its own, or, for one that shrinks to fit, the largest no bigger than its own that
// sets text whole inside its box (never below a fifth of its own size).
QFont MemoFont(const TReportObject& object, const QString& text);

// The height in millimetres that text needs in the memo's width, font and wrapping.
double MemoTextHeight(const TReportObject& object, const QString& text);
