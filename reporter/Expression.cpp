/*
 * Evaluates the expressions of report templates and expands the "[expression]" inserts of a text.
 * A recursive-descent Parser climbs the levels or, and, not, comparison, sum, product, unary and
 * primary. Every level takes a live flag: when it is false the text is still parsed, but nothing
 * is computed, no variable is looked up and no user function is called. That is how or, and and
 * IIF skip the branch they do not need. Variables and user functions come from TExpressionContext.
 * A function returning text has that text evaluated again one depth deeper, and
 * kMaxEvaluationDepth bounds the recursion. ValueToNumber, ValueText and ValueIsTrue fix how
 * values convert, and FormatFloat renders a number through a "#,##0.00" style mask.
 */
#include "Expression.h"

#include "Exception.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Guards the parser's own recursion against "((((…" and "- - - …" in a damaged template.
constexpr int kMaxSyntaxNesting = 200;

// Bool counts as a number, so true adds and compares as 1.
bool IsNumberType(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// An invalid (unset) value is not text, so it takes the numeric paths and counts as 0.
bool IsText(const QVariant& value) { return value.isValid() && !IsNumberType(value); }

// At most 80 characters of an expression around position, with "…" where it was cut: a message quotes where the
// fault is, not a whole page of text.
QString QuoteAround(const QString& text, qsizetype position) {
    constexpr qsizetype kQuote = 80;
    if (text.size() <= kQuote)
        return text;
    // For a 200-character text and position 150, start would be 110 but is clamped to 120. The
    // result is "…" followed by the last 80 characters. At position 10 it is the first 80 followed
    // by "…".
    const qsizetype start = std::clamp<qsizetype>(position - kQuote / 2, 0, text.size() - kQuote);
    return (start > 0 ? QStringLiteral("…") : QString()) + text.mid(start, kQuote) +
           (start + kQuote < text.size() ? QStringLiteral("…") : QString());
}

// The first of stops in text from position from on that stands at the level it starts at: outside quotes, and not
// inside a pair of open and close that began after from. -1 when the text ends first; quoteOpen then says whether a
// quote was left open. Both the brackets of a text and the arguments of a call are found so.
qsizetype FindAtOwnLevel(QStringView text, qsizetype from, QChar open, QChar close, QStringView stops, bool& quoteOpen) {
    // Only the given pair is counted. Each quote toggles, so a doubled '' inside a quoted text
    // toggles twice and the text stays quoted.
    int level = 0;
    quoteOpen = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'')
            quoteOpen = !quoteOpen;
        else if (quoteOpen)
            continue;
        else if (c == open)
            ++level;
        else if (c == close && level > 0)
            --level;
        else if (level == 0 && stops.contains(c))
            return i;
    }
    return -1;
}

class Parser {
public:
    // Text is held by reference, so the string passed in must outlive the parser.
    // EvaluateExpression keeps its argument alive for the call.
    Parser(const QString& text, TExpressionContext& context, int depth) : Text(text), Context(context), Depth(depth) {}

    QVariant Whole() {
        QVariant value = Or(true);
        Blanks();
        // The position in the message is 1-based.
        if (Position < Text.size())
            Fail(QStringLiteral("лишний текст с позиции %1").arg(Position + 1));
        return value;
    }

private:
    const QString& Text;
    TExpressionContext& Context;
    const int Depth;
    qsizetype Position = 0;
    // Nesting counts the NestingGuards alive on the stack: one per Or (each parenthesis or
    // argument enters Or), per "not" and per unary level.
    int Nesting = 0;

    [[noreturn]] void Fail(const QString& reason) const {
        throw Exception(QStringLiteral("Ошибка в выражении «%1»: %2").arg(QuoteAround(Text, Position), reason).toStdString());
    }

    struct NestingGuard {
        Parser& Owner;
        explicit NestingGuard(Parser& owner) : Owner(owner) {
            if (++Owner.Nesting > kMaxSyntaxNesting)
                Owner.Fail(QStringLiteral("слишком глубокая вложенность"));
        }
        ~NestingGuard() { --Owner.Nesting; }
    };

    void Blanks() {
        while (Position < Text.size() && Text[Position].isSpace())
            ++Position;
    }
    bool Peek(QChar c) {
        Blanks();
        return Position < Text.size() && Text[Position] == c;
    }
    bool Take(QStringView symbol) {
        Blanks();
        // The match is exact, so a longer operator must be tried before its prefix.
        if (!QStringView(Text).mid(Position).startsWith(symbol))
            return false;
        Position += symbol.size();
        return true;
    }
    static bool NameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.'; }
    // A keyword such as "and": whole word, any case.
    bool TakeWord(QStringView word) {
        Blanks();
        const QStringView rest = QStringView(Text).mid(Position);
        if (!rest.startsWith(word, Qt::CaseInsensitive))
            return false;
        // Whole-word check: in "order" the "or" is followed by a name character and is not taken.
        if (rest.size() > word.size() && NameChar(rest[word.size()]))
            return false;
        Position += word.size();
        return true;
    }

    double Number(const QVariant& value, bool live) const {
        double number = 0;
        // A dead branch yields 0 without checking the value.
        if (live && !ValueToNumber(value, number))
            Fail(QStringLiteral("'%1' не число").arg(value.toString()));
        return number;
    }
    static bool Truth(const QVariant& value) { return ValueIsTrue(value); }

    QVariant Or(bool live) {
        NestingGuard guard(*this);
        QVariant left = And(live);
        while (TakeWord(u"or")) {
            // When left is already true, the right side is parsed dead. The result is a Bool, not
            // an operand: 0 or 'x' gives true.
            const bool decided = live && Truth(left);
            const QVariant right = And(live && !decided);
            if (live)
                left = decided || Truth(right);
        }
        return left;
    }
    QVariant And(bool live) {
        QVariant left = Not(live);
        while (TakeWord(u"and")) {
            // When left is already false, the right side is parsed dead. As with or, the result is
            // a Bool.
            const bool decided = live && !Truth(left);
            const QVariant right = Not(live && !decided);
            if (live)
                left = !decided && Truth(right);
        }
        return left;
    }
    QVariant Not(bool live) {
        if (TakeWord(u"not")) {
            NestingGuard guard(*this);
            const QVariant value = Not(live);
            return live ? QVariant(!Truth(value)) : QVariant();
        }
        return Comparison(live);
    }
    QVariant Comparison(bool live) {
        const QVariant left = Sum(live);
        // "<=", ">=" and "<>" come first so they are not read as "<" or ">" followed by a stray
        // character. Only one comparison is taken: in "1 < 2 < 3" the "< 3" is left over and Whole
        // fails with extra text.
        static const QStringView kOperators[] = {u"<=", u">=", u"<>", u"=", u"<", u">"};
        for (const QStringView op : kOperators) {
            if (!Take(op))
                continue;
            const QVariant right = Sum(live);
            if (!live)
                return {};
            int order = 0;
            double a = 0, b = 0;
            // Two non-text sides compare numerically. A number against numeric text also compares
            // as numbers: 5 = '5.0' is true. Two texts compare as text: '10' < '9' is true.
            if (!IsText(left) && !IsText(right)) {
                a = Number(left, true), b = Number(right, true);
                order = a < b ? -1 : a > b ? 1 : 0;
            } else if (IsNumberType(left) && ValueToNumber(right, b)) {
                a = Number(left, true);
                order = a < b ? -1 : a > b ? 1 : 0;
            } else if (IsNumberType(right) && ValueToNumber(left, a)) {
                b = Number(right, true);
                order = a < b ? -1 : a > b ? 1 : 0;
            } else {
                // QString::compare is case-sensitive and orders by UTF-16 code units.
                order = ValueText(left).compare(ValueText(right));
            }
            if (op == u"<=") return order <= 0;
            if (op == u">=") return order >= 0;
            if (op == u"<>") return order != 0;
            if (op == u"=") return order == 0;
            if (op == u"<") return order < 0;
            return order > 0;
        }
        return left;
    }
    QVariant Sum(bool live) {
        QVariant left = Product(live);
        for (;;) {
            if (Take(u"+")) {
                const QVariant right = Product(live);
                if (!live)
                    continue;
                // "+" concatenates when either side is text. Number literals are doubles, and
                // ValueText prints 3.0 as "3", so '12' + 3 gives "123".
                if (IsText(left) || IsText(right))
                    left = ValueText(left) + ValueText(right);
                else
                    left = Number(left, true) + Number(right, true);
            } else if (Take(u"-")) {
                const QVariant right = Product(live);
                if (live)
                    left = Number(left, true) - Number(right, true);
            } else {
                return left;
            }
        }
    }
    QVariant Product(bool live) {
        QVariant left = Unary(live);
        for (;;) {
            enum { Times, Divide, Modulo } op;
            if (Take(u"*"))
                op = Times;
            else if (Take(u"/"))
                op = Divide;
            else if (TakeWord(u"mod"))
                op = Modulo;
            else
                return left;
            const QVariant right = Unary(live);
            if (!live)
                continue;
            const double a = Number(left, true), b = Number(right, true);
            if (op == Times) {
                left = a * b;
                continue;
            }
            // Mod fails on a zero divisor, the same as division.
            if (b == 0)
                Fail(QStringLiteral("деление на ноль"));
            // Mod truncates both operands first, and its sign follows the dividend: 7.9 mod 2.5 is
            // fmod(7, 2) = 1, and -7 mod 2 is -1.
            left = op == Divide ? a / b : std::fmod(std::trunc(a), std::trunc(b));
        }
    }
    QVariant Unary(bool live) {
        NestingGuard guard(*this);
        if (Take(u"-")) {
            const QVariant value = Unary(live);
            // Each sign recurses, so "- - 5" is 5. The guard bounds a long run of signs.
            return live ? QVariant(-Number(value, true)) : QVariant();
        }
        if (Take(u"+"))
            return Unary(live);
        return Primary(live);
    }
    QVariant Primary(bool live) {
        Blanks();
        // An empty or blank expression, including an empty "[]" in a text, ends here with an
        // error.
        if (Position >= Text.size())
            Fail(QStringLiteral("выражение обрывается"));
        const QChar c = Text[Position];
        if (c == u'(') {
            ++Position;
            QVariant value = Or(live);
            if (!Take(u")"))
                Fail(QStringLiteral("не закрыта скобка"));
            return value;
        }
        if (c == u'\'')
            return Quoted();
        // A leading digit always starts a number, so "1abc" parses 1 and then fails on the
        // leftover "abc".
        if (c.isDigit())
            return NumberLiteral();
        // Names may hold letters, digits, '_' and '.', e.g. "Car.Plate".
        if (NameChar(c))
            return NameOrCall(live);
        Fail(QStringLiteral("непонятный знак '%1' в позиции %2").arg(c).arg(Position + 1));
    }
    QVariant Quoted() {
        QString value;
        ++Position;
        for (;;) {
            if (Position >= Text.size())
                Fail(QStringLiteral("не закрыта кавычка"));
            const QChar c = Text[Position++];
            if (c != u'\'') {
                value += c;
            } else if (Position < Text.size() && Text[Position] == u'\'') {
                value += c;
                ++Position;
            } else {
                return value;
            }
        }
    }
    QVariant NumberLiteral() {
        const qsizetype start = Position;
        while (Position < Text.size() && Text[Position].isDigit())
            ++Position;
        if (Position + 1 < Text.size() && Text[Position] == u'.' && Text[Position + 1].isDigit()) {
            ++Position;
            while (Position < Text.size() && Text[Position].isDigit())
                ++Position;
        }
        return QStringView(Text).mid(start, Position - start).toDouble();
    }
    // The arguments of a call as written, split at the commas of its own level.
    QStringList RawArguments() {
        QStringList arguments;
        // "F()" yields no arguments.
        if (Take(u")"))
            return arguments;
        bool quoted = false;
        // Arguments are not evaluated here. They go to UserFunction as written: F(a, G(b,c),
        // 'x,y') gives "a", "G(b,c)" and "'x,y'".
        for (qsizetype end; (end = FindAtOwnLevel(Text, Position, u'(', u')', u",)", quoted)) >= 0;) {
            arguments.append(Text.mid(Position, end - Position).trimmed());
            Position = end + 1;
            if (Text[end] == u')')
                return arguments;
        }
        // Moving to the end makes the error message quote the end of the text.
        Position = Text.size();
        Fail(quoted ? QStringLiteral("не закрыта кавычка") : QStringLiteral("не закрыта скобка"));
    }
    QVariant NameOrCall(bool live) {
        const qsizetype start = Position;
        while (Position < Text.size() && NameChar(Text[Position]))
            ++Position;
        const QString name = Text.mid(start, Position - start);
        // Peek skips blanks, so "F (x)" is still a call.
        if (!Peek(u'('))
            return live ? Context.Variable(name, Depth) : QVariant();
        ++Position;
        const QString upper = name.toUpper();
        // IIF and FORMATFLOAT are matched in any case, and their arguments are parsed here. Every
        // other name goes to the context with its raw arguments.
        if (upper == u"IIF")
            return Iif(live);
        if (upper == u"FORMATFLOAT") {
            const QVariant format = Or(live);
            if (!Take(u","))
                Fail(QStringLiteral("FORMATFLOAT ждёт два аргумента: формат и число"));
            const QVariant value = Or(live);
            if (!Take(u")"))
                Fail(QStringLiteral("не закрыта скобка"));
            return live ? QVariant(FormatFloat(ValueText(format), Number(value, true))) : QVariant();
        }
        const QStringList arguments = RawArguments();
        if (!live)
            return {};
        QVariant result;
        // A call in a dead branch is parsed but never reaches UserFunction.
        if (!Context.UserFunction(name, arguments, result))
            Fail(QStringLiteral("неизвестная функция %1").arg(name));
        if (result.typeId() == QMetaType::QString)
            return EvaluateExpression(result.toString(), Context, Depth + 1);
        return result;
    }
    QVariant Iif(bool live) {
        const QVariant condition = Or(live);
        if (!Take(u","))
            Fail(QStringLiteral("IIF ждёт три аргумента"));
        // In a dead IIF, chosen is false and both branches are parsed dead, so the result is
        // invalid.
        const bool chosen = live && Truth(condition);
        const QVariant then = Or(live && chosen);
        if (!Take(u","))
            Fail(QStringLiteral("IIF ждёт три аргумента"));
        const QVariant otherwise = Or(live && !chosen);
        if (!Take(u")"))
            Fail(QStringLiteral("не закрыта скобка"));
        // The chosen branch's value is returned as is, unlike or and and, which return a Bool.
        return chosen ? then : otherwise;
    }
};

QLocale NumberLocale() {
    QLocale locale;
    // Group separators are left out, so ValueText prints 1234.5 without them. The decimal point
    // follows the default locale.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

QVariant EvaluateExpression(const QString& expression, TExpressionContext& context, int depth) {
    // depth grows with each variable or function result evaluated as a further expression, so
    // self-reference ends here instead of exhausting the stack.
    if (depth > kMaxEvaluationDepth)
        throw Exception(QStringLiteral("Ошибка в выражении «%1»: слишком глубокая вложенность вычислений (переменная "
                                       "ссылается сама на себя?)")
                            .arg(QuoteAround(expression, 0))
                            .toStdString());
    return Parser(expression, context, depth).Whole();
}

QString ExpandText(const QString& text, TExpressionContext& context, int depth) {
    QString result;
    result.reserve(text.size());
    qsizetype position = 0;
    while (position < text.size()) {
        // Only '[' opens an insert; a ']' outside one is copied as is. With W = 1200, "Нетто [W]
        // кг" becomes "Нетто 1200 кг".
        const qsizetype open = text.indexOf(u'[', position);
        if (open < 0) {
            result += QStringView(text).mid(position);
            break;
        }
        result += QStringView(text).mid(position, open - position);
        // the matching bracket: quotes may hold brackets, and brackets may nest
        bool quoted = false;
        // Quotes hide brackets, and inner '[' … ']' pairs are skipped, so the insert ends at its
        // own ']'.
        const qsizetype close = FindAtOwnLevel(text, open + 1, u'[', u']', u"]", quoted);
        if (close < 0)
            throw Exception(QStringLiteral("Ошибка в тексте «%1»: не закрыта скобка [").arg(text).toStdString());
        result += ValueText(EvaluateExpression(text.mid(open + 1, close - open - 1), context, depth));
        position = close + 1;
    }
    return result;
}

bool ValueIsTrue(const QVariant& value) {
    // Numbers and numeric text count by value, so '0' and '0,0' are false. Other text is true when
    // non-empty, and an invalid value is false.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    double number = 0;
    if (ValueToNumber(value, number))
        return number != 0;
    return !value.toString().isEmpty();
}

bool ValueToNumber(const QVariant& value, double& number) {
    // Null, invalid and blank text all succeed as 0.
    if (!value.isValid() || value.isNull()) {
        number = 0;
        return true;
    }
    if (IsNumberType(value)) {
        number = value.toDouble();
        return true;
    }
    QString text = value.toString().trimmed();
    if (text.isEmpty()) {
        number = 0;
        return true;
    }
    // A comma is read as the decimal point: "12,5" gives 12.5. Grouped text such as "1 000" fails,
    // and isfinite rejects "inf" and "nan".
    text.replace(u',', u'.');
    bool ok = false;
    number = text.toDouble(&ok);
    return ok && std::isfinite(number);
}

QString ValueText(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (!IsNumberType(value))
        return value.toString();
    // Integer types print through toString. A double holding a whole number below 1e15 prints
    // without a point: 1200.0 gives "1200".
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float)
        return value.toString();
    const double number = value.toDouble();
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
        return QString::number(qint64(number));
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints "0.3".
    return NumberLocale().toString(number, 'g', 15);
}

namespace {

// |value| with fractionDigits decimals, rounded half away from zero on the number as a person reads it: taken to 15
// significant digits first, below which a binary double only carries noise (40.025 is 40.02499999… in binary and
// would round down). "40.03", "0.02"; digits and a point, no sign, no grouping.
QString DecimalFixed(double magnitude, int fractionDigits) {
    char buffer[64];
    // For 40.025 and 2 decimals this writes "4.00250000000000e+01", giving digits
    // "400250000000000" and point 2. keep is 4, digits[4] is '5', so "4002" rounds up to "4003"
    // and the result is "40.03".
    std::snprintf(buffer, sizeof buffer, "%.14e", magnitude); // d.dddddddddddddde±x
    const QString written = QString::fromLatin1(buffer);
    const qsizetype e = written.indexOf(u'e');
    QString digits = written.left(1) + written.mid(2, e - 2);
    int point = written.mid(e + 1).toInt() + 1; // digits before the decimal point
    if (magnitude == 0)
        point = 1;
    // Small values get leading zeros: 0.004 with 2 decimals has point -2, so the digits become
    // "004000…" with point 0, and the result is "0.00".
    if (point <= 0) {
        digits.prepend(QString(-point, u'0'));
        point = 0;
    }
    const qsizetype keep = point + fractionDigits;
    const bool up = keep < digits.size() && digits[keep] >= u'5';
    if (digits.size() < keep)
        digits += QString(keep - digits.size(), u'0');
    digits.truncate(keep);
    if (up) {
        qsizetype i = digits.size() - 1;
        // The carry runs through nines: 9.996 with 2 decimals keeps "999", rounds up to "000" and
        // prepends '1', which moves point to 2 and gives "10.00".
        for (; i >= 0 && digits[i] == u'9'; --i)
            digits[i] = u'0';
        if (i >= 0) {
            digits[i] = QChar(digits[i].unicode() + 1);
        } else {
            digits.prepend(u'1');
            ++point;
        }
    }
    const QString integer = point > 0 ? digits.left(point) : QStringLiteral("0");
    return fractionDigits > 0 ? integer + u'.' + digits.mid(point) : integer;
}

} // namespace

QString FormatFloat(const QString& format, double value) {
    if (!std::isfinite(value))
        return QString::number(value);
    const QLocale locale;
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < format.size(); ++i)
        if (format[i] == u'0' || format[i] == u'#') {
            if (first < 0)
                first = i;
            last = i;
        }
    // A format without any '0' or '#' is returned as is, and the value does not appear.
    if (first < 0)
        return format;
    // separators just around the digits belong to them
    while (first > 0 && (format[first - 1] == u'.' || format[first - 1] == u','))
        --first;
    while (last + 1 < format.size() && (format[last + 1] == u'.' || format[last + 1] == u',') && last + 2 < format.size() &&
           (format[last + 2] == u'0' || format[last + 2] == u'#'))
        ++last;
    const QString prefix = format.left(first), suffix = format.mid(last + 1);
    const QStringView core = QStringView(format).mid(first, last - first + 1);
    const qsizetype point = core.indexOf(u'.');
    const QStringView whole = point < 0 ? core : core.left(point);
    const QStringView fraction = point < 0 ? QStringView() : core.mid(point + 1);
    // For "#,##0.0#": minWhole is 1, maxFraction 2, minFraction 1, and grouping is on.
    const int minWhole = int(whole.count(u'0'));
    const int maxFraction = int(fraction.count(u'0') + fraction.count(u'#'));
    int minFraction = 0;
    for (const QChar c : fraction) {
        if (c == u'0')
            ++minFraction;
        else if (c == u'#')
            break;
    }
    const bool grouping = whole.contains(u',');

    // More than 15 decimals are never computed.
    QString digits = DecimalFixed(std::fabs(value), std::min(maxFraction, 15));
    QString integerPart = digits.section(u'.', 0, 0), fractionPart = digits.section(u'.', 1);
    // Trailing zeros are trimmed down to minFraction: with "0.0#", 12.5 gives "12.5" and 12 gives
    // "12.0".
    while (fractionPart.size() > minFraction && fractionPart.endsWith(u'0'))
        fractionPart.chop(1);
    // A mask without a '0' before the point drops a zero integer part: "#.##" on 0.5 gives the
    // locale's decimal point followed by "5".
    if (integerPart == u"0" && minWhole == 0)
        integerPart.clear();
    while (integerPart.size() < minWhole)
        integerPart.prepend(u'0');
    if (grouping)
        for (qsizetype i = integerPart.size() - 3; i > 0; i -= 3)
            integerPart.insert(i, locale.groupSeparator());
    QString number = integerPart;
    if (!fractionPart.isEmpty())
        number += locale.decimalPoint() + fractionPart;
    // When nothing is left, as with "#" on 0, "0" is shown.
    if (number.isEmpty())
        number = QStringLiteral("0");
    // The minus appears only when a nonzero digit is shown, so -0.004 with "0.00" prints "0.00",
    // not "-0.00".
    const bool negative = value < 0 && (integerPart.contains(QRegularExpression(QStringLiteral("[1-9]"))) ||
                                        fractionPart.contains(QRegularExpression(QStringLiteral("[1-9]"))));
    return prefix + (negative ? QStringLiteral("-") : QString()) + number + suffix;
}
