/*
 * Keeps a line edit's background in one of two colours, EmptyColor while the text is empty and
 * FullColor otherwise, and screens typed and composed characters through the three Enabled flags.
 * Change rewrites the palette after every text change and every colour setter. Filtered decides
 * each character for both keyPressEvent and inputMethodEvent, so keys and input methods follow the
 * same rules.
 */
#include "ColoredEdit.h"

#include <QKeyEvent>

TColoredEdit::TColoredEdit(QWidget* parent) : QLineEdit(parent) {
    // Both colours start as the current base colour, so the background does not change until a
    // setter is called.
    FullColor = EmptyColor = palette().color(QPalette::Base);
    connect(this, &QLineEdit::textChanged, this, &TColoredEdit::Change);
    Change();
}

void TColoredEdit::SetFullColor(const QColor& colour) {
    FullColor = colour;
    Change();
}

void TColoredEdit::SetEmptyColor(const QColor& colour) {
    EmptyColor = colour;
    Change();
}

void TColoredEdit::Change() {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, text().isEmpty() ? EmptyColor : FullColor);
    setPalette(colours);
}

QChar TColoredEdit::Filtered(QChar character) const {
    if (character >= u'0' && character <= u'9')
        return EnabledDigits ? character : QChar();
    // Comma and dot both come out as '.', so ',' typed with EnabledDot on is entered as '.'.
    // Backspace passes whatever the flags say.
    if (character == u'.' || character == u',')
        return EnabledDot ? QChar(u'.') : QChar();
    if (character == u'\b')
        return character;
    return EnabledLetters ? character : QChar();
}

void TColoredEdit::keyPressEvent(QKeyEvent* event) {
    // Editing and moving keys are no characters; everything that would enter text (clipboard keys included) is.
    const bool clipboard = event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
                           event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Undo) ||
                           event->matches(QKeySequence::Redo) || event->matches(QKeySequence::SelectAll);
    // With letters disabled, every clipboard and undo key is swallowed, Copy and Select All
    // included, so nothing can be pasted past the filter.
    if (clipboard && !EnabledLetters) {
        event->accept();
        return;
    }
    const QString text = event->text();
    // Keys with no text or with more than one character, and Backspace and Delete, go to QLineEdit
    // unfiltered, so arrows, Home and the like keep working.
    if (text.size() != 1 || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar character = text[0];
    // Enter and Escape count as letters: with EnabledLetters off, QLineEdit's own handling of them
    // never runs.
    if ((character == u'\r' || character == u'\x1b') && !EnabledLetters) {
        event->accept(); // refused like any other character
        return;
    }
    if (character.isPrint()) {
        const QChar entered = Filtered(character);
        if (entered.isNull()) {
            event->accept();
            return;
        }
        // A replaced character, such as ',' turned into '.', is sent on as a new key event with
        // the same key and modifiers.
        if (entered != character) {
            QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(entered));
            QLineEdit::keyPressEvent(&changed);
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TColoredEdit::inputMethodEvent(QInputMethodEvent* event) {
    // composed input obeys the same rules, character by character
    QString committed;
    for (const QChar character : event->commitString()) {
        const QChar entered = Filtered(character);
        if (!entered.isNull())
            committed += entered;
    }
    // Unchanged input is passed on as it came. Otherwise a copy keeps the preedit text, the
    // attributes and the replacement range, and only the refused characters are dropped from the
    // commit string.
    if (committed == event->commitString()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent changed(event->preeditString(), event->attributes());
    changed.setCommitString(committed, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&changed);
}
