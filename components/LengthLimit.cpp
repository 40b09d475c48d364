/*
 * Limits a line edit's length with a validator instead of maxLength, and reports a refusal with a
 * tooltip and a beep. MarkMissing switches a required-field background on or off.
 */
#include "LengthLimit.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolTip>
#include <QValidator>

namespace {

class TLengthValidator : public QValidator {
public:
    TLengthValidator(int length, QObject* parent) : QValidator(parent), Length(length) {}
    // Input longer than Length is Invalid as a whole, so QLineEdit rejects the edit and emits
    // inputRejected. Anything up to Length is Acceptable.
    State validate(QString& input, int&) const override { return input.size() > Length ? Invalid : Acceptable; }

private:
    int Length;
};

} // namespace

void MarkMissing(QWidget* widget, bool missing) {
    // The colour is set either way; only the auto-filled background decides whether it shows.
    widget->setAutoFillBackground(missing);
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, RequiredEmptyColor());
    widget->setPalette(colours);
}

void LimitLength(QLineEdit* edit, int length) {
    edit->setMaxLength(32767); // the validator refuses, so that a paste is refused whole instead of being cut
    edit->setValidator(new TLengthValidator(length, edit));
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, length] {
        const QString text = QStringLiteral("не более %1 знаков").arg(length);
        // The message is also kept on the edit as its "refusal" property.
        edit->setProperty("refusal", text);
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), text, edit);
        QApplication::beep();
    });
}
