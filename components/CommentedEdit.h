#pragma once

#include <QLineEdit>

// An edit box that shows a grey italic comment while it is empty and does not have the focus. The comment is never
// its text: text() is what was typed, even when that is the comment's own wording.
class TCommentedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCommentedEdit(QWidget* parent = nullptr);

    QString Comment() const { return CommentText; }
    void SetComment(const QString& comment);
    // Whether the comment is what the edit shows now.
    bool CommentShown() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString CommentText = QStringLiteral("<comment>");
};
