#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>

// One column of a dBase table as its header describes it.
struct TDbfField {
    QString Name; // upper case, as dBase stores it, without the blanks a writer may pad it with
    char Type = 'C';
    int Offset = 0; // within the raw row, which begins with the deletion mark (the first column is at 1)
    int Width = 0;
    int Decimals = 0;
};

// A dBase III/IV table read row by row through shapelib, so that even a table of millions of rows takes only the
// memory of one row. Opening checks what shapelib does not, before anything is read from the rows: that the file is
// a regular file, and so is the code page file beside it that shapelib opens too (a FIFO would hold the import for
// ever); the version byte; that the header describes the file exactly: columns of sound names, none of them twice,
// none of width 0, their widths adding up to the record length, the list of them ending where the header length
// says, and the rows filling the file to its end but for the end-of-file mark (a copy cut short, or a damaged row
// count, is refused). Throws Exception naming the file and what is wrong with it.
class TDbfFile {
public:
    explicit TDbfFile(const QString& path);
    ~TDbfFile();
    TDbfFile(const TDbfFile&) = delete;
    TDbfFile& operator=(const TDbfFile&) = delete;

    const QString& Path() const { return FilePath; }
    int RowCount() const;
    const QList<TDbfField>& Fields() const { return FieldList; }
    // The index of the column of that name (any case), or -1.
    int FieldIndex(const QString& name) const;
    // The language driver byte of the header: the code page the texts were written in (0 when not stated).
    uint8_t LanguageDriver() const;

    // Reads row (0-based) and says whether it is marked deleted. Throws Exception when it cannot be read.
    bool ReadRow(int row);
    // The bytes of a column of the row read last, as stored (texts padded with blanks).
    QByteArrayView Raw(int field) const;

private:
    QString FilePath;
    void* Handle = nullptr; // shapelib's DBFHandle: its struct has no name to declare here
    QList<TDbfField> FieldList;
    const char* Row = nullptr;
};
