/*
 * Packs query rows into large byte blocks and unpacks single values on request. Append encodes
 * each value as a tag byte followed by a zig-zagged varint, the raw bytes of a double, or a varint
 * length and UTF-8 bytes. It builds the row in a scratch buffer, then copies it into the last
 * block through Reserve. Starts records each row's block index and offset. Seek walks from that
 * start with Skip up to the wanted column, and Value and Text decode the tag found there.
 */
#include "RowStore.h"

#include <cstring>

namespace {

// A row longer than this gets a block sized to the row alone, since Reserve takes the larger of
// the two.
constexpr std::size_t kBlockBytes = 1 << 20;

enum Tag : char { TagNull = 0, TagInteger = 1, TagReal = 2, TagText = 3 };

// Integers and lengths as 7-bit groups, small values in one byte; signed values zig-zagged first.
std::size_t PutVarint(char* out, std::uint64_t value) {
    std::size_t n = 0;
    // For example, 300 is written as 0xAC then 0x02: the low seven bits with the continuation bit
    // set, then 300 >> 7 = 2.
    while (value >= 0x80) {
        out[n++] = char(value | 0x80);
        value >>= 7;
    }
    out[n++] = char(value);
    return n;
}

std::uint64_t GetVarint(const char*& in) {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*in++);
        value |= std::uint64_t(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return value;
    }
}

// Maps 0, −1, 1, −2 to 0, 1, 2, 3, so small negative numbers still fit in one varint byte.
std::uint64_t ZigZag(qint64 value) { return (std::uint64_t(value) << 1) ^ std::uint64_t(value >> 63); }
qint64 UnZigZag(std::uint64_t value) { return qint64(value >> 1) ^ -qint64(value & 1); }

bool IsInteger(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool IsReal(const QVariant& value) {
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

// Skips the value at in and returns where the next one starts.
const char* Skip(const char* in) {
    switch (*in++) {
    case TagInteger:
        GetVarint(in);
        return in;
    case TagReal:
        return in + sizeof(double);
    case TagText: {
        const std::uint64_t length = GetVarint(in);
        return in + length;
    }
    default:
        return in;
    }
}

} // namespace

void TRowStore::Clear() {
    Blocks.clear();
    Starts.clear();
}

char* TRowStore::Reserve(std::size_t bytes) {
    // Growth stays within the reserved capacity, so a block never reallocates and every offset
    // already recorded for it stays valid.
    if (Blocks.empty() || Blocks.back().capacity() - Blocks.back().size() < bytes) {
        Blocks.emplace_back();
        Blocks.back().reserve(std::max(bytes, kBlockBytes));
    }
    std::vector<char>& block = Blocks.back();
    const std::size_t at = block.size();
    block.resize(at + bytes);
    return block.data() + at;
}

void TRowStore::Append(const QVariantList& row) {
    // the row is packed into a scratch buffer first: its size decides whether it still fits the current block
    thread_local std::vector<char> scratch;
    scratch.clear();
    // Ten bytes hold any 64-bit varint, because 64 bits in 7-bit groups need at most ten bytes.
    char varint[10];
    for (const QVariant& value : row) {
        if (value.isNull()) {
            scratch.push_back(TagNull);
        } else if (IsInteger(value) || (value.typeId() == QMetaType::ULongLong && value.toULongLong() <= quint64(INT64_MAX))) {
            scratch.push_back(TagInteger);
            const std::size_t n = PutVarint(varint, ZigZag(value.toLongLong()));
            scratch.insert(scratch.end(), varint, varint + n);
        } else if (IsReal(value)) {
            scratch.push_back(TagReal);
            const double real = value.toDouble();
            const char* bytes = reinterpret_cast<const char*>(&real);
            scratch.insert(scratch.end(), bytes, bytes + sizeof real);
        } else {
            // Strings and every other variant type are stored as their toString text, so they come
            // back as strings.
            const QByteArray text = value.toString().toUtf8();
            scratch.push_back(TagText);
            const std::size_t n = PutVarint(varint, std::uint64_t(text.size()));
            scratch.insert(scratch.end(), varint, varint + n);
            scratch.insert(scratch.end(), text.begin(), text.end());
        }
    }
    char* at = Reserve(scratch.size());
    // An empty row reserves zero bytes, so its start equals its end and every column of it reads
    // as null.
    if (!scratch.empty())
        std::memcpy(at, scratch.data(), scratch.size());
    Starts.push_back({std::uint32_t(Blocks.size() - 1), std::uint32_t(at - Blocks.back().data())});
}

const char* TRowStore::Seek(qsizetype row, int column) const {
    if (row < 0 || row >= Size() || column < 0)
        return nullptr;
    const Start start = Starts[std::size_t(row)];
    const std::vector<char>& block = Blocks[start.Block];
    // A row never spans two blocks. Its bytes therefore end at the next row's offset only when
    // that row shares the block, and otherwise at the block's end.
    const bool last = std::size_t(row) + 1 == Starts.size() || Starts[std::size_t(row) + 1].Block != start.Block;
    const char* end = last ? block.data() + block.size() : block.data() + Starts[std::size_t(row) + 1].Offset;
    const char* in = block.data() + start.Offset;
    for (int i = 0; i < column && in < end; ++i)
        in = Skip(in);
    return in < end ? in : nullptr;
}

QVariant TRowStore::Value(qsizetype row, int column) const {
    const char* in = Seek(row, column);
    if (!in)
        return {};
    switch (*in++) {
    case TagInteger:
        // Integers always come back as qint64 whatever type they were appended with, so a bool
        // reads back as 0 or 1.
        return QVariant(UnZigZag(GetVarint(in)));
    case TagReal: {
        double real = 0;
        std::memcpy(&real, in, sizeof real);
        return QVariant(real);
    }
    case TagText: {
        const std::uint64_t length = GetVarint(in);
        return QVariant(QString::fromUtf8(in, qsizetype(length)));
    }
    default:
        return {};
    }
}

QString TRowStore::Text(qsizetype row, int column) const {
    const char* in = Seek(row, column);
    if (!in)
        return {};
    // Text is decoded straight from the bytes, without building an intermediate variant.
    if (*in == TagText) {
        ++in;
        const std::uint64_t length = GetVarint(in);
        return QString::fromUtf8(in, qsizetype(length));
    }
    return Value(row, column).toString();
}
