/*
 * Checks one printed card code against the audit's record of prints and against the journal,
 * prints what it finds and returns an exit status. The code is either typed or taken from the QR
 * text, whose printed values are parsed too. It is normalized and looked up among audited prints.
 * The journal entry as stored now is then compared with the card in hand (QR) or with the values
 * recorded at printing. VerifyCard wraps Run, so a thrown std::exception becomes status 2, and
 * closes the named connection afterwards.
 */
#include "VerifyCard.h"

#include "AuditBaseline.h"
#include "CardPrints.h"
#include "Output.h"

namespace {

// A connection name of its own, so that the OpenDatabase in Run and the CloseDatabase in
// VerifyCard act on the same connection.
const QString kConnection = QStringLiteral("vykdb-verify-card");
// The exit statuses the header promises, which are returned unchanged as the process's status.
constexpr int kMatches = 0, kDiffers = 1, kNotChecked = 2;

// main passes either a typed code or QR text, never both. A non-empty qrText selects the QR path,
// and the code parsed from it replaces typed.
int Run(const TDatabaseSettings& settings, const QString& typed, const QString& qrText) {
    TCardValues onCard;
    QString code = typed;
    const bool fromQr = !qrText.isEmpty();
    // ParseQrText fills both the values shown on the card and its code. When it fails, nothing
    // else is looked at.
    if (fromQr && !CardCode::ParseQrText(qrText, onCard, code)) {
        Print(stderr, QStringLiteral("vykdb: this is not the text of a Тарвис card's QR code."));
        return kNotChecked;
    }
    QString why;
    // An empty result means the code cannot be a card's, and why holds the reason. Per the usage
    // text, a check character that does not match is such a case, so this returns 2, not 1.
    const QString normalized = CardCode::Normalized(code, &why);
    if (normalized.isEmpty()) {
        Print(stderr, QStringLiteral("vykdb: the code %1 cannot be a card's: %2.").arg(code, why));
        return kNotChecked;
    }
    // The connection stays open on every return below; VerifyCard closes it.
    const QSqlDatabase db = OpenDatabase(settings, kConnection);
    // Without audit tables there is no record of prints at all, so this is "could not check"
    // rather than "differs".
    if (!HasAuditTables(db)) {
        Print(stderr, QStringLiteral("vykdb: the database has no audit: no card printed from it can be checked."));
        return kNotChecked;
    }
    TCardPrint print;
    // A code that was never printed here counts as a card that does not match, as the header
    // states.
    if (!FindCardPrint(db, normalized, print)) {
        Print(stdout, QStringLiteral("vykdb: no card with the code %1 was printed from this journal.").arg(normalized));
        return kDiffers;
    }
    Print(stdout, QStringLiteral("vykdb: card %1: entry %2 of %3, copy %4, printed %5 by %6 to %7.")
                      .arg(normalized)
                      .arg(print.EntryId)
                      .arg(print.Values.Date)
                      .arg(print.Copy)
                      .arg(print.At, print.Operator, print.Queue));
    // Collects both comparisons; any entry at all makes the result kDiffers.
    QStringList differences;
    if (fromQr) // the card in hand against what was printed: a card made up or altered after printing
        for (const QString& difference : CardDifferences(onCard, print.Values))
            differences.append(QString(difference).replace(QStringLiteral("в журнале"), QStringLiteral("при печати")));
    // The stored entry is compared with the QR values when there are some, else with the values
    // recorded at printing. For example, a typed code whose entry's net was changed after printing
    // gives one difference and status 1. A deleted entry is itself a difference.
    TCardValues stored;
    if (!StoredCardValues(db, print.EntryId, stored))
        differences.append(QStringLiteral("запись №%1 удалена из журнала").arg(print.EntryId));
    else
        differences += CardDifferences(fromQr ? onCard : print.Values, stored);
    for (const QString& difference : differences)
        Print(stdout, difference);
    Print(stdout, differences.isEmpty() ? QStringLiteral("vykdb: the card matches the journal.")
                                        : QStringLiteral("vykdb: the card does NOT match the journal."));
    return differences.isEmpty() ? kMatches : kDiffers;
}

} // namespace

// status starts as kNotChecked, so an exception thrown anywhere in Run leaves 2.
int VerifyCard(const TDatabaseSettings& settings, const QString& code, const QString& qrText) {
    int status = kNotChecked;
    try {
        status = Run(settings, code, qrText);
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("vykdb: could not check the card: %1").arg(QString::fromUtf8(error.what())));
    }
    // Placed after the try, so the connection Run opened is closed both on a normal return and
    // after a caught std::exception.
    CloseDatabase(kConnection);
    return status;
}
