#pragma once

#include "Permissions.h"

#include <QDateTime>
#include <QList>
#include <QString>

// A person who signs in at a station.
struct TOperator {
    int Id = 0;
    QString Name;
    TRole Role = TRole::Weigher;
    bool Active = true;
};

// What a sign-in came to. A PIN is never kept, logged, audited or shown; only its Argon2id hash is stored.
struct TSignInResult {
    enum Kind { SignedIn, EmptyName, UnknownName, WrongPin, Locked };
    Kind Result = UnknownName;
    TOperator Operator;    // the one signed in
    int LockedSeconds = 0; // Locked: how long the name stays locked
    QString Message;       // what the person at the station is told
};

// The operators of the installation (table operators). Every change and every sign-in is in the audit.
namespace Operators {
constexpr int kAttempts = 5;     // wrong PINs in a row that lock a name…
constexpr int kLockSeconds = 30; // …for this long, at every station
constexpr int kShortestPin = 4, kLongestPin = 12;
constexpr int kLongestName = 40;

// Whether the installation has an active operator: the first start creates its administrator when not.
bool Any();
QList<TOperator> All();
// Why name and pin cannot be an operator's ("введите имя", "ПИН-код — от 4 до 12 цифр"); empty when they can.
QString Refusal(const QString& name, const QString& pin);
// Adds an operator with the PIN's hash. Raises with the reason when the name is taken or either is refused.
TOperator Add(const QString& name, TRole role, const QString& pin);
void SetPin(int id, const QString& pin);
void SetRole(int id, TRole role);
void SetActive(int id, bool active);
// Checks name and PIN: a wrong PIN is counted, the fifth in a row locks the name for kLockSeconds; the attempt is
// in the audit either way. now: the moment of the attempt.
TSignInResult SignIn(const QString& name, const QString& pin, const QDateTime& now = QDateTime::currentDateTime());
// The operator leaves the station.
void SignOut(const TOperator& who);

// The Argon2id hash of a PIN (libsodium's crypto_pwhash_str at its interactive limits); whether pin matches hash.
QString HashPin(const QString& pin);
bool PinMatches(const QString& hash, const QString& pin);
} // namespace Operators
