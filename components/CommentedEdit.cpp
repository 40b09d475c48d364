/*
 * Paints a grey italic comment over an empty line edit that lacks the focus, without putting the
 * comment into text(). The focus handlers only ask for a repaint, because CommentShown depends on
 * the focus as well as the text, and paintEvent checks it on every paint.
 */
#include "CommentedEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

TCommentedEdit::TCommentedEdit(QWidget* parent) : QLineEdit(parent) {}

void TCommentedEdit::SetComment(const QString& comment) {
    CommentText = comment;
    update();
}

bool TCommentedEdit::CommentShown() const { return text().isEmpty() && !hasFocus(); }

void TCommentedEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    update();
}

void TCommentedEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    update();
}

void TCommentedEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!CommentShown())
        return;
    // the comment where the text would stand, grey and italic
    QStyleOptionFrame option;
    initStyleOption(&option);
    // The contents rectangle, inset 2 pixels on each side, puts the comment where typed text would
    // start and follows the edit's horizontal alignment.
    const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).adjusted(2, 0, -2, 0);
    QPainter painter(this);
    QFont italic = font();
    italic.setItalic(true);
    painter.setFont(italic);
    painter.setPen(QColor(128, 128, 128));
    painter.drawText(area, int(alignment() | Qt::AlignVCenter), CommentText);
}
