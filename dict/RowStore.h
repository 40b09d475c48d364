#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <vector>

// Query rows kept compactly: each row's values packed one after the other (a type byte, then a variable-length
// integer, a double or UTF-8 text) in large blocks. A million journal rows take a little over a hundred megabytes
// here instead of the gigabytes of a list of variants; a value is unpacked when it is asked for.
class TRowStore {
public:
    void Clear();
    void Append(const QVariantList& row);
    qsizetype Size() const { return qsizetype(Starts.size()); }
    // A value of row (0 … Size − 1); a column past the row's end reads as null.
    QVariant Value(qsizetype row, int column) const;
    // The same as text; null reads as empty.
    QString Text(qsizetype row, int column) const;

private:
    // Where a row's first value lies.
    struct Start {
        std::uint32_t Block;
        std::uint32_t Offset;
    };
    const char* Seek(qsizetype row, int column) const;
    char* Reserve(std::size_t bytes);

    std::vector<std::vector<char>> Blocks;
    std::vector<Start> Starts;
};
