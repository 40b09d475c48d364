/*
 * Checks the operator rules: the fixed table of which role may do which act, and, against each
 * available backend, how operators are added with a hashed PIN, signed in and out, locked after
 * repeated wrong PINs, refused for bad input and deactivated. Sign-ins and locks are checked
 * through rows in the audit table, and the first storage test also verifies the audit chain.
 */
#include "AuditVerify.h"
#include "Operators.h"

#include "StorageFixture.h"

namespace {

class OperatorsTest : public StorageTest {};

} // namespace

TEST(Permissions, EachRoleMayWhatTheOneBelowMayAndItsOwnActs) {
    const struct {
        TAct Act;
        TRole Least;
    } acts[] = {{TAct::Weigh, TRole::Weigher},
                {TAct::CompleteEntry, TRole::Weigher},
                {TAct::Print, TRole::Weigher},
                {TAct::AddReference, TRole::Weigher},
                {TAct::DeleteEntry, TRole::Supervisor},
                {TAct::DeleteWeighing, TRole::Supervisor},
                {TAct::EditCompletedEntry, TRole::Supervisor},
                {TAct::RecomputeTare, TRole::Supervisor},
                {TAct::Reprint, TRole::Supervisor},
                {TAct::ChangeReferenceInUse, TRole::Supervisor},
                {TAct::ManageOperators, TRole::Administrator},
                {TAct::EditLimits, TRole::Administrator},
                {TAct::EditTemplates, TRole::Administrator},
                {TAct::EditStationSettings, TRole::Administrator}};
    // The expected answer compares role numbers: a role may do an act when its number is not below
    // that of the least role listed for it. Every pair of act and role is checked.
    for (const auto& [act, least] : acts)
        for (const TRole role : {TRole::Weigher, TRole::Supervisor, TRole::Administrator})
            EXPECT_EQ(RoleMay(role, act), int(role) >= int(least)) << ActName(act).toStdString() << " / "
                                                                    << RoleName(role).toStdString();
    TRole role;
    // Numbers 0 and 4 lie outside the roles and are refused.
    EXPECT_FALSE(RoleFromNumber(0, role));
    EXPECT_FALSE(RoleFromNumber(4, role));
}

TEST_P(OperatorsTest, APinIsKeptOnlyAsItsHashAndASignInIsAudited) {
    EXPECT_FALSE(Operators::Any());
    const TOperator admin = Operators::Add(QStringLiteral("Смирнова А."), TRole::Administrator, QStringLiteral("4817"));
    EXPECT_TRUE(Operators::Any());
    const QString hash = Value(QStringLiteral("select pin_hash from operators")).toString();
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$"))) << hash.toStdString();
    EXPECT_TRUE(Operators::PinMatches(hash, QStringLiteral("4817")));
    EXPECT_FALSE(Operators::PinMatches(hash, QStringLiteral("4818")));

    // The name is typed in a different case yet matches, so names are compared without case.
    const TSignInResult in = Operators::SignIn(QStringLiteral("смирнова а."), QStringLiteral("4817"));
    EXPECT_EQ(in.Result, TSignInResult::SignedIn) << in.Message.toStdString();
    EXPECT_EQ(in.Operator.Id, admin.Id);
    EXPECT_EQ(in.Operator.Role, TRole::Administrator);
    // The PIN is changed before signing out, so the secrets check below also covers the new PIN.
    Operators::SetPin(admin.Id, QStringLiteral("1111"));
    Operators::SignOut(in.Operator);
    EXPECT_EQ(Count(QStringLiteral("audit"), QStringLiteral("act = 'вход' and operator = 'Смирнова А.'")), 1);
    EXPECT_EQ(Count(QStringLiteral("audit"), QStringLiteral("act = 'выход'")), 1);
    // no PIN and no hash anywhere in the audit
    for (const QString& secret : {QStringLiteral("4817"), QStringLiteral("1111"), QStringLiteral("argon2")})
        EXPECT_EQ(Count(QStringLiteral("audit"), QStringLiteral("before_text like '%%1%' or after_text like '%%1%'").arg(secret)), 0)
            << secret.toStdString();
    QStringList faults;
    // The audit rows written above, the sign-in and sign-out included, must leave the chain
    // without faults.
    CheckAuditChain(Db, [&](const TAuditFault& fault) { faults.append(AuditFaultLine(fault)); });
    EXPECT_EQ(faults, QStringList());
}

TEST_P(OperatorsTest, FiveWrongPinsLockTheNameForThirtySecondsAndEachIsAudited) {
    Operators::Add(QStringLiteral("Козлов"), TRole::Weigher, QStringLiteral("2468"));
    // All attempts use one fixed time, so the lock is measured from that time and not from the
    // clock.
    const QDateTime now = QDateTime::currentDateTime();
    // Wrong PINs up to one short of kAttempts only count up; the next one locks the name.
    for (int attempt = 1; attempt < Operators::kAttempts; ++attempt)
        EXPECT_EQ(Operators::SignIn(QStringLiteral("Козлов"), QStringLiteral("0000"), now).Result, TSignInResult::WrongPin);
    const TSignInResult fifth = Operators::SignIn(QStringLiteral("Козлов"), QStringLiteral("0000"), now);
    EXPECT_EQ(fifth.Result, TSignInResult::Locked);
    EXPECT_EQ(fifth.LockedSeconds, 30);
    // locked: even the right PIN waits, and is not even checked
    const TSignInResult locked = Operators::SignIn(QStringLiteral("Козлов"), QStringLiteral("2468"), now.addSecs(29));
    EXPECT_EQ(locked.Result, TSignInResult::Locked);
    // 29 of the 30 seconds have passed, so one remains.
    EXPECT_EQ(locked.LockedSeconds, 1);
    EXPECT_EQ(Operators::SignIn(QStringLiteral("Козлов"), QStringLiteral("2468"), now.addSecs(31)).Result,
              TSignInResult::SignedIn);
    // Only the attempts before the lock are audited as wrong PINs; the attempt that locks is
    // audited once, as the lock.
    EXPECT_EQ(Count(QStringLiteral("audit"), QStringLiteral("act = 'неверный ПИН' and operator = 'Козлов'")), 4);
    EXPECT_EQ(Count(QStringLiteral("audit"), QStringLiteral("act = 'имя заблокировано'")), 1);
    // the count starts again after a lock
    EXPECT_EQ(Operators::SignIn(QStringLiteral("Козлов"), QStringLiteral("0000"), now.addSecs(32)).Result, TSignInResult::WrongPin);
}

TEST_P(OperatorsTest, BadNamesAndPinsAreRefusedWithTheReason) {
    const struct {
        const char* Name;
        const char* Pin;
        const char* Reason;
    } cases[] = {{"", "1234", "введите имя"},
                 {"   ", "1234", "введите имя"},
                 {"Орлов", "123", "ПИН-код — от 4 до 12 цифр"},
                 {"Орлов", "12ab", "ПИН-код — от 4 до 12 цифр"},
                 {"Орлов", "1234567890123", "ПИН-код — от 4 до 12 цифр"},
                 {"Орлов", "1234", ""}};
    // Refusal returns an empty text when the name and PIN are acceptable, and otherwise the
    // reason.
    for (const auto& c : cases)
        EXPECT_EQ(Operators::Refusal(QString::fromUtf8(c.Name), QString::fromUtf8(c.Pin)), QString::fromUtf8(c.Reason))
            << c.Name << " / " << c.Pin;
    Operators::Add(QStringLiteral("Орлов"), TRole::Supervisor, QStringLiteral("1234"));
    // This name differs from the stored one only in case and a trailing space, yet Add throws, so
    // names clash after trimming and case folding.
    EXPECT_THROW(Operators::Add(QStringLiteral("орлов "), TRole::Weigher, QStringLiteral("9999")), Exception);
    EXPECT_EQ(Operators::SignIn(QStringLiteral(""), QStringLiteral("1234")).Result, TSignInResult::EmptyName);
    const TSignInResult unknown = Operators::SignIn(QStringLiteral("Никто"), QStringLiteral("1234"));
    EXPECT_EQ(unknown.Result, TSignInResult::UnknownName);
    EXPECT_EQ(unknown.Message, QStringLiteral("Весовщика «Никто» нет."));
    // Deactivating the only operator makes its name unknown to SignIn and leaves Any with nobody.
    Operators::SetActive(Operators::All().first().Id, false);
    EXPECT_EQ(Operators::SignIn(QStringLiteral("Орлов"), QStringLiteral("1234")).Result, TSignInResult::UnknownName);
    EXPECT_FALSE(Operators::Any());
}

// Runs every OperatorsTest case once for each backend that AvailableBackends reports, named by
// BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, OperatorsTest, ::testing::ValuesIn(AvailableBackends()), BackendName);
