#pragma once

#include <QStringList>

// The position of the result column name, letter case aside (PostgreSQL gives unquoted names in lower case, the
// .dict files write them in upper case); -1 when there is none.
inline int ColumnIndex(const QStringList& columns, const char* name) {
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}
