#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// The expression language of memo texts. A memo line holds plain text with expressions in square brackets:
// "Брутто: [FORMATFLOAT('0.00', БРУТТО / 1000)] т". An expression has numbers (1234.56), 'texts' ('' is a quote
// inside one), names of variables (Cyrillic allowed), + − * / and mod, comparisons = <> < > <= >=, and/or/not,
// parentheses, IIF(condition, then, else) (only the chosen branch is worked out), FORMATFLOAT(format, number) and
// the caller's functions. + joins texts when either side is a text.

// What an expression asks of its surroundings.
class TExpressionContext {
public:
    virtual ~TExpressionContext() = default;
    // The value of a name; an invalid variant when nobody knows it (it then reads as an empty text or 0).
    // depth is the nesting of evaluations so far, for values that are expressions themselves.
    virtual QVariant Variable(const QString& name, int depth) = 0;
    // A function the language does not know; arguments as written, trimmed. Returns false when unknown.
    // A text that comes back is worked out again as an expression, so "'words'" gives the text words.
    virtual bool UserFunction(const QString& name, const QStringList& arguments, QVariant& result) {
        (void)name, (void)arguments, (void)result;
        return false;
    }
};

// Beyond this nesting of evaluations (a variable whose value names itself, directly or not) an expression fails.
inline constexpr int kMaxEvaluationDepth = 32;

// Raises Exception "Ошибка в выражении «…»: reason" for syntax errors, unknown functions, division by zero, a text
// used as a number, and nesting too deep.
QVariant EvaluateExpression(const QString& expression, TExpressionContext& context, int depth = 0);

// The text with every [expression] replaced by its value as text.
QString ExpandText(const QString& text, TExpressionContext& context, int depth = 0);

// A value as a memo shows it: whole numbers without a fraction, others with the locale's decimal separator, no
// digit grouping; true/false as 1/0; nothing as an empty text.
QString ValueText(const QVariant& value);

// Numbers as Delphi's FormatFloat writes them: '0' a digit always shown, '#' a digit shown when needed, '.' the
// decimal separator, ',' anywhere among the digits turns on digit grouping; text around the digits stays.
// Separators are the locale's.
QString FormatFloat(const QString& format, double value);

// A value as a condition: true/false as they are, numbers when not 0, texts that are numbers when not 0, other
// texts when not empty.
bool ValueIsTrue(const QVariant& value);

// A value as a number: numbers as they are, texts read with '.' or ',' as the decimal separator, nothing as 0.
// false when a text is not a number.
bool ValueToNumber(const QVariant& value, double& number);
