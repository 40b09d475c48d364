#pragma once

#include "AuditTrail.h"

#include <QString>

// What a weighing card prints that a person can later check against the journal: the values, the verification
// code (from the SHA-256 of the values and the audit's head at printing) and the text of its QR code.
struct TCardValues {
    QString Site;    // the station's name, as the card prints it
    int EntryId = 0;
    QString Date;    // "dd.MM.yyyy HH:mm"
    int Gross = 0, Tare = 0, Net = 0; // kg; a net weight not known is −1, its tare 0
    bool operator==(const TCardValues&) const = default;
};

namespace CardCode {
constexpr int kLength = 10; // nine characters of the hash and a check character
// The characters of a code: no I, L, O or U, which are mistaken for 1, 0 and V.
inline const char* kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// The values as the code and the audit hold them: "name=value" lines.
QString ValuesText(const TCardValues& values);
bool ParseValuesText(const QString& text, TCardValues& values);
// The code of values printed when the audit's head was head: "7KQ2M9XD4F".
QString Make(const TCardValues& values, const TAuditHead& head);
// A code as typed (case, blanks and hyphens do not matter) in its printed form; empty and the reason in why when it
// cannot be a code: a wrong length, a character that is no code character, or a check character that does not
// match (a character mistyped).
QString Normalized(const QString& typed, QString* why = nullptr);
// The QR code's text: "ТАРВИС|<site>|<id>|<date>|<gross>|<tare>|<net>|<code>"; and back.
QString QrText(const TCardValues& values, const QString& code);
bool ParseQrText(const QString& text, TCardValues& values, QString& code);
} // namespace CardCode

// The net weight a card prints: 0 for an empty vehicle, the stored net weight of a loaded one whose tare is known,
// −1 (not known) otherwise; and its tare.
int CardNet(int loadState, int tareMeasurementId, int netto);
int CardTare(int gross, int net, int loadState);
