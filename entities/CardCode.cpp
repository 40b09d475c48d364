/*
 * Builds and checks the verification code printed on a weighing card. The card values and the
 * audit head are hashed with SHA-256, nine five-bit characters are taken from the digest, and a
 * weighted check character is appended. Normalized strips typing noise and refuses a code whose
 * check character fails, before any lookup. ValuesText and ParseValuesText give the name=value
 * form the audit stores, QrText and ParseQrText the pipe-separated QR form, and CardNet and
 * CardTare derive the weights a card shows.
 */
#include "CardCode.h"

#include <QCryptographicHash>
#include <QStringList>

namespace CardCode {

namespace {

int ValueOf(QChar c) {
    // Position in the 32-character alphabet, case-insensitive; a character outside it gives -1,
    // which Normalized uses to refuse it.
    const int at = QString::fromLatin1(kAlphabet).indexOf(c.toUpper());
    return at;
}

// A weighted sum over the nine characters: any one character changed, or two neighbours swapped, changes it.
QChar CheckCharacter(const QString& nine) {
    int sum = 0;
    for (int i = 0; i < nine.size(); ++i)
        sum += (i + 1) * ValueOf(nine[i]);
    // Weights run from 1 to 9, so "000000001" gives sum 9 and check '9'. Since sum % 31 is at most
    // 30, the last alphabet character, Z, is never a check character.
    return QLatin1Char(kAlphabet[sum % 31]);
}

} // namespace

QString ValuesText(const TCardValues& v) {
    return QStringLiteral("станция=%1\nзапись=%2\nдата=%3\nбрутто=%4\nтара=%5\nнетто=%6\n")
        .arg(v.Site)
        .arg(v.EntryId)
        .arg(v.Date)
        .arg(v.Gross)
        .arg(v.Tare)
        .arg(v.Net);
}

bool ParseValuesText(const QString& text, TCardValues& v) {
    int found = 0;
    bool whole = true;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Splits at the first '=' only, so a site name containing '=' keeps it.
        const QString name = line.section(QLatin1Char('='), 0, 0), value = line.section(QLatin1Char('='), 1);
        bool ok = true;
        // Lines with other names, such as the code and copy lines a print row adds, are skipped
        // without counting.
        if (name == u"станция")
            v.Site = value;
        else if (name == u"запись")
            v.EntryId = value.toInt(&ok);
        else if (name == u"дата")
            v.Date = value;
        else if (name == u"брутто")
            v.Gross = value.toInt(&ok);
        else if (name == u"тара")
            v.Tare = value.toInt(&ok);
        else if (name == u"нетто")
            v.Net = value.toInt(&ok);
        else
            continue;
        whole = whole && ok;
        ++found;
    }
    // Six named fields must be counted and every integer field must parse.
    return whole && found == 6;
}

QString Make(const TCardValues& values, const TAuditHead& head) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(ValuesText(values).toUtf8());
    // The head's id and hash are hashed too, so the same values printed at another audit head give
    // another code.
    hash.addData(QStringLiteral("head=%1 %2\n").arg(head.Id).arg(head.Hash).toUtf8());
    const QByteArray digest = hash.result();
    // five bits per character from the digest's first 45 bits
    QString nine;
    quint64 bits = 0;
    // The digest's first eight bytes, big-endian, form one 64-bit number. Character 0 takes bits
    // 63 to 59 and character 8 bits 23 to 19: the top 45 bits.
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | quint8(digest[i]);
    for (int i = 0; i < kLength - 1; ++i)
        nine += QLatin1Char(kAlphabet[(bits >> (59 - 5 * i)) & 31]);
    return nine + CheckCharacter(nine);
}

QString Normalized(const QString& typed, QString* why) {
    QString code;
    // Blanks and hyphens are dropped and letters upper-cased, so "7kq2-m9xd 4f" becomes
    // "7KQ2M9XD4F".
    for (const QChar c : typed)
        if (!c.isSpace() && c != QLatin1Char('-'))
            code += c.toUpper();
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return QString();
    };
    if (code.size() != kLength)
        return refuse(QStringLiteral("в коде %1 знаков, а не %2").arg(code.size()).arg(kLength));
    for (int i = 0; i < code.size(); ++i)
        if (ValueOf(code[i]) < 0)
            return refuse(QStringLiteral("знак %1 «%2» не бывает в коде карточки").arg(i + 1).arg(code[i]));
    // Recomputing the check character catches a single mistyped character before the code is
    // looked up.
    if (CheckCharacter(code.left(kLength - 1)) != code.back())
        return refuse(QStringLiteral("код набран с ошибкой: контрольный знак не сходится"));
    return code;
}

QString QrText(const TCardValues& v, const QString& code) {
    // A '|' in the site name becomes '/', because '|' separates the eight fields.
    return QStringList{QStringLiteral("ТАРВИС"), QString(v.Site).replace(QLatin1Char('|'), QLatin1Char('/')),
                       QString::number(v.EntryId), v.Date, QString::number(v.Gross), QString::number(v.Tare),
                       QString::number(v.Net), code}
        .join(QLatin1Char('|'));
}

bool ParseQrText(const QString& text, TCardValues& v, QString& code) {
    const QStringList parts = text.trimmed().split(QLatin1Char('|'));
    // The site, date and code are taken as they are; only the four numbers are checked.
    if (parts.size() != 8 || parts[0] != u"ТАРВИС")
        return false;
    bool ok[4] = {};
    v.Site = parts[1];
    v.EntryId = parts[2].toInt(&ok[0]);
    v.Date = parts[3];
    v.Gross = parts[4].toInt(&ok[1]);
    v.Tare = parts[5].toInt(&ok[2]);
    v.Net = parts[6].toInt(&ok[3]);
    code = parts[7];
    return ok[0] && ok[1] && ok[2] && ok[3];
}

} // namespace CardCode

int CardNet(int loadState, int tareMeasurementId, int netto) {
    constexpr int kEmpty = 1, kLoaded = 2;
    // Load state 1 (empty) gives net 0. State 2 (loaded) gives the stored net only when a tare
    // measurement is linked. Any other case gives -1: state 2, tare id 5, netto 7300 gives 7300,
    // but tare id 0 gives -1.
    return loadState == kEmpty ? 0 : loadState == kLoaded ? (tareMeasurementId != 0 ? netto : -1) : -1;
}

int CardTare(int gross, int net, int loadState) {
    constexpr int kEmpty = 1;
    // An empty vehicle's tare is its whole gross. With a known net it is gross minus net, so 25000
    // and 7300 give 17700; an unknown net (-1) gives 0.
    return loadState == kEmpty ? gross : net >= 0 ? gross - net : 0;
}
