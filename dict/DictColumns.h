#pragma once

#include <QIcon>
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

// A column whose filled cells show a pictogram instead of their value, with a tool tip that says what it means (the
// journal's camera for an entry with photos); an empty cell shows nothing.
struct TColumnPictogram {
    QString FieldName;
    QIcon Icon;
    QString ToolTip;
};

// The columns [column0], [column1], … up to the first section that is missing; a section without any key counts
// as missing, so an empty [columnN] ends the list too.
QList<TDictColumn> ReadDictColumns(const IniFile& file);
