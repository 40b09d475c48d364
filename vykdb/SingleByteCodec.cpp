/*
 * Builds, once per code page, a 256-entry table from byte to UTF-16 character by asking iconv to
 * convert each byte alone, then decodes text by plain lookup. The two static functions map a dBase
 * language-driver byte or a user's encoding name to the iconv name the constructor takes,
 * returning nullptr for anything else.
 */
#include "SingleByteCodec.h"

#include "Exception.h"

#include <cerrno>
#include <iconv.h>

TSingleByteCodec::TSingleByteCodec(const char* iconvName) : CodecName(QString::fromLatin1(iconvName)) {
    iconv_t cd = iconv_open("UTF-16LE", iconvName);
    if (cd == iconv_t(-1))
        throw Exception(QStringLiteral("the code page %1 is not known").arg(CodecName).toStdString());
    for (int byte = 0; byte < 256; ++byte) {
        char in = char(byte);
        char out[4] = {};
        char* inPtr = &in;
        char* outPtr = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        // Resets the conversion state before each byte, so no state left by the previous byte can
        // change how this one converts.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // A byte counts as defined only when iconv accepts it and writes exactly one UTF-16 unit,
        // so outLeft falls from 4 to 2; a failure, no output (4) or a surrogate pair (0) gets the
        // replacement character.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || outLeft != 2)
            Table[size_t(byte)] = QChar(QChar::ReplacementCharacter); // a byte the code page leaves undefined
        else
            Table[size_t(byte)] = QChar(char16_t(uint8_t(out[0]) | (uint8_t(out[1]) << 8)));
    }
    iconv_close(cd);
}

QString TSingleByteCodec::Decode(QByteArrayView bytes) const {
    // The result has exactly one character per byte, so the string is sized up front and filled
    // through its buffer without growing.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes)
        *out++ = Table[uint8_t(byte)];
    return text;
}

const char* TSingleByteCodec::ForLanguageDriver(uint8_t driver) {
    switch (driver) {
    case 0x26: // Russian OEM
    case 0x65: // Russian MS-DOS
        return "CP866";
    case 0xC9: // Russian Windows
        return "CP1251";
    default:
        return nullptr;
    }
}

const char* TSingleByteCodec::ForName(const QString& name) {
    // Normalizes before comparing: " Windows-1251" becomes "windows1251" and "IBM_866" becomes
    // "ibm866".
    const QString key = name.trimmed().toLower().remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    if (key == QLatin1String("1251") || key == QLatin1String("cp1251") || key == QLatin1String("windows1251"))
        return "CP1251";
    if (key == QLatin1String("866") || key == QLatin1String("cp866") || key == QLatin1String("ibm866") ||
        key == QLatin1String("dos866"))
        return "CP866";
    return nullptr;
}
