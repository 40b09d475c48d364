// What the station draws: the weight indicator, the axle buffer, the layout of the fixation buttons and their
// hover decoration.
#include "Fonts.h"
#include "MeasurerForm.h"
#include "PaintBox.h"

#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

// The frame pen is half of this wide (5 px); text keeps this far from the panel edges.
constexpr int kMargin = 10;
const QColor kGrey(128, 128, 128);

// Rounding to the nearest integer, halves to the even neighbour.
int RoundEven(double value) { return int(std::nearbyint(value)); }

// Kilograms as tonnes with the Russian decimal comma: 12340 kg at two decimals gives "12,34".
QString Tonnes(int kilograms, int decimals) { return QLocale(QLocale::Russian).toString(kilograms / 1000.0, 'f', decimals); }

} // namespace

// Doubling then bisection: with room for size 20 but not 21, sizes 1 to 16 fit and 32 fails; 24
// and 20 are tried next, then 22 and 21, ending at 20. Past 4096 the search stops at 4096.
int TMeasurerForm::FitFontSize(QPainter& painter, int left, int top, int right, int bottom, const QString& text) {
    const int width = right - left, height = bottom - top;
    if (width < 1 || height < 1)
        return 1; // not even a size of 1 is tried
    if (text.isEmpty())
        return 8;
    QFont font = painter.font();
    const auto fits = [&](int size) {
        font.setPointSize(size);
        painter.setFont(font);
        const QFontMetrics metrics = painter.fontMetrics();
        return metrics.horizontalAdvance(text) <= width && metrics.height() <= height;
    };
    // the text grows with the size: the largest size that fits, found by halving instead of counting up
    int low = 0, high = 1;
    while (fits(high)) {
        low = high;
        high *= 2;
        if (high > 4096)
            return 4096;
    }
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        (fits(middle) ? low : high) = middle;
    }
    return std::max(low, 1);
}

// Without the scales link, or at a weight of zero or below, the figure reads "0,00 т".
QString TMeasurerForm::IndicatorText(int weight, bool scales) {
    return Tonnes(scales && weight > 0 ? weight : 0, 2) + QStringLiteral(" т");
}

// Grey on light grey without the scales link, and also while the server is silent, when the figure
// becomes "нет ответа". A weight on the scales gives yellow behind black, or red on an alert; an
// empty linked scale gives dark green on green.
TMeasurerForm::TIndicatorLook TMeasurerForm::IndicatorLook() const {
    const bool scales = LinkState & LINK_SCALES;
    TIndicatorLook look;
    look.Figure = IndicatorText(ShownWeight(), scales);
    look.Text = kGrey.rgb();
    look.Background = QColor(192, 192, 192).rgb();
    if (scales && ServerNotAnswering) {
        look.Figure = QStringLiteral("нет ответа"); // the last weight is no longer what the scales carry
    } else if (scales && CurrentWeight > 0) {
        look.Text = WeightAlert ? qRgb(255, 0, 0) : qRgb(0, 0, 0);
        look.Background = qRgb(255, 255, 0);
    } else if (scales) {
        look.Text = qRgb(0, 128, 0);
        look.Background = qRgb(0, 255, 0);
    }
    // only a polled weight settles or swings
    if (scales && !ServerNotAnswering && StaticTimer.isActive())
        look.Mark = Stability.Stable() ? 1 : 2;
    // The overload banner is shown only while a measuring mode is chosen (0 or above) and the
    // verdict is Over.
    look.Overload = Session.MeasuringMode >= 0 && Session.Verdict.Verdict == TVerdict::Over;
    look.Reason = RefusalText();
    return look;
}

QString TMeasurerForm::StabilityMarkText(int mark) {
    return mark == 1 ? QStringLiteral("● стабильно") : mark == 2 ? QStringLiteral("≈ в движении") : QString();
}

// Draws in this order: frame and background, stability mark at top left, overload banner at bottom
// left, refusal reason at bottom right, and last the figure, fitted to the room left over and
// right-aligned.
void TMeasurerForm::PaintIndicator(QImage& image) const {
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0)
        return;
    const TIndicatorLook look = IndicatorLook();
    QPainter painter(&image);
    painter.setPen(QPen(kGrey, kMargin / 2));
    painter.setBrush(QColor(look.Background));
    painter.drawRect(0, 0, w, h);
    // the state of the weight at the top left; the figure keeps its colour, a swinging weight is only marked
    int markWidth = 0;
    if (look.Mark != 0) {
        QFont markFont = DesignFont(QStringLiteral("Arial"), 8);
        // The mark's pixel size follows the panel height: h = 90 gives 15, with 9 and 24 as the
        // limits.
        markFont.setPixelSize(std::clamp(h / 6, 9, 24));
        markFont.setBold(true);
        painter.setFont(markFont);
        painter.setPen(look.Mark == 1 ? QColor(0, 100, 0) : QColor(160, 0, 0));
        const QString mark = StabilityMarkText(look.Mark);
        painter.drawText(QPoint(kMargin, kMargin / 2 + painter.fontMetrics().ascent() + 2), mark);
        markWidth = painter.fontMetrics().horizontalAdvance(mark) + kMargin;
    }
    if (look.Overload) {
        // the banner at the bottom left: a load beyond the permitted, shown, not enforced
        QFont banner = DesignFont(QStringLiteral("Arial"), 8);
        banner.setPixelSize(std::clamp(h / 5, 10, 28));
        banner.setBold(true);
        painter.setFont(banner);
        const QString text = QStringLiteral("ПЕРЕГРУЗ");
        const QFontMetrics metrics = painter.fontMetrics();
        // The banner sits just above the bottom frame, 8 px wider and 2 px taller than its text.
        const QRect box(kMargin, h - kMargin / 2 - metrics.height() - 4, metrics.horizontalAdvance(text) + 8, metrics.height() + 2);
        painter.fillRect(box, QColor(220, 0, 0));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, text);
        // markWidth becomes the wider of the mark and the banner, plus a margin, so the figure
        // avoids both.
        markWidth = std::max(markWidth, box.width() + kMargin);
    }
    // why Space is refused, on a line of its own at the bottom right, the figure above it: the operator looks
    // here for the weight and finds the reason beside it
    int reasonHeight = 0;
    if (!look.Reason.isEmpty()) {
        QFont reasonFont = DesignFont(QStringLiteral("Arial"), 8);
        reasonFont.setPixelSize(std::clamp(h / 8, 9, 18));
        painter.setFont(reasonFont);
        painter.setPen(QColor(160, 0, 0));
        const QFontMetrics metrics = painter.fontMetrics();
        reasonHeight = metrics.height() + 2;
        // The reason shares the bottom line with the banner, so it starts after the banner only
        // when one is drawn; the mark is at the top and does not take this line.
        const int left = kMargin + (look.Overload ? markWidth : 0), right = w - kMargin;
        const QRect line(left, h - kMargin / 2 - reasonHeight, std::max(right - left, 0), reasonHeight);
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                         metrics.elidedText(look.Reason, Qt::ElideRight, line.width()));
    }
    painter.setFont(DesignFont(QStringLiteral("Arial"), 8));
    // the figure never runs over the mark or the banner: it is fitted to the room beside them
    const int room = w - 2 * kMargin - (markWidth > 0 && markWidth < w / 2 ? markWidth : 0);
    const int figureHeight = h - reasonHeight;
    // FitFontSize starts from the painter's font, which is why an Arial font is set on the line
    // before.
    painter.setFont(
        DesignFont(QStringLiteral("Arial"), FitFontSize(painter, 0, 0, room, figureHeight - 2 * kMargin, look.Figure)));
    painter.setPen(QColor(look.Text));
    const QFontMetrics metrics = painter.fontMetrics();
    const int textWidth = metrics.horizontalAdvance(look.Figure);
    // The figure is right-aligned a margin from the right edge and centred vertically in the
    // height above the reason line.
    painter.drawText(QRect(w - textWidth - kMargin, (figureHeight - metrics.height()) / 2, textWidth, metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop, look.Figure);
}

// The red channel rises from 0 to 255 across the ramp. Example: a site ramp of 8000–10000 and a
// limit of 11500 shift to 9500–11500. A weight of 10500 gives 1000 × 255 / 2000 = 127.5, rounded
// to 128.
QColor TMeasurerForm::AxleColor(int weight, int limit) const {
    qint64 begin = GradientBegin, end = GradientEnd;
    if (limit > 0) { // the site's ramp, moved so that it ends at this axle's limit
        begin = limit - (end - begin);
        end = limit;
    }
    int red = 0;
    if (weight >= end)
        red = 255;
    else if (weight > begin)
        red = RoundEven((double(weight) - double(begin)) * 255 / double(std::max(end - begin, qint64(1))));
    // Weights at or below the ramp's start stay black.
    return QColor(red, 0, 0);
}

QString TMeasurerForm::AxleLabel(int kilograms) { return Tonnes(kilograms, 1); }

// Positions in the verdict are 1-based, hence index + 1. An axle's own check comes first;
// otherwise it takes an even share of its bogie's limit (18000 over 2 axles gives 9000). A result
// of 0 leaves AxleColor on the unshifted site ramp.
int TMeasurerForm::AxleLimit(int index) const {
    if (const TLoadCheck* axle = Session.Verdict.AxleCheck(index + 1))
        return axle->Limit;
    const TVYKWeighing* weighing = Session.Measurement->AxleWeighings[size_t(index)].get();
    if (!weighing)
        return 0;
    for (const TLoadCheck& check : Session.Verdict.Checks) // an axle of a bogie: its share of the bogie's limit
        if (check.What == TLoadCheck::Group && check.Position == weighing->BogieIndex + 1 && check.Axles > 0)
            return check.Limit / check.Axles;
    return 0;
}

// first stays true for an overloaded single axle. For an axle of an overloaded bogie it is true
// only on the bogie's first axle, so the excess is written once, under that axle.
const TLoadCheck* TMeasurerForm::OverloadOfAxle(int index, bool& first) const {
    // an axle is overloaded as a single axle, or as an axle of an overloaded bogie (said under its first axle)
    first = true;
    if (const TLoadCheck* axle = Session.Verdict.AxleCheck(index + 1); axle && axle->Verdict == TVerdict::Over)
        return axle;
    const TVYKWeighing* weighing = Session.Measurement->AxleWeighings[size_t(index)].get();
    // With no bogies recorded, group checks are not consulted.
    if (!weighing || Session.Measurement->BogieCount == 0)
        return nullptr;
    for (const TLoadCheck& check : Session.Verdict.Checks)
        if (check.What == TLoadCheck::Group && check.Position == weighing->BogieIndex + 1 && check.Verdict == TVerdict::Over) {
            const TVYKWeighing* before = index > 0 ? Session.Measurement->AxleWeighings[size_t(index - 1)].get() : nullptr;
            first = !before || before->BogieIndex != weighing->BogieIndex;
            return &check;
        }
    return nullptr;
}

// Example: 1230 kg rounds up to 13 hundreds, shown as "+1,3"; even 1 kg shows "+0,1".
QString TMeasurerForm::ExcessText(qint64 kilograms, bool unit) {
    // rounded up to the hundred kilograms: an excess is never shown as none
    const double tonnes = std::ceil(double(kilograms) / 100.0) / 10.0;
    return QStringLiteral("+") + QLocale(QLocale::Russian).toString(tonnes, 'f', 1) + (unit ? QStringLiteral(" т") : QString());
}

// A white panel with up to nine axles drawn left to right, 15 px each. Bogies are separated by
// gaps, and the vehicle total is fitted into the room to the right of the axles.
void TMeasurerForm::PaintBuffer(QImage& image) const {
    const int w = image.width(), h = image.height();
    QPainter painter(&image);
    painter.setPen(QPen(kGrey, 5));
    painter.setBrush(Qt::white);
    painter.drawRect(0, 0, w, h);
    // group starts at 0, so the first bogie's axles get no leading gap.
    int x = 5, group = 0;
    const QFont labelFont = DesignFont(QStringLiteral("Small Fonts"), 7);
    QFont excessFont = labelFont;
    excessFont.setBold(true);
    for (int i = 0; i < std::min(Session.Measurement->AxleCount, 9); ++i) {
        const TVYKWeighing* axle = Session.Measurement->AxleWeighings[size_t(i)].get();
        if (!axle)
            continue;
        if (axle->BogieIndex != group) {
            group = axle->BogieIndex;
            x += 10; // a gap before each new bogie's axles
        }
        bool first = true;
        const TLoadCheck* over = OverloadOfAxle(i, first);
        const QColor color = over ? QColor(255, 0, 0) : AxleColor(axle->Weight, AxleLimit(i));
        painter.fillRect(QRect(x, 5, 15, 32), color);
        // fuchsia is transparent: the axle colour shows through the wheels, the shaft and the hub
        QImage picture = AxlePicture;
        for (int py = 0; py < picture.height(); ++py)
            for (int px = 0; px < picture.width(); ++px)
                if ((picture.pixel(px, py) & 0xFFFFFF) == 0xFF00FF)
                    picture.setPixel(px, py, color.rgb());
        painter.drawImage(x, 5, picture);
        if (over) { // a frame of its own: pure red alone is also the colour of a heavy legal axle
            painter.setPen(QPen(QColor(128, 0, 0), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(x, 5, 15, 32).adjusted(1, 1, -1, -1));
        }
        painter.setFont(labelFont);
        painter.setPen(color);
        // The axle's weight in tonnes goes under its 32 px box, which ends at y = 37.
        painter.drawText(QPoint(x + 2, 37 + painter.fontMetrics().ascent()), AxleLabel(axle->Weight));
        if (over && first) {
            // the unit only where the next axle leaves room for it
            bool nextFirst = false;
            // If the next axle starts an excess of its own, this one leaves out " т" so the two
            // texts do not run into each other.
            const bool nextSaid = i + 1 < Session.Measurement->AxleCount && OverloadOfAxle(i + 1, nextFirst) && nextFirst;
            painter.setFont(excessFont);
            painter.drawText(QPoint(x + 1, 47 + painter.fontMetrics().ascent()), ExcessText(over->Excess, !nextSaid));
        }
        x += 15;
    }
    if (const TVYKWeighing* total = Session.Measurement->VehicleWeighing.get()) {
        const TLoadCheck* over = nullptr;
        // Should several vehicle checks be Over, the last one is the one shown.
        for (const TLoadCheck& check : Session.Verdict.Checks)
            if (check.What == TLoadCheck::Vehicle && check.Verdict == TVerdict::Over)
                over = &check;
        // an overloaded total leaves room for its excess under it
        const int bottom = h - 2 * kMargin - (over ? 12 : 0);
        const QString text = Tonnes(total->Weight, 2) + QStringLiteral(" т");
        painter.setFont(DesignFont(QStringLiteral("Arial"), 8));
        // The total is fitted between the end of the axles (x) and the right margin, above the
        // room kept for the excess line.
        painter.setFont(DesignFont(QStringLiteral("Arial"), FitFontSize(painter, x, 0, w - 2 * kMargin, bottom, text)));
        painter.setPen(over ? QColor(255, 0, 0) : QColor(Qt::black));
        const QFontMetrics metrics = painter.fontMetrics();
        const int textWidth = metrics.horizontalAdvance(text);
        // The total is centred in the height left after the 12 px kept for the excess.
        const int top = RoundEven((h - (over ? 12 : 0) - metrics.height()) * 0.5);
        painter.drawText(QRect(w - textWidth - kMargin, top, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignTop, text);
        if (over) {
            painter.setFont(excessFont);
            const QString excess = QStringLiteral("перегруз ") + ExcessText(over->Excess);
            painter.drawText(QPoint(w - painter.fontMetrics().horizontalAdvance(excess) - kMargin,
                                    top + metrics.height() + painter.fontMetrics().ascent()),
                             excess);
        }
    }
}

void TMeasurerForm::FixPageControlResize() {
    // axle-group page
    {
        // Nine square buttons in a row with the scales bar under them. Its height p is 15% of the
        // page, and the side s is capped so s + p fits. Example: 450×100 gives s = 50, p = 15,
        // left = 0, top = 17.
        const int cw = FixAxlesTabSheet->width(), ch = FixAxlesTabSheet->height();
        int s = cw / 9;
        const int p = std::max(RoundEven(ch * 0.15), 1);
        if (s > ch - p)
            s = ch - p;
        const int left = (cw - 9 * s) / 2, top = (ch - s - p) / 2;
        for (int i = 0; i < 9; ++i) {
            QToolButton* button = AxleButtons[size_t(i)];
            button->setGeometry(left + i * s, top, s, s);
            QFont font = button->font();
            font.setPixelSize(std::max(s, 1));
            button->setFont(font);
        }
        // Only the bar's top and height follow the layout; its left and width come from the hover
        // handler.
        ScalesShape->setGeometry(ScalesShape->x(), top + s, ScalesShape->width(), p);
    }
    // bogie page
    {
        // Three buttons with bars above them. s is capped at the height minus 8, and then the bar
        // height (15% of s) is taken from it. Example: 300×120 gives s = 100, p = 15, then s = 85,
        // left = 22, top = 10.
        const int cw = FixBogieTabSheet->width(), ch = FixBogieTabSheet->height();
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
            // Each bar is 1 px wider than its button, so neighbouring bars meet without a gap.
            BogieBars[size_t(i)]->setGeometry(left + i * s, top, s + 1, p);
        }
        BogieShape->setGeometry(left, top, BogieShape->width(), p);
    }
    for (QToolButton* button : {FixAxleBtn, FixVehicleBtn}) { // laid out to fill their pages
        QFont font = button->font();
        // The glyph fills the page's height less 8 px, with 1 px as the smallest size.
        font.setPixelSize(std::max(button->parentWidget()->height() - 8, 1));
        button->setFont(font);
    }
}

void TMeasurerForm::SetGlyphColor(QToolButton* button, const QColor& color) {
    QPalette palette = button->palette();
    // The Disabled colour group is left alone.
    palette.setColor(QPalette::Active, QPalette::ButtonText, color); // a disabled button stays greyed
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, color);
    button->setPalette(palette);
}

void TMeasurerForm::AxleGroupBtnMouseMove(int button) {
    // Hovering button i stands for axles i through AxleCount on the scales. Example: 3 axles and
    // button 1 give n = 3, with buttons 1–3 highlighted and the bar spanning them.
    const int n = Session.Measurement->AxleCount - button + 1;
    for (int i = 0; i < 9; ++i)
        SetGlyphColor(AxleButtons[size_t(i)], i >= button && i <= Session.Measurement->AxleCount ? HighlightColor : NormalColor);
    const int width = AxleButtons[0]->width();
    // A button past the axle count gives a zero-width bar rather than a negative one.
    ScalesShape->setGeometry(AxleButtons[0]->x() + button * width, ScalesShape->y(), std::max(n, 0) * width,
                             ScalesShape->height());
    ScalesShape->show();
    // Russian plurals: 1 takes "ось", 2–4 "оси", 5–9 "осей". For n outside 1–9 the text stays as
    // it was.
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
    // Hovering bogie button i lights buttons 0 through i; the bar spans i + 1 buttons plus the 1
    // px overlap.
    for (int i = 0; i < 3; ++i)
        SetGlyphColor(BogieButtons[size_t(i)], i <= button ? HighlightColor : NormalColor);
    BogieShape->setGeometry(BogieShape->x(), BogieShape->y(), (button + 1) * BogieButtons[0]->width() + 1,
                            BogieShape->height());
    BogieShape->show();
    // qBound keeps any index inside the three texts.
    FixDescLbl->setText(QString::fromUtf8(texts[qBound(0, button, 2)]));
}

void TMeasurerForm::AnyFixBtnMouseMove(QToolButton* button) {
    FixDescLbl->setText(button->toolTip());
    SetGlyphColor(button, HighlightColor);
}

void TMeasurerForm::ResetHover() {
    QWidget* page = FixPageControl->currentWidget();
    // Each page's "tag" property holds its mode index. With no page, 5 is used, which shows no
    // text, as do the info page and tags outside 0–4.
    const int index = page ? page->property("tag").toInt() : 5;
    FixDescLbl->setText(page == InfoTabSheet || index < 0 || index > 4 ? QString() : Modes[size_t(index)].Description);
    SetGlyphColor(FixAxleBtn, NormalColor);
    SetGlyphColor(FixVehicleBtn, NormalColor);
    for (QToolButton* button : AxleButtons)
        SetGlyphColor(button, NormalColor);
    for (QToolButton* button : BogieButtons)
        SetGlyphColor(button, NormalColor);
    ScalesShape->hide();
    BogieShape->hide();
}
