// The layout of the station's fixation buttons and their hover decoration.
#include "MeasurerForm.h"
#include "PaintBox.h"

#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cmath>

void TMeasurerForm::FixPageControlResize() {
    // axle-group page
    {
        const int cw = FixAxlesTabSheet->width(), ch = FixAxlesTabSheet->height();
        // Nine square buttons of side s sit in a row above a strip p high for the scales shape. p
        // is 15% of the page height, at least 1, and s is capped so that s + p fits. For a 900×120
        // page: s 100, p 18, left 0, top 1.
        int s = cw / 9;
        const int p = std::max(RoundEven(ch * 0.15), 1);
        if (s > ch - p)
            s = ch - p;
        const int left = (cw - 9 * s) / 2, top = (ch - s - p) / 2;
        for (int i = 0; i < 9; ++i) {
            QToolButton* button = AxleButtons[size_t(i)];
            button->setGeometry(left + i * s, top, s, s);
            QFont font = button->font();
            // The font's pixel size equals the button's side, at least 1, so the glyph fills the
            // cap.
            font.setPixelSize(std::max(s, 1));
            button->setFont(font);
        }
        // Only y and height are set here; x and width follow the hovered button in
        // AxleGroupBtnMouseMove.
        ScalesShape->setGeometry(ScalesShape->x(), top + s, ScalesShape->width(), p);
    }
    // bogie page
    {
        const int cw = FixBogieTabSheet->width(), ch = FixBogieTabSheet->height();
        // s first fits a third of the width and the height less 8; then p is taken out of it, so
        // bar and button together keep the first s.
        int s = cw / 3;
        if (s > ch - 8)
            s = ch - 8;
        const int p = std::max(RoundEven(s * 0.15), 1);
        s -= p;
        const int left = (cw - 3 * s) / 2, top = (ch - (p + s)) / 2;
        for (int i = 0; i < 3; ++i) {
            QToolButton* button = BogieButtons[size_t(i)];
            button->setGeometry(left + i * s, top + p, s, s);
            QFont font = button->font();
            font.setPixelSize(std::max(s, 1));
            button->setFont(font);
            // Each bar is one pixel wider than its button.
            BogieBars[size_t(i)]->setGeometry(left + i * s, top, s + 1, p);
        }
        BogieShape->setGeometry(left, top, BogieShape->width(), p);
    }
    for (QToolButton* button : {FixAxleBtn, FixVehicleBtn}) { // laid out to fill their pages
        QFont font = button->font();
        // These two buttons fill their page, so their font follows the parent's height less 8.
        font.setPixelSize(std::max(button->parentWidget()->height() - 8, 1));
        button->setFont(font);
    }
}

void TMeasurerForm::SetGlyphColor(QToolButton* button, const QColor& color) {
    QPalette palette = button->palette();
    // Only the Active and Inactive groups change; the Disabled group keeps the style's colour.
    palette.setColor(QPalette::Active, QPalette::ButtonText, color); // a disabled button stays greyed
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, color);
    button->setPalette(palette);
}

void TMeasurerForm::AxleGroupBtnMouseMove(int button) {
    // n counts the axles still on the scales once the axles before this button have left:
    // AxleCount 5 and button 2 give 4. The lit buttons and the shape both span n buttons from the
    // hovered one; a negative n gives zero width.
    const int n = Session.Measurement->AxleCount - button + 1;
    for (int i = 0; i < 9; ++i)
        SetGlyphColor(AxleButtons[size_t(i)], i >= button && i <= Session.Measurement->AxleCount ? HighlightColor : NormalColor);
    const int width = AxleButtons[0]->width();
    ScalesShape->setGeometry(AxleButtons[0]->x() + button * width, ScalesShape->y(), std::max(n, 0) * width,
                             ScalesShape->height());
    ScalesShape->show();
    // Russian plural forms for 1, 2–4 and 5–9; for any other n the label keeps its previous text.
    if (n == 1)
        FixDescLbl->setText(QStringLiteral("на весах одна ось"));
    else if (n >= 2 && n <= 4)
        FixDescLbl->setText(QStringLiteral("на весах %1 оси").arg(n));
    else if (n >= 5 && n <= 9)
        FixDescLbl->setText(QStringLiteral("на весах %1 осей").arg(n));
}

void TMeasurerForm::BogieBtnMouseMove(int button) {
    static const char* const texts[] = {"на весах одиночная ось", "на весах двухосная тележка",
                                        "на весах трехосная тележка"};
    for (int i = 0; i < 3; ++i)
        SetGlyphColor(BogieButtons[size_t(i)], i <= button ? HighlightColor : NormalColor);
    // The shape covers buttons 0 through button, plus one pixel; the text index is clamped to 0–2.
    BogieShape->setGeometry(BogieShape->x(), BogieShape->y(), (button + 1) * BogieButtons[0]->width() + 1,
                            BogieShape->height());
    BogieShape->show();
    FixDescLbl->setText(QString::fromUtf8(texts[qBound(0, button, 2)]));
}

void TMeasurerForm::AnyFixBtnMouseMove(QToolButton* button) {
    FixDescLbl->setText(button->toolTip());
    SetGlyphColor(button, HighlightColor);
}

void TMeasurerForm::ResetHover() {
    QWidget* page = FixPageControl->currentWidget();
    // With no page, the index is 5, and the info page is excluded, so both leave the label empty;
    // only tags 0–4 index Modes.
    const int index = page ? page->property("tag").toInt() : 5;
    FixDescLbl->setText(page == InfoTabSheet || index < 0 || index > 4 ? QString() : Modes[size_t(index)].Description);
    SetGlyphColor(FixAxleBtn, NormalColor);
    SetGlyphColor(FixVehicleBtn, NormalColor);
    for (QToolButton* button : AxleButtons)
        SetGlyphColor(button, NormalColor);
    for (QToolButton* button : BogieButtons)
        SetGlyphColor(button, NormalColor);
    // Hides the shapes that the hover handlers showed.
    ScalesShape->hide();
    BogieShape->hide();
}
