// vykdb verify-card: a printed card against the journal, by its code or by its QR code's text.
#include "AuditBaseline.h"
#include "CardPrints.h"
#include "Connection.h"
#include "Installation.h"

#include <QSqlQuery>

namespace {

// An installation with entry 7 (40 000 kg gross, 26 000 kg net) whose card was printed once; the card's values and
// code.
struct TPrintedCard {
    // The values as they were printed; Site is set by hand, not read from the journal.
    TCardValues Values;
    QString Code;
};

// Entry 7 pairs the gross weighing 7 of 40000 kg with the tare weighing 5 of 14000 kg, so its net
// is 40000 − 14000 = 26000.
TPrintedCard PrintACard(const TInstallation& station) {
    EXPECT_EQ(station.Run({QStringLiteral("init")}).ExitCode, 0);
    OpenDatabase(station.Settings);
    QSqlQuery query(ProgramDatabase());
    // The five inserts run on their own; "begin" then opens the transaction that AppendBaseline's
    // writes join and that commit closes.
    for (const char* statement :
         {"insert into measure values (5, '2026.12.01 08:00:00', 1, 0, 0)",
          "insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) values (5, '2026.12.01 08:00:00', 1, 0, 0, 0, 14000, 0, 0, 5)",
          "insert into measure values (7, '2026.12.13 14:02:10', 1, 0, 0)",
          "insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) values (7, '2026.12.13 14:02:10', 1, 0, 0, 0, 40000, 0, 0, 7)",
          "insert into records values (7, 5, 0, 0, 0, 0, 2, 26000, 40000, 'ТТН-1')",
          "begin"})
        EXPECT_TRUE(query.exec(QString::fromUtf8(statement))) << statement;
    AppendBaseline(ProgramDatabase(), QStringLiteral("станция"));
    EXPECT_TRUE(query.exec(QStringLiteral("commit")));
    TCardPrint print;
    print.EntryId = 7;
    // Reads entry 7 back from the journal, so the card holds what is stored there, not the
    // literals above.
    EXPECT_TRUE(StoredCardValues(ProgramDatabase(), 7, print.Values));
    print.Values.Site = QStringLiteral("Весовая №1");
    // The head is read after the baseline is committed; the card's code depends on it, as the
    // CardCode test shows.
    const TAuditHead head = ReadAuditHead(ProgramDatabase());
    print.Code = CardCode::Make(print.Values, head);
    print.Queue = QStringLiteral("tarvis");
    // The print is recorded with the same head, so verify-card can find it by its code.
    RecordCardPrint(print, head);
    // The program's own connection is closed before vykdb is run against the same file.
    CloseDatabase();
    return {print.Values, print.Code};
}

} // namespace

TEST(CardCode, ACodeTypedWithAWrongCharacterIsToldApartFromACodeNotPrinted) {
    const TCardValues values{QStringLiteral("Весовая №1"), 7, QStringLiteral("13.12.2026 14:02"), 40000, 14000, 26000};
    // Only the difference between this head and the one at the next line matters; both are made up
    // for the test.
    const QString code = CardCode::Make(values, {12, QString(64, QLatin1Char('a'))});
    ASSERT_EQ(code.size(), CardCode::kLength);
    EXPECT_NE(code, CardCode::Make(values, {13, QString(64, QLatin1Char('a'))})); // another head, another code
    // Lower case, a hyphen and a trailing space are all taken back to the code itself.
    EXPECT_EQ(CardCode::Normalized(code.left(5).toLower() + QStringLiteral("-") + code.mid(5) + QStringLiteral(" ")), code);
    // every single character mistyped, and every pair of neighbours swapped, is caught by the check character
    const QString alphabet = QString::fromLatin1(CardCode::kAlphabet);
    // Every position is tried with every other character of the alphabet, and each typo must be
    // rejected.
    for (int i = 0; i < code.size(); ++i) {
        for (const QChar other : alphabet) {
            if (other == code[i])
                continue;
            QString typo = code;
            typo[i] = other;
            QString why;
            // 0 and Z weigh the same modulo 31: the one change the check cannot see
            if (QString(QStringLiteral("0Z")).contains(other) && QString(QStringLiteral("0Z")).contains(code[i]))
                continue;
            EXPECT_TRUE(CardCode::Normalized(typo, &why).isEmpty()) << typo.toStdString();
        }
        // Only pairs in the first code.size() − 1 characters are swapped, and equal neighbours are
        // skipped because swapping them changes nothing.
        if (i + 1 < code.size() - 1 && code[i] != code[i + 1]) {
            QString swapped = code;
            std::swap(swapped[i], swapped[i + 1]);
            EXPECT_TRUE(CardCode::Normalized(swapped).isEmpty()) << swapped.toStdString();
        }
    }
    QString why;
    // The message names both lengths: nine characters given where ten are expected.
    EXPECT_TRUE(CardCode::Normalized(code.left(9), &why).isEmpty());
    EXPECT_EQ(why, QStringLiteral("в коде 9 знаков, а не 10"));
    // A character outside the alphabet is rejected with its position and the character itself.
    EXPECT_TRUE(CardCode::Normalized(code.left(9) + QStringLiteral("I"), &why).isEmpty());
    EXPECT_EQ(why, QStringLiteral("знак 10 «I» не бывает в коде карточки"));
    TCardValues back;
    QString backCode;
    // The QR text carries both the values and the code, and parsing gives back exactly what was
    // made.
    ASSERT_TRUE(CardCode::ParseQrText(CardCode::QrText(values, code), back, backCode));
    EXPECT_EQ(back, values);
    EXPECT_EQ(backCode, code);
}

TEST(VerifyCard, ATrueCardMatchesAndAChangedNetWeightOrAnAlteredCardIsSaidByValue) {
    TInstallation station(Backend::Sqlite);
    const TPrintedCard card = PrintACard(station);

    // The code is given in lower case, so the command must normalise it before the lookup.
    const TVykdbResult matches = station.Run({QStringLiteral("verify-card"), card.Code.toLower()});
    EXPECT_EQ(matches.ExitCode, 0) << matches.Output.toStdString();
    // The stored time 2026.12.13 14:02:10 is shown as 13.12.2026 14:02, and copy 1 because the
    // card was printed once.
    EXPECT_TRUE(matches.Output.contains(QStringLiteral("entry 7 of 13.12.2026 14:02, copy 1"))) << matches.Output.toStdString();
    EXPECT_TRUE(matches.Output.endsWith(QStringLiteral("vykdb: the card matches the journal.\n")));
    const QString qr = CardCode::QrText(card.Values, card.Code);
    EXPECT_EQ(station.Run({QStringLiteral("verify-card"), QStringLiteral("--text"), qr}).ExitCode, 0);

    // a card whose net weight was written over by hand: the QR holds what was really printed
    TCardValues forged = card.Values;
    // 28000 + 12000 keeps the gross at 40000, so only net and tare differ from what was printed
    // with this code.
    forged.Net = 28000;
    forged.Tare = 12000;
    const TVykdbResult altered = station.Run({QStringLiteral("verify-card"), QStringLiteral("--text"), CardCode::QrText(forged, card.Code)});
    EXPECT_EQ(altered.ExitCode, 1);
    EXPECT_TRUE(altered.Output.contains(QStringLiteral("нетто: на карточке «28000», при печати «26000»"))) << altered.Output.toStdString();

    // the journal's net weight changed afterwards
    {
        const QSqlDatabase db = station.Db();
        // Only the net is changed; the expected journal tare of 15000 is 40000 − 25000, not the
        // 14000 of weighing 5.
        QSqlQuery(db).exec(QStringLiteral("update records set netto = 25000 where id = 7"));
    }
    // Closed before vykdb runs on the same database.
    CloseDatabase(QStringLiteral("installation"));
    const TVykdbResult changed = station.Run({QStringLiteral("verify-card"), card.Code});
    EXPECT_EQ(changed.ExitCode, 1);
    EXPECT_TRUE(changed.Output.contains(QStringLiteral("нетто: на карточке «26000», в журнале «25000»\n"))) << changed.Output.toStdString();
    EXPECT_TRUE(changed.Output.contains(QStringLiteral("тара: на карточке «14000», в журнале «15000»\n"))) << changed.Output.toStdString();
    EXPECT_TRUE(changed.Output.endsWith(QStringLiteral("vykdb: the card does NOT match the journal.\n")));

    // a code mistyped is told apart from a card never printed here
    QString typo = card.Code;
    // A single character is swapped between A and B, whichever differs, so the check character
    // rejects it and the exit code is 2.
    typo[2] = typo[2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    const TVykdbResult mistyped = station.Run({QStringLiteral("verify-card"), typo});
    EXPECT_EQ(mistyped.ExitCode, 2);
    EXPECT_TRUE(mistyped.Output.contains(QStringLiteral("код набран с ошибкой"))) << mistyped.Output.toStdString();
    // A well-formed code made with a head never recorded: it passes the check character but
    // matches no print, so the exit code is 1.
    const QString other = CardCode::Make(card.Values, {999, QString(64, QLatin1Char('0'))});
    const TVykdbResult unknown = station.Run({QStringLiteral("verify-card"), other});
    EXPECT_EQ(unknown.ExitCode, 1);
    EXPECT_TRUE(unknown.Output.contains(QStringLiteral("no card with the code"))) << unknown.Output.toStdString();
}
