#pragma once

#include <QColor>
#include <QLineEdit>

// An edit box whose background tells whether it is empty, and which can refuse classes of typed characters.
class TColoredEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TColoredEdit(QWidget* parent = nullptr);

    QColor FullColor;  // background while there is text
    QColor EmptyColor; // background while there is none
    bool EnabledDigits = true;
    bool EnabledDot = true;     // '.' and ',' (a comma is entered as '.')
    bool EnabledLetters = true; // every other character, control characters and clipboard keys included

    void SetFullColor(const QColor& colour);
    void SetEmptyColor(const QColor& colour);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void Change();
    // The character as it may be entered, or a null character when it is refused.
    QChar Filtered(QChar character) const;
};
