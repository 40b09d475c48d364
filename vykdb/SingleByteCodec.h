#pragma once

#include <QByteArrayView>
#include <QString>
#include <array>

// A single-byte code page (Windows-1251, DOS 866) decoded through a table made once by iconv, so that decoding
// the texts of millions of rows costs a lookup per byte.
class TSingleByteCodec {
public:
    // iconvName: "CP1251", "CP866". Throws Exception when iconv does not know it.
    explicit TSingleByteCodec(const char* iconvName);

    const QString& Name() const { return CodecName; }
    QString Decode(QByteArrayView bytes) const;

    // The code page a dBase language driver byte names, or nullptr when the byte names none of the two.
    static const char* ForLanguageDriver(uint8_t driver);
    // The code page a --encoding value names ("1251", "cp866", "windows-1251", "ibm866" …), or nullptr.
    static const char* ForName(const QString& name);

private:
    QString CodecName;
    std::array<QChar, 256> Table{};
};
