#pragma once

#include "AxleLimits.h"

class TADOEntity;

// The journal's column OVERLOAD: each entry's largest excess in kilograms over the permitted loads of the current
// limits file, empty when there is none (or no limits file). The weighings of the rows shown are read in one query
// per thousand entries, with whether each has a trailer as its journal row says (as the card decides it).
void AppendOverloadColumn(TADOEntity& journal, const TAxleLimits& limits);

inline const QString kOverloadColumn = QStringLiteral("OVERLOAD");
