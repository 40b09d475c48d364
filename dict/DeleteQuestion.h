#pragma once

#include "StringTools.h"

#include <QString>

class QWidget;
class TDictModel;

// Asks before a row goes: "Удалить …?" with what goes and what else changes; "Нет" is the default button, so an
// Enter pressed once too often keeps the row. True only for "Да".
bool AskToDelete(QWidget* parent, const QString& what, const QString& note);

// What a journal row names for the question: date, time, plate and gross weight.
QString DescribeJournalRow(const TDictModel& rows, int row);
// What a reference row names: its shown values, non-empty ones, in column order.
QString DescribeShownRow(const TDictModel& rows, int row);


