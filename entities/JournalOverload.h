#pragma once

#include "AxleLimits.h"

class TQuery;

// The journal's column OVERLOAD: each entry's largest excess in kilograms over the permitted loads of the current
// limits file, empty when there is none (or no limits file). The weighings of the rows shown are read in one query
// per thousand entries; whether an entry has a trailer comes from its plates, as the card decides it from its choices.
void AppendOverloadColumn(TQuery& journal, const TAxleLimits& limits);

inline const QString kOverloadColumn = QStringLiteral("OVERLOAD");
