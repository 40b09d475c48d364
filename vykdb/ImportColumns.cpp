/*
 * Turns the raw bytes of dBase columns into the values written to the database, and lists the
 * tables and columns the import takes. ConvertValue picks a converter by the column's kind. Each
 * converter trims the bytes and then either fills value and returns true, or sets why and returns
 * false, so that the row is left out with that reason. Integers of every kind go through
 * ParseInteger, which takes only whole numbers within int's range. ReadId applies the same id
 * rules before anything is written.
 */
#include "ImportColumns.h"

#include <QDate>
#include <QTime>
#include <limits>

namespace {

// Cuts blanks and NUL bytes from both ends, so a column of only blanks gives an empty view.
QByteArrayView Trimmed(QByteArrayView raw) {
    qsizetype begin = 0;
    qsizetype end = raw.size();
    while (begin < end && (raw[begin] == ' ' || raw[begin] == '\0'))
        ++begin;
    while (end > begin && (raw[end - 1] == ' ' || raw[end - 1] == '\0'))
        --end;
    return raw.sliced(begin, end - begin);
}

// A dBase number as text: an optional sign, digits, and decimals that must all be zero (weights are whole
// kilograms: a fraction would be lost without a word).
bool ParseInteger(QByteArrayView text, qint64& number, QString& why) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    qint64 whole = 0;
    int digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        whole = whole * 10 + (text[i] - '0');
        // The bound is int's maximum plus one, so that "-2147483648" still parses. A longer run of
        // digits stops here before whole can overflow.
        if (whole > qint64(std::numeric_limits<int>::max()) + 1) {
            why = QStringLiteral("is out of range");
            return false;
        }
    }
    // A point or a comma followed only by zeros is accepted and dropped: "120.00" and "120." give
    // 120, while "120.50" and "120.05" are refused.
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        for (++i; i < text.size() && text[i] == '0'; ++i)
            ;
        if (i < text.size() && text[i] >= '1' && text[i] <= '9') {
            why = QStringLiteral("has a fraction");
            return false;
        }
    }
    // Anything left after the number, such as "1.0x" or a second sign, is refused, and so is a
    // text with no digits such as "-".
    if (digits == 0 || i != text.size()) {
        why = QStringLiteral("is not a number");
        return false;
    }
    number = negative ? -whole : whole;
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        why = QStringLiteral("is out of range");
        return false;
    }
    return true;
}

bool ConvertInteger(const TImportColumn& column, const TDbfField& field, QByteArrayView raw, QVariant& value,
                    QString& why) {
    const QByteArrayView text = Trimmed(raw);
    // Stars count as overflow only in a numeric column. In a 'C' column a leading '*' goes on to
    // ParseInteger, which refuses it as not a number.
    if (text.isEmpty() || (field.Type != 'C' && text.front() == '*')) { // blank, or dBase's overflow stars
        if (column.Kind == TImportKind::Id) {
            why = QStringLiteral("is empty");
            return false;
        }
        if (!text.isEmpty()) {
            why = QStringLiteral("overflowed its column");
            return false;
        }
        // A blank reference becomes an int-typed NULL, while a blank integer becomes 0.
        value = column.Kind == TImportKind::Reference ? QVariant(QMetaType(QMetaType::Int)) : QVariant(0);
        return true;
    }
    qint64 number = 0;
    if (!ParseInteger(text, number, why))
        return false;
    // Zero and negative numbers parse, but they are refused as ids.
    if (column.Kind == TImportKind::Id && number <= 0) {
        why = QStringLiteral("is not a positive id");
        return false;
    }
    value = int(number);
    return true;
}

bool ConvertFlag(const TDbfField& field, QByteArrayView raw, QVariant& value, QString& why) {
    const QByteArrayView text = Trimmed(raw);
    // A logical column, or a single non-digit character in a number or text column, is read as a
    // letter. A blank logical column reads as '?', which is false. Otherwise a blank gives 0, and
    // any non-zero number gives 1, so "2" gives 1 and "0.0" gives 0.
    if (field.Type == 'L' || (text.size() == 1 && !(text[0] >= '0' && text[0] <= '9'))) {
        const char c = text.isEmpty() ? '?' : text[0];
        if (QByteArrayView("TtYy").contains(c)) {
            value = 1;
        } else if (QByteArrayView("FfNn?").contains(c)) {
            value = 0;
        } else {
            why = QStringLiteral("is not a logical value");
            return false;
        }
        return true;
    }
    if (text.isEmpty()) {
        value = 0;
        return true;
    }
    qint64 number = 0;
    if (!ParseInteger(text, number, why))
        return false;
    value = number != 0 ? 1 : 0;
    return true;
}

// Each of the fixed positions holds what the program reads back from it; a text the program would read as the
// zero date is damaged, and would sort where no date of its row belongs.
bool IsTimeStamp(const QString& text) {
    // The layout is fixed: four digits of year, dots at positions 4 and 7, a space at 10, colons
    // at 13 and 16, and digits everywhere else.
    if (text.size() != 19 || text[4] != QLatin1Char('.') || text[7] != QLatin1Char('.') || text[10] != QLatin1Char(' ') ||
        text[13] != QLatin1Char(':') || text[16] != QLatin1Char(':'))
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    // QDate and QTime then reject what only looks right, such as month 13, hour 24 or year 0000.
    const QDate date(QStringView(text).mid(0, 4).toInt(), QStringView(text).mid(5, 2).toInt(), QStringView(text).mid(8, 2).toInt());
    const QTime time(QStringView(text).mid(11, 2).toInt(), QStringView(text).mid(14, 2).toInt(), QStringView(text).mid(17, 2).toInt());
    return date.isValid() && time.isValid();
}

bool ConvertTimeStamp(const TDbfField& field, QByteArrayView raw, const TSingleByteCodec& codec, QVariant& value,
                      QString& why) {
    const QByteArrayView text = Trimmed(raw);
    if (text.isEmpty()) {
        value = QStringLiteral(""); // not NULL: the program reads it as the zero date, as it would have
        return true;
    }
    QString stamp;
    // A 'D' field stores yyyyMMdd. It is rewritten in the program's own layout, at midnight.
    if (field.Type == 'D') {
        const QDate date = QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMdd"));
        if (!date.isValid()) {
            why = QStringLiteral("'%1' is not a date").arg(codec.Decode(text));
            return false;
        }
        stamp = date.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral(" 00:00:00");
    } else {
        stamp = codec.Decode(text);
        if (!IsTimeStamp(stamp)) {
            why = QStringLiteral("'%1' is not a date and time yyyy.mm.dd hh:mm:ss").arg(stamp);
            return false;
        }
    }
    value = stamp;
    return true;
}

bool ConvertText(const TImportColumn& column, QByteArrayView raw, const TSingleByteCodec& codec, QVariant& value,
                 QString& why) {
    // Only trailing blanks and NULs are cut, so leading blanks of a text are kept. The length is
    // checked in decoded characters.
    qsizetype end = raw.size();
    while (end > 0 && (raw[end - 1] == ' ' || raw[end - 1] == '\0'))
        --end;
    const QString text = codec.Decode(raw.first(end));
    if (text.size() > column.Length) {
        why = QStringLiteral("'%1' is longer than %2 characters").arg(text).arg(column.Length);
        return false;
    }
    value = text;
    return true;
}

} // namespace

const std::vector<TImportTable>& ImportTables() {
    using K = TImportKind;
    // Each table lists its id first, because the import takes the first column as the id. Each
    // text column carries its length limit, which ConvertText enforces.
    static const std::vector<TImportTable> tables = {
        {"models", {{"id", K::Id}, {"name", K::Text, 30}, {"printlabel", K::Text, 50}, {"class", K::Integer},
                    {"unladen_w", K::Integer}}},
        {"vehicles", {{"id", K::Id}, {"model_id", K::Integer}, {"regnum", K::Text, 20}}},
        {"drivers", {{"id", K::Id}, {"name", K::Text, 20}, {"surname", K::Text, 20}, {"patronimyc", K::Text, 20}}},
        {"measure", {{"id", K::Id}, {"time_stamp", K::TimeStamp}, {"type", K::Integer}, {"axes_cnt", K::Integer},
                     {"bogies_cnt", K::Integer}}},
        {"weighs", {{"id", K::Id}, {"time_stamp", K::TimeStamp}, {"type", K::Integer}, {"num", K::Integer},
                    {"calc", K::Flag}, {"axes_cnt", K::Integer}, {"weight", K::Integer}, {"error", K::Integer},
                    {"limit", K::Integer}, {"msr_id", K::Reference}}},
        {"records", {{"id", K::Id}, {"base_id", K::Integer}, {"tractor_id", K::Integer}, {"trailer_id", K::Integer},
                     {"driver_id", K::Integer}, {"type", K::Integer}, {"load", K::Integer}, {"netto", K::Integer},
                     {"brutto", K::Integer}, {"document", K::Text, 20}}},
    };
    return tables;
}

bool ConvertValue(const TImportColumn& column, const TDbfField& field, QByteArrayView raw,
                  const TSingleByteCodec& codec, QVariant& value, QString& why) {
    switch (column.Kind) {
    case TImportKind::Id:
    case TImportKind::Integer:
    case TImportKind::Reference:
        return ConvertInteger(column, field, raw, value, why);
    case TImportKind::Flag:
        return ConvertFlag(field, raw, value, why);
    case TImportKind::TimeStamp:
        return ConvertTimeStamp(field, raw, codec, value, why);
    case TImportKind::Text:
        return ConvertText(column, raw, codec, value, why);
    }
    // Reached only with a value outside the enum.
    return false;
}

bool ReadId(const TDbfField& field, QByteArrayView raw, int& id) {
    // A fixed Id column, so that a blank, stars, a fraction or a non-positive number give false
    // here just as they make the row be left out when it is written.
    static const TImportColumn idColumn{"id", TImportKind::Id};
    QVariant value;
    QString why;
    if (!ConvertInteger(idColumn, field, raw, value, why))
        return false;
    id = value.toInt();
    return true;
}
