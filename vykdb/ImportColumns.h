#pragma once

#include "DbfFile.h"
#include "SingleByteCodec.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <vector>

// How a column of ours is filled from a column of the old tables.
enum class TImportKind {
    Id,        // a positive integer, the row's key
    Integer,   // a signed 32-bit integer; blank is 0
    Reference, // as Integer, but blank stays empty (a weighing whose measurement was never saved)
    Flag,      // 0/1 from a logical or a number (any non-zero is set)
    TimeStamp, // "yyyy.mm.dd hh:nn:ss", or blank; a dBase date becomes its midnight
    Text,      // up to Length characters, trailing blanks cut
};

struct TImportColumn {
    const char* Name;
    TImportKind Kind;
    int Length = 0; // Text only
};

struct TImportTable {
    const char* Name; // ours, and the file's name without .dbf
    std::vector<TImportColumn> Columns;
};

// The six tables in the order they are written.
const std::vector<TImportTable>& ImportTables();

// Converts the stored bytes of a dBase column into the value of one of ours. False, with why set, when they do
// not make a value of that kind (a damaged date, a text too long, a number out of range).
bool ConvertValue(const TImportColumn& column, const TDbfField& field, QByteArrayView raw,
                  const TSingleByteCodec& codec, QVariant& value, QString& why);

// The id a row stores, for the checks of repeated and colliding ids; false when it holds none.
bool ReadId(const TDbfField& field, QByteArrayView raw, int& id);
