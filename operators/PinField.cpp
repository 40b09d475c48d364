/*
 * Makes a masked, digits-only PIN field capped at Operators::kLongestPin characters.
 */
#include "PinField.h"

#include "Operators.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

QLineEdit* NewPinField(QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setEchoMode(QLineEdit::Password);
    field->setMaxLength(Operators::kLongestPin);
    // The pattern allows an empty text; the validator is parented to the field and goes with it.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    return field;
}
