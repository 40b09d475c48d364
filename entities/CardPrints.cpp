/*
 * Writes and looks up card prints in the audit table, and rebuilds a card's values from the
 * journal to compare them. Each print is one audit row against records, with the card's values and
 * extra name=value lines in its after text. FindCardPrint finds that row by its code line and
 * CardPrintCount counts such rows. StoredCardValues and CardDifferences rebuild the current values
 * and list each field that no longer matches. Every query goes through Run, which throws when a
 * statement fails.
 */
#include "CardPrints.h"

#include "AuditCapture.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "Exception.h"
#include "TimeStamps.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Values are bound in list order to the statement's '?' marks. A failure throws rather than
// returning an empty query, so a caller cannot mistake it for "not found".
QSqlQuery Run(const QSqlDatabase& db, const QString& statement, const QVariantList& values) {
    QSqlQuery query(db);
    query.prepare(statement);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!RunWatched(query))
        throw Exception(StatementFailure(db, statement, query.lastError()).toStdString());
    return query;
}

// Returns the rest of the first line starting with name=, so a value containing '=' comes back
// whole; empty when there is no such line.
QString Line(const QString& text, const QString& name) {
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.startsWith(name + QLatin1Char('=')))
            return line.mid(name.size() + 1);
    return {};
}

} // namespace

int CardPrintCount(const QSqlDatabase& db, int entryId) {
    // Counts first prints and reprints together.
    QSqlQuery query = Run(db, QStringLiteral("select count(*) from audit where tbl = 'records' and row_id = ? and act in (?, ?)"),
                          {entryId, AuditAct::Print, AuditAct::Reprint});
    return query.next() ? query.value(0).toInt() : 0;
}

void RecordCardPrint(const TCardPrint& print, const TAuditHead& head) {
    // A copy above 1 is a reprint, and the before text is empty. The after text begins with
    // ValuesText so ParseValuesText can read it back, followed by the code, copy, audit head and
    // queue lines that Line picks out.
    RecordAuditEvent(print.Copy > 1 ? AuditAct::Reprint : AuditAct::Print, QStringLiteral("records"), print.EntryId, {},
                     CardCode::ValuesText(print.Values) +
                         QStringLiteral("код=%1\nэкземпляр=%2\nжурнал изменений=%3 %4\nкуда=%5\n")
                             .arg(print.Code)
                             .arg(print.Copy)
                             .arg(head.Id)
                             .arg(head.Hash, print.Queue));
}

bool FindCardPrint(const QSqlDatabase& db, const QString& code, TCardPrint& print) {
    // The code must stand as a whole line between "код=" and a newline. Rows are ordered by id, so
    // the oldest print with this code is returned.
    QSqlQuery query = Run(db, QStringLiteral("select id, row_id, at, operator, after_text from audit where act in (?, ?) and "
                                             "tbl = 'records' and after_text like ? order by id"),
                          {AuditAct::Print, AuditAct::Reprint, QStringLiteral("%код=") + code + QStringLiteral("\n%")});
    if (!query.next())
        return false;
    print.AuditId = query.value(0).toLongLong();
    print.EntryId = query.value(1).toInt();
    print.At = query.value(2).toString();
    print.Operator = query.value(3).toString();
    const QString text = query.value(4).toString();
    // The result is not checked; fields it does not parse keep what print held.
    CardCode::ParseValuesText(text, print.Values);
    print.Code = code;
    // Copy is 0 when the line is missing or not a number.
    print.Copy = Line(text, QStringLiteral("экземпляр")).toInt();
    print.Queue = Line(text, QStringLiteral("куда"));
    return true;
}

bool StoredCardValues(const QSqlDatabase& db, int entryId, TCardValues& values) {
    // The left join still returns an entry that has a measure but no records row, with null record
    // columns; its gross then comes from its first weigh of type 1.
    QSqlQuery query = Run(db, QStringLiteral("select m.time_stamp, r.id, r.brutto, r.netto, r.load, r.base_id, "
                                             "(select w.weight from weighs w where w.msr_id = m.id and w.type = 1 order by w.id limit 1) "
                                             "from measure m left join records r on r.id = m.id where m.id = ?"),
                          {entryId});
    if (!query.next())
        return false;
    const bool stored = !query.value(1).isNull();
    values.EntryId = entryId;
    values.Date = ParseTimeStamp(query.value(0).toString()).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    values.Gross = stored ? query.value(2).toInt() : query.value(6).toInt();
    const int load = stored ? query.value(4).toInt() : 0;
    // For an entry not yet stored, load 0 and tare id 0 make CardNet give -1 and CardTare 0.
    values.Net = CardNet(load, stored ? query.value(5).toInt() : 0, query.value(3).toInt());
    values.Tare = CardTare(values.Gross, values.Net, load);
    return true;
}

QStringList CardDifferences(const TCardValues& printed, const TCardValues& stored) {
    QStringList differences;
    const auto compare = [&](const QString& name, const QString& card, const QString& journal) {
        if (card != journal)
            differences.append(QStringLiteral("%1: на карточке «%2», в журнале «%3»").arg(name, card, journal));
    };
    // The site is not compared, since StoredCardValues leaves it empty.
    compare(QStringLiteral("запись"), QString::number(printed.EntryId), QString::number(stored.EntryId));
    compare(QStringLiteral("дата"), printed.Date, stored.Date);
    compare(QStringLiteral("брутто"), QString::number(printed.Gross), QString::number(stored.Gross));
    compare(QStringLiteral("тара"), QString::number(printed.Tare), QString::number(stored.Tare));
    compare(QStringLiteral("нетто"), QString::number(printed.Net), QString::number(stored.Net));
    return differences;
}
