/*
 * Manages weighing operators: PIN hashing with libsodium, adding, PIN, role and activity changes,
 * and sign-in with a lock after repeated wrong PINs. Every change runs in a transaction on the
 * locked row and writes an audit event, and the audit text never holds the hash. Slow hashing and
 * verifying are kept outside the transactions. Sign-in counts failures in the failed column and
 * stores the end of a lock as text in kStamp's format.
 */
#include "Operators.h"

#include "AuditCapture.h"
#include "Exception.h"
#include "Logger.h"
#include "Query.h"
#include "StorageServices.h"
#include "Transaction.h"

#include <QRegularExpression>
#include <sodium.h>

namespace Operators {

namespace {

// The format locked_until is written and read with; an empty or unparsable value reads as no lock.
const QString kStamp = QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz");

// The row as the audit shows it: never the PIN's hash.
QString AuditText(const TOperator& who) {
    return QStringLiteral("name=%1\nrole=%2\nactive=%3\n").arg(who.Name, RoleName(who.Role)).arg(who.Active ? 1 : 0);
}

TOperator Read(const TQuery& query) {
    TOperator who;
    who.Id = query.GetInt(QStringLiteral("id"));
    who.Name = query.GetText(QStringLiteral("name"));
    RoleFromNumber(query.GetInt(QStringLiteral("role")), who.Role);
    who.Active = query.GetInt(QStringLiteral("active")) != 0;
    return who;
}

// Loads operator id locked for the change; raises when there is none.
TOperator Locked(TQuery& query, int id) {
    // The row is locked before it is read, so the values shown in the audit are the ones the
    // change replaces.
    if (!query.LockRow(QStringLiteral("operators"), id, true))
        throw Exception("Весовщик удалён на другой станции.");
    query.SetSQL(QStringLiteral("select id, name, role, active from operators where id = :id"));
    query.SetParam(QStringLiteral("id"), id);
    query.Open();
    TOperator who = Read(query);
    query.CloseQuery();
    return who;
}

// Changes one column of operator id with its audit row, in one transaction.
void Change(int id, const QString& assignment, const QVariant& value, const std::function<void(TOperator&)>& apply) {
    RunTransaction([&] {
        TQuery query;
        TOperator who = Locked(query, id);
        // The before text comes from the locked row, and apply changes a copy to give the after
        // text.
        const QString before = AuditText(who);
        apply(who);
        query.SetSQL(QStringLiteral("update operators set %1 = :value where id = :id").arg(assignment));
        query.SetParam(QStringLiteral("value"), value);
        query.SetParam(QStringLiteral("id"), id);
        query.Exec();
        RecordAuditEvent(AuditAct::Operators, QStringLiteral("operators"), id, before, AuditText(who));
    });
}

void RequireSodium() {
    // sodium_init returns a negative value on failure and may be called more than once.
    if (sodium_init() < 0)
        throw Exception("Библиотека libsodium не запускается: ПИН-коды не проверяются.");
}

} // namespace

QString HashPin(const QString& pin) {
    RequireSodium();
    const QByteArray secret = pin.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    // The result is a NUL-terminated ASCII string that holds its own salt and limits, so verifying
    // needs only that string.
    if (crypto_pwhash_str(hash, secret.constData(), quint64(secret.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Exception("Не хватает памяти для хеша ПИН-кода.");
    return QString::fromLatin1(hash);
}

bool PinMatches(const QString& hash, const QString& pin) {
    RequireSodium();
    // The stored hash is ASCII, so Latin-1 gives its bytes back unchanged.
    const QByteArray stored = hash.toLatin1(), secret = pin.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), secret.constData(), quint64(secret.size())) == 0;
}

bool Any() {
    TQuery query;
    // Only active operators count.
    query.SetSQL(QStringLiteral("select count(*) as cnt from operators where active = 1"));
    query.Open();
    return query.GetInt(QStringLiteral("cnt")) > 0;
}

QList<TOperator> All() {
    TQuery query;
    // Inactive operators are listed too.
    query.SetSQL(QStringLiteral("select id, name, role, active from operators order by name"));
    query.Open();
    QList<TOperator> all;
    for (; !query.Eof(); query.Next())
        all.append(Read(query));
    return all;
}

// An empty result means accepted. The name is judged trimmed, and the PIN must be only digits, of
// a length from kShortestPin to kLongestPin.
QString Refusal(const QString& name, const QString& pin) {
    if (name.trimmed().isEmpty())
        return QStringLiteral("введите имя");
    if (name.trimmed().size() > kLongestName)
        return QStringLiteral("имя длиннее %1 знаков").arg(kLongestName);
    static const QRegularExpression digits(QStringLiteral("^[0-9]{%1,%2}$").arg(kShortestPin).arg(kLongestPin));
    if (!digits.match(pin).hasMatch())
        return QStringLiteral("ПИН-код — от %1 до %2 цифр").arg(kShortestPin).arg(kLongestPin);
    return {};
}

TOperator Add(const QString& name, TRole role, const QString& pin) {
    if (const QString refusal = Refusal(name, pin); !refusal.isEmpty())
        throw Exception(QStringLiteral("Весовщик не добавлен: %1.").arg(refusal).toStdString());
    TOperator who{0, name.trimmed(), role, true};
    const QString hash = HashPin(pin); // before the transaction: it takes its time
    RunTransaction([&] {
        TQuery query;
        // The table lock keeps two stations from passing the name check for one name at once.
        TTransaction::LockTable(QStringLiteral("operators"));
        query.SetSQL(QStringLiteral("select count(*) as cnt from operators where name_key = :name_key"));
        // name_key is the lower-case name, so names differing only in letter case count as one.
        query.SetParam(QStringLiteral("name_key"), who.Name.toLower());
        query.Open();
        if (query.GetInt(QStringLiteral("cnt")) > 0)
            throw Exception(QStringLiteral("Весовщик не добавлен: имя «%1» уже есть.").arg(who.Name).toStdString());
        who.Id = query.AllocateId(QStringLiteral("operators"));
        query.SetSQL(QStringLiteral("insert into operators (id, name, name_key, role, pin_hash, failed, locked_until, "
                                    "active) values (:id, :name, :name_key, :role, :pin_hash, 0, '', 1)"));
        query.SetParam(QStringLiteral("id"), who.Id);
        query.SetParam(QStringLiteral("name"), who.Name);
        query.SetParam(QStringLiteral("name_key"), who.Name.toLower());
        query.SetParam(QStringLiteral("role"), int(who.Role));
        query.SetParam(QStringLiteral("pin_hash"), hash);
        query.Exec();
        // the first administrator is made before anyone is signed in: the act is theirs
        RecordAuditEvent(AuditAct::Operators, QStringLiteral("operators"), who.Id, {}, AuditText(who),
                         AuditActor().Operator.isEmpty() ? who.Name : QString());
    });
    return who;
}

void SetPin(int id, const QString& pin) {
    // The dash stands for a name that passes, so only the PIN is judged.
    if (const QString refusal = Refusal(QStringLiteral("-"), pin); !refusal.isEmpty())
        throw Exception(QStringLiteral("ПИН-код не изменён: %1.").arg(refusal).toStdString());
    const QString hash = HashPin(pin);
    // the audit says that the PIN changed, never what it is
    RunTransaction([&] {
        TQuery query;
        const TOperator who = Locked(query, id);
        // A new PIN also clears the failure count and any lock.
        query.SetSQL(QStringLiteral("update operators set pin_hash = :pin_hash, failed = 0, locked_until = '' where id = :id"));
        query.SetParam(QStringLiteral("pin_hash"), hash);
        query.SetParam(QStringLiteral("id"), id);
        query.Exec();
        RecordAuditEvent(AuditAct::Operators, QStringLiteral("operators"), id, AuditText(who),
                         AuditText(who) + QStringLiteral("pin=изменён\n"));
    });
}

void SetRole(int id, TRole role) {
    Change(id, QStringLiteral("role"), int(role), [role](TOperator& who) { who.Role = role; });
}

void SetActive(int id, bool active) {
    Change(id, QStringLiteral("active"), active ? 1 : 0, [active](TOperator& who) { who.Active = active; });
}

TSignInResult SignIn(const QString& name, const QString& pin, const QDateTime& now) {
    TSignInResult result;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        result.Result = TSignInResult::EmptyName;
        result.Message = QStringLiteral("Введите имя.");
        return result;
    }
    TQuery query;
    query.SetSQL(QStringLiteral("select id, name, role, active, pin_hash, locked_until from operators where name_key = :name_key"));
    query.SetParam(QStringLiteral("name_key"), trimmed.toLower());
    query.Open();
    // An unknown name and an inactive one get the same answer and the same audit event, carrying
    // the name as typed.
    if (query.Eof() || query.GetInt(QStringLiteral("active")) == 0) {
        query.CloseQuery();
        result.Result = TSignInResult::UnknownName;
        result.Message = QStringLiteral("Весовщика «%1» нет.").arg(trimmed);
        RecordAuditEvent(AuditAct::PinRefused, {}, 0, {}, QStringLiteral("name=%1\nпричина=нет такого весовщика\n").arg(trimmed),
                         trimmed);
        Logger().Log("Вход отклонён: весовщика «%s» нет", trimmed.toUtf8().constData());
        return result;
    }
    const TOperator who = Read(query);
    const QString hash = query.GetText(QStringLiteral("pin_hash"));
    const QDateTime lockedUntil = QDateTime::fromString(query.GetText(QStringLiteral("locked_until")), kStamp);
    query.CloseQuery();
    if (lockedUntil.isValid() && lockedUntil > now) {
        result.Result = TSignInResult::Locked;
        // Rounded up to whole seconds; for example, 1500 ms left gives 2.
        result.LockedSeconds = int((now.msecsTo(lockedUntil) + 999) / 1000);
        result.Message = QStringLiteral("Имя «%1» заблокировано после %2 неверных ПИН-кодов; повторите через %3 с.")
                             .arg(who.Name)
                             .arg(kAttempts)
                             .arg(result.LockedSeconds);
        return result;
    }
    // the hash takes its time (that is its purpose): checked outside the transaction, counted inside it
    const bool matches = PinMatches(hash, pin);
    RunTransaction([&] {
        TQuery change;
        // The row lock makes concurrent wrong PINs count one after another instead of reading the
        // same failed value.
        change.LockRow(QStringLiteral("operators"), who.Id, true);
        if (matches) {
            change.SetSQL(QStringLiteral("update operators set failed = 0, locked_until = '' where id = :id"));
            change.SetParam(QStringLiteral("id"), who.Id);
            change.Exec();
            RecordAuditEvent(AuditAct::SignIn, QStringLiteral("operators"), who.Id, {}, {}, who.Name);
            return;
        }
        change.SetSQL(QStringLiteral("select failed from operators where id = :id"));
        change.SetParam(QStringLiteral("id"), who.Id);
        change.Open();
        // The count is read under the lock. The attempt that reaches kAttempts locks the name for
        // kLockSeconds from now and resets the count to 0, so after the lock a new series starts.
        const int failed = change.GetInt(QStringLiteral("failed")) + 1;
        change.CloseQuery();
        const bool lock = failed >= kAttempts;
        change.SetSQL(QStringLiteral("update operators set failed = :failed, locked_until = :until where id = :id"));
        change.SetParam(QStringLiteral("failed"), lock ? 0 : failed);
        change.SetParam(QStringLiteral("until"), lock ? now.addSecs(kLockSeconds).toString(kStamp) : QStringLiteral(""));
        change.SetParam(QStringLiteral("id"), who.Id);
        change.Exec();
        RecordAuditEvent(lock ? AuditAct::NameLocked : AuditAct::PinRefused, QStringLiteral("operators"), who.Id, {},
                         QStringLiteral("попытка=%1 из %2\n").arg(failed).arg(kAttempts), who.Name);
        // Set inside the transaction, so a rerun overwrites it with the outcome that committed.
        result.Result = lock ? TSignInResult::Locked : TSignInResult::WrongPin;
        result.LockedSeconds = lock ? kLockSeconds : 0;
    });
    if (matches) {
        result.Result = TSignInResult::SignedIn;
        result.Operator = who;
        return result;
    }
    Logger().Log("Вход отклонён: неверный ПИН-код весовщика «%s»%s", who.Name.toUtf8().constData(),
                 result.Result == TSignInResult::Locked ? ", имя заблокировано на 30 с" : "");
    result.Message = result.Result == TSignInResult::Locked
                         ? QStringLiteral("Неверный ПИН-код. Имя «%1» заблокировано на %2 с.").arg(who.Name).arg(kLockSeconds)
                         : QStringLiteral("Неверный ПИН-код.");
    return result;
}

void SignOut(const TOperator& who) {
    // Only the audit event is written; no row changes.
    RecordAuditEvent(AuditAct::SignOut, QStringLiteral("operators"), who.Id, {}, {}, who.Name);
}

} // namespace Operators
