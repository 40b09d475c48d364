#pragma once

#include <QColor>

class QLineEdit;

// Holds an edit box to length characters, the width of the column it is stored in. Typing or pasting past it is
// refused whole and said at the box ("не более N знаков"), never cut without a word.
void LimitLength(QLineEdit* edit, int length);

// The background of a required field while it is empty.
inline QColor RequiredEmptyColor() { return QColor(0xFF, 0xD6, 0xD6); }

class QWidget;
// Colours a required choice that is not made (a label or a group box), or takes the colour off.
void MarkMissing(QWidget* widget, bool missing);
