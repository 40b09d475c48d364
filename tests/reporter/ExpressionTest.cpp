/*
 * Tests the expression evaluator: arithmetic, comparison, joining text, IIF, FORMATFLOAT rounding,
 * user functions and variables supplied by a context, error messages, nesting limits, expansion of
 * bracketed expressions in memo text, and number formatting by locale. TableContext answers
 * variable and function lookups from hash tables. The Expressions fixture sets the C locale before
 * each test, so numbers print with a point, and restores the system locale afterwards. Text
 * evaluates an expression and turns the result into display text with ValueText.
 */
#include "Exception.h"
#include "Expression.h"

#include "QtPrinters.h"

#include <QHash>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Variables from a table; functions: DOUBLE(x) as raw text, and ECHO returning its first argument as an expression.
class TableContext : public TExpressionContext {
public:
    // Looked up by exact name; an absent name gives an invalid QVariant, which prints as empty and
    // counts as zero in arithmetic ("ОТСУТСТВУЕТ + 1" gives "1").
    QHash<QString, QVariant> Values;
    // Evaluated again each time they are asked for, one level deeper; А and Б refer to each other,
    // so the depth grows until the evaluator reports excessive nesting.
    QHash<QString, QString> Expressions; // values that are expressions themselves
    QStringList Asked;

    // Expressions are checked before Values, so a name in both is evaluated as an expression.
    QVariant Variable(const QString& name, int depth) override {
        Asked.append(name);
        if (Expressions.contains(name))
            return EvaluateExpression(Expressions.value(name), *this, depth + 1);
        return Values.value(name);
    }
    // The name is compared in upper case, so ECHO matches in any case; returning false for other
    // names makes the evaluator report an unknown function.
    bool UserFunction(const QString& name, const QStringList& arguments, QVariant& result) override {
        if (name.toUpper() != u"ECHO")
            return false;
        // The first argument, or an empty string when the call has none.
        result = arguments.value(0);
        return true;
    }
};

class Expressions : public ::testing::Test {
protected:
    // TearDown also undoes the Russian locale that NumbersFollowTheLocale sets.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    TableContext Context;
    QString Text(const char* expression) { return ValueText(EvaluateExpression(QString::fromUtf8(expression), Context)); }
};

} // namespace

TEST_F(Expressions, ValuesOperatorsAndFunctions) {
    Context.Values = {{QStringLiteral("БРУТТО"), 40000}, {QStringLiteral("НЕТТО"), 25500},
                      {QStringLiteral("ТЯГАЧ_НОМЕР"), QStringLiteral("А123ВС")}, {QStringLiteral("ТИП_ЗАГРУЗКИ"), 2}};
    // "iif(0, 1 / 0, …)" shows that only the chosen branch is evaluated, since 1 / 0 alone throws.
    // Rounding is half away from zero on the decimal value: 1.005 is stored just below 1.005 in
    // binary, yet it gives "1.01".
    const std::pair<const char*, const char*> cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 / 2", "3.5"},
        {"7 mod 3", "1"},
        {"-БРУТТО + 1", "-39999"},
        {"БРУТТО - НЕТТО", "14500"},
        {"брутто", ""}, // names are the caller's to fold; this table knows only upper case
        {"'Номер: ' + ТЯГАЧ_НОМЕР", "Номер: А123ВС"},
        {"'it''s'", "it's"},
        {"'a' + 1", "a1"},
        {"БРУТТО > НЕТТО", "1"},
        {"БРУТТО <= НЕТТО", "0"},
        {"ТЯГАЧ_НОМЕР = 'А123ВС'", "1"},
        {"ТЯГАЧ_НОМЕР <> 'А123ВС'", "0"},
        {"'10' = 10", "1"},
        {"not (1 = 1) or 2 > 1 and 0", "0"},
        {"IIF(ТИП_ЗАГРУЗКИ = 2, 'груженый', 'порожний')", "груженый"},
        {"iif(0, 1 / 0, 'ветка не считается')", "ветка не считается"},
        {"FORMATFLOAT('0.00', БРУТТО / 1000)", "40.00"},
        {"FORMATFLOAT('0.000 т', НЕТТО / 1000)", "25.500 т"},
        {"FORMATFLOAT('#,##0', 1234567)", "1,234,567"},
        {"FORMATFLOAT('0.##', 2.5)", "2.5"},
        {"FORMATFLOAT('0.00', -0.001)", "0.00"},
        {"FORMATFLOAT('000', 7)", "007"},
        // half away from zero on the decimal value, not on its binary neighbour
        {"FORMATFLOAT('0.00', 40025 * 0.001)", "40.03"},
        {"FORMATFLOAT('0.00', 40025 / 1000)", "40.03"},
        {"FORMATFLOAT('0.00', 15 * 0.001)", "0.02"},
        {"FORMATFLOAT('0.00', -15 * 0.001)", "-0.02"},
        {"FORMATFLOAT('0.00', 14 * 0.001)", "0.01"},
        {"FORMATFLOAT('0.00', 1.005)", "1.01"},
        {"FORMATFLOAT('0.00', 9.995)", "10.00"},
        {"FORMATFLOAT('0', 2.5)", "3"},
        {"FORMATFLOAT('0', 0.4)", "0"},
        {"FORMATFLOAT('#,##0', 999999.5)", "1,000,000"},
        {"FORMATFLOAT('0.00', 0.000001)", "0.00"},
        {"FORMATFLOAT('0.00', 123456789012.345)", "123456789012.35"},
        {"ECHO('слово')", "слово"},
        {"ECHO('''слово''')", "'слово'"},
        {"ОТСУТСТВУЕТ", ""},
        {"ОТСУТСТВУЕТ + 1", "1"},
    };
    // The expression is printed with each failure, so the failing case can be found in the table.
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Text(expression), QString::fromUtf8(expected)) << expression;
}

TEST_F(Expressions, FaultsAreErrorsThatSayWhat) {
    Context.Values = {{QStringLiteral("ТЕКСТ"), QStringLiteral("abc")}};
    Context.Expressions = {{QStringLiteral("А"), QStringLiteral("Б + 1")}, {QStringLiteral("Б"), QStringLiteral("А")}};
    // Each message must start with the common prefix and contain the given fragment naming the
    // fault.
    const std::pair<const char*, const char*> cases[] = {
        {"1 +", "обрывается"},
        {"(1 + 2", "не закрыта скобка"},
        {"'текст", "не закрыта кавычка"},
        {"1 / 0", "деление на ноль"},
        {"5 mod 0", "деление на ноль"},
        {"ТЕКСТ * 2", "не число"},
        {"НЕТ_ТАКОЙ(1)", "неизвестная функция НЕТ_ТАКОЙ"},
        {"1 2", "лишний текст"},
        {"1 # 2", "лишний текст"},
        {"А", "вложенность"},
        {"IIF(1, 2)", "IIF ждёт три аргумента"},
    };
    // Any input that evaluates without throwing is a failure.
    for (const auto& [expression, reason] : cases) {
        try {
            EvaluateExpression(QString::fromUtf8(expression), Context);
            ADD_FAILURE() << expression << " gave no error";
        } catch (const Exception& error) {
            const QString message = QString::fromUtf8(error.what());
            EXPECT_TRUE(message.startsWith(QStringLiteral("Ошибка в выражении"))) << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromUtf8(reason))) << message.toStdString();
        }
    }
    // nesting that would run the parser out of stack is refused, not followed
    EXPECT_THROW(EvaluateExpression(QString(100000, u'('), Context), Exception);
    EXPECT_THROW(EvaluateExpression(QString(100000, u'-') + u'1', Context), Exception);
}

TEST_F(Expressions, MemoTextsExpandEveryBracket) {
    Context.Values = {{QStringLiteral("ДАТА"), QStringLiteral("07.03.2015")}, {QStringLiteral("БРУТТО"), 40000}};
    EXPECT_EQ(ExpandText(QStringLiteral("Дата: [ДАТА], брутто [БРУТТО] кг"), Context),
              QStringLiteral("Дата: 07.03.2015, брутто 40000 кг"));
    // Brackets inside a quoted string do not end the expression, and they appear in the output
    // unchanged.
    EXPECT_EQ(ExpandText(QStringLiteral("[IIF(БРУТТО > 0, '[скобки]', '')]"), Context), QStringLiteral("[скобки]"));
    // A closing bracket with nothing before it to open it is plain text; an opening bracket that
    // is never closed throws.
    EXPECT_EQ(ExpandText(QStringLiteral("без выражений ]"), Context), QStringLiteral("без выражений ]"));
    EXPECT_THROW(ExpandText(QStringLiteral("Дата: [ДАТА"), Context), Exception);

    // a long expression is quoted around its fault, at most 80 characters of it
    const QString longExpression = QStringLiteral("1 + ").repeated(100) + QStringLiteral("НЕИЗВЕСТНАЯ(1)") + QStringLiteral(" + 1").repeated(100);
    try {
        EvaluateExpression(longExpression, Context);
        ADD_FAILURE();
    } catch (const Exception& error) {
        const QString message = QString::fromUtf8(error.what());
        // The fragment lies between « and »; 82 allows 80 characters of the expression plus an
        // ellipsis at each end.
        const QString quoted = message.section(u'«', 1).section(u'»', 0, 0);
        EXPECT_LE(quoted.size(), 82) << message.toStdString();
        EXPECT_TRUE(quoted.contains(QStringLiteral("НЕИЗВЕСТНАЯ"))) << message.toStdString();
        EXPECT_TRUE(quoted.startsWith(u'…') && quoted.endsWith(u'…')) << message.toStdString();
    }
}

TEST_F(Expressions, NumbersFollowTheLocale) {
    // Russian formatting uses a decimal comma and a non-breaking space between thousands;
    // ValueToNumber accepts the comma and ignores the spaces around the number.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(ValueText(2.5), QStringLiteral("2,5"));
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5), QStringLiteral("1\u00a0234,50"));
    double number = 0;
    ASSERT_TRUE(ValueToNumber(QStringLiteral(" 12,5 "), number));
    EXPECT_EQ(number, 12.5);
}
