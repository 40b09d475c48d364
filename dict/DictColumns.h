#pragma once

#include <QList>
#include <QString>

class IniFile;

// One configured column of a dictionary view: [columnN] of its .dict file.
struct TDictColumn {
    QString FieldName;
    QString Caption;
    int MinWidth = 0;
    int OddPart = 1;
};

// The columns [column0], [column1], … up to the first section that is missing; a section without any key counts
// as missing, so an empty [columnN] ends the list too.
QList<TDictColumn> ReadDictColumns(const IniFile& file);
