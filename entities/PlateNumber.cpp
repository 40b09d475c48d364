/*
 * Turns plates into one comparable form: blanks dropped, letters upper-cased, and Latin twins
 * replaced by the Cyrillic letter at the same position of the two twin strings. PlateContains
 * applies the same per-character mapping while scanning, so a raw stored plate can be searched
 * with a normalised part.
 */
#include "PlateNumber.h"

namespace {

// The two strings pair by position, Latin at index i to Cyrillic at index i, so they must keep the
// same length and order.
const QString& LatinTwins() {
    static const QString latin = QStringLiteral("ABEKMHOPCTYX");
    return latin;
}
const QString& CyrillicTwins() {
    static const QString cyrillic = QStringLiteral("АВЕКМНОРСТУХ");
    return cyrillic;
}

QChar NormalCharacter(QChar character) {
    const QChar upper = character.toUpper();
    const qsizetype twin = LatinTwins().indexOf(upper);
    return twin >= 0 ? CyrillicTwins()[twin] : upper;
}

} // namespace

QString NormalisePlate(const QString& plate) {
    QString normal;
    normal.reserve(plate.size());
    for (const QChar character : plate)
        if (!character.isSpace())
            normal += NormalCharacter(character);
    return normal;
}

// Tries each non-blank start and skips blanks inside the match: plate "А 12" contains part "А1".
// An empty part matches every plate.
bool PlateContains(QStringView plate, const QString& normalPart) {
    if (normalPart.isEmpty())
        return true;
    for (qsizetype start = 0; start < plate.size(); ++start) {
        if (plate[start].isSpace())
            continue;
        qsizetype at = start, matched = 0;
        while (matched < normalPart.size() && at < plate.size()) {
            if (plate[at].isSpace()) {
                ++at;
                continue;
            }
            if (NormalCharacter(plate[at]) != normalPart[matched])
                break;
            ++at;
            ++matched;
        }
        if (matched == normalPart.size())
            return true;
    }
    return false;
}
