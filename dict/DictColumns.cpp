/*
 * Reads a dictionary view's columns from its configuration, one section per column numbered from
 * zero, and stops at the first gap, so sections [column0] and [column2] alone give one column.
 */
#include "DictColumns.h"

#include "IniFile.h"

QList<TDictColumn> ReadDictColumns(const IniFile& file) {
    QList<TDictColumn> columns;
    for (int n = 0;; ++n) {
        const QString section = QStringLiteral("column%1").arg(n);
        if (file.ReadSection(section).isEmpty())
            break;
        TDictColumn column;
        column.FieldName = file.ReadString(section, QStringLiteral("FieldName"), QString());
        column.Caption = file.ReadString(section, QStringLiteral("Caption"), QString());
        column.MinWidth = file.ReadInteger(section, QStringLiteral("MinWidth"), 0);
        // A missing OddPart reads as 1 and a missing MinWidth as 0; the form passes both to the
        // grid's column fits.
        column.OddPart = file.ReadInteger(section, QStringLiteral("OddPart"), 1);
        columns.append(column);
    }
    return columns;
}
