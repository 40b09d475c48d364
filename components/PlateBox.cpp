/*
 * Splits a free-text registration number into series, digits and region by matching a mask of its
 * letters and digits against fixed templates, then paints it as a plate. DrawPlate works from the
 * parsed layout. The main field holds the series and the number, which shrink together until they
 * fit. Unless NoRegion is set, a region box holds the region, "RUS" and three stripes. TPlateBox
 * only keeps the text and repaints through DrawPlate, which is static so it can draw onto any
 * painter.
 */
#include "PlateBox.h"

#include <QPainter>

TPlateLayout ParsePlate(const QString& number) {
    QString source, mask;
    for (QChar c : number) {
        // Latin and Cyrillic lower-case letters are moved down by 0x20 to their capitals.
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 0x20);
        else if (c >= u'а' && c <= u'я')
            c = QChar(c.unicode() - 0x20);
        // Spaces are dropped from source. The mask gets '0' for a digit, 'M' for a letter and
        // nothing for any other character.
        if (c != u' ')
            source += c;
        if (c >= u'0' && c <= u'9')
            mask += u'0';
        else if ((c >= u'A' && c <= u'Z') || (c >= u'А' && c <= u'Я'))
            mask += u'M';
    }
    // Short numbers are padded with spaces so that every template's mid() stays inside the string.
    // The padding is removed from the region by trimmed().
    if (source.size() < 8)
        source += QString(9, u' ');
    // Template positions count from 1, since copy subtracts one.
    const auto copy = [&source](int position, int count) { return source.mid(position - 1, count); };
    TPlateLayout layout;
    const auto matches = [&mask](const char* pattern) { return mask.startsWith(QLatin1String(pattern)); };
    struct Template {
        const char* Pattern;
        int S1, S1n, N, Nn, S2, S2n, R, Rn;
        bool NoRegion;
    };
    static const Template kTemplates[] = {
        {"M000MM", 1, 1, 2, 3, 5, 2, 0, 0, false},   {"M000MM0", 1, 1, 2, 3, 5, 2, 7, 1, false},
        {"M000MM00", 1, 1, 2, 3, 5, 2, 7, 2, false}, {"M000MM000", 1, 1, 2, 3, 5, 2, 7, 3, false},
        {"MM0000", 1, 2, 3, 4, 0, 0, 0, 0, false},   {"MM00000", 1, 2, 3, 4, 0, 0, 7, 1, false},
        {"MM000000", 1, 2, 3, 4, 0, 0, 7, 3, false}, {"MM0000000", 1, 2, 3, 4, 0, 0, 7, 3, false},
        {"M0000M", 1, 1, 2, 4, 6, 2, 0, 0, true},
    };
    // Every matching template is applied, not only the first, and longer patterns come later and
    // overwrite. For example, "а123вс77" gives source "А123ВС77" and mask "M000MM00", which
    // matches "M000MM" and then "M000MM00". The result is Series1 "А", Number "123", Series2 "ВС"
    // and Region "77".
    for (const Template& entry : kTemplates) {
        if (!matches(entry.Pattern))
            continue;
        layout.Series1 = copy(entry.S1, entry.S1n);
        layout.Number = copy(entry.N, entry.Nn);
        if (entry.S2)
            layout.Series2 = copy(entry.S2, entry.S2n);
        if (entry.R)
            layout.Region = copy(entry.R, entry.Rn);
        if (entry.NoRegion)
            layout.NoRegion = true;
        layout.Matched = true;
    }
    // Unmatched text goes into Number as typed, not upper-cased and with its spaces kept, and no
    // region box is drawn.
    if (!layout.Matched) {
        layout.Number = number;
        layout.NoRegion = true;
    }
    layout.Region = layout.Region.trimmed();
    return layout;
}

TPlateBox::TPlateBox(QWidget* parent) : QWidget(parent) {}

void TPlateBox::SetPlate(const QString& number) {
    Number = number;
    update();
}

void TPlateBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawPlate(painter, Number, width(), height());
}

namespace {

QFont PixelFont(const QString& family, int height) {
    QFont font(family);
    font.setPixelSize(std::max(1, height));
    return font;
}

int TextWidth(const QString& text, const QFont& font) { return QFontMetrics(font).horizontalAdvance(text); }

// A pixel font of height, made smaller as far as text needs to fit into width: a three-digit region or a long
// number is drawn whole, never cut at its box.
QFont FittingFont(const QString& family, int height, const QString& text, int width) {
    QFont font = PixelFont(family, height);
    // Shrinks one pixel at a time until the text fits or the size reaches 1.
    for (int size = height; size > 1 && TextWidth(text, font) > width; --size)
        font.setPixelSize(size - 1);
    return font;
}

// Text with its cell's top at y, clipped to the rectangle left, top, right, bottom (right and bottom excluded).
void DrawClipped(QPainter& painter, int x, int y, const QString& text, const QFont& font, const QRect& clip) {
    painter.save();
    painter.setClipRect(clip);
    painter.setFont(font);
    painter.drawText(x, y + QFontMetrics(font).ascent(), text);
    painter.restore();
}

// Converts the exclusive right and bottom edges to QRect's inclusive bottom-right corner.
QRect Edges(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }

} // namespace

void TPlateBox::DrawPlate(QPainter& painter, const QString& number, int W, int H) {
    const TPlateLayout layout = ParsePlate(number);
    // Pen and gap scale with the width: W 200 gives pen 2 and gap 4 and, with a region, split 152.
    const int pen = std::max(1, W / 100), gap = std::max(1, W / 50);
    const int split = layout.NoRegion ? W : W * 38 / 50;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    // An empty number draws only a grey blank plate.
    if (number.isEmpty()) {
        painter.setBrush(QColor(192, 192, 192));
        painter.setPen(QPen(QColor(128, 128, 128), pen));
        painter.drawRect(Edges(0, 0, W, H));
        painter.restore();
        return;
    }
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::white, pen));
    painter.drawRect(Edges(0, 0, W, H));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, pen));
    painter.drawRoundedRect(Edges(pen, pen, W - pen, H - pen), pen, pen);
    if (!layout.NoRegion)
        painter.drawLine(split, pen, split, int(H - 1.5 * pen));

    painter.setPen(Qt::black);
    QFont big = PixelFont(QStringLiteral("Areal"), H);
    QFont small = PixelFont(QStringLiteral("Areal"), int(0.7 * H));
    // With W 200, the main field has 152 − 2 − 16 = 134 pixels for the number and both series.
    const int room = split - pen - 4 * gap;
    for (int size = H; size > 1; --size) { // the series and the number shrink together until they fit
        if (TextWidth(layout.Number, big) + TextWidth(layout.Series1, small) + TextWidth(layout.Series2, small) <= room)
            break;
        big.setPixelSize(size - 1);
        // While shrinking, the series stay at 70 percent of the number's size.
        small.setPixelSize(std::max(1, int(0.7 * (size - 1))));
    }
    const int D = TextWidth(layout.Number, big), F = TextWidth(layout.Series1, small), L = TextWidth(layout.Series2, small);
    // x0 centres the three pieces and the two gaps between them inside the main field.
    const int x0 = (split - (2 * gap + D + F + L)) / 2 + gap;
    const QRect field = Edges(gap, gap, split - pen, H - gap);
    // The series' top sits at 0.269 of the height, below the digits, which start at the top.
    DrawClipped(painter, x0, int(0.269 * H), layout.Series1, small, field);
    DrawClipped(painter, x0 + F + gap, 0, layout.Number, big, field);
    DrawClipped(painter, x0 + F + D + 2 * gap, int(0.269 * H), layout.Series2, small, field);

    if (!layout.NoRegion) {
        // The region's font shrinks only as far as needed to fit between split and the right
        // border, so a three-digit region is drawn whole.
        const QFont region = FittingFont(QStringLiteral("Tahoma"), int(0.7 * H), layout.Region, W - split - 2 * pen - 2 * gap);
        const QFont rus = PixelFont(QStringLiteral("Tahoma"), int(0.3 * H));
        const int R = TextWidth(layout.Region, region), U = TextWidth(QStringLiteral("RUS"), rus);
        DrawClipped(painter, (W - pen - split - R) / 2 + split, 0, layout.Region, region, Edges(split, pen, W - gap, int(0.75 * H)));
        DrawClipped(painter, split + gap + ((W - split) / 2 - U) / 2, int(0.65 * H), QStringLiteral("RUS"), rus,
                    Edges(split, int(gap + 0.6 * H), W - gap, H - gap));
        // The flag fills the right half of the region box, with three equal bands from 0.7 to 0.9
        // of the height.
        const int left = split + gap + (W - split) / 2, right = W - 4 * pen;
        const int stripes[] = {int(0.7 * H), int(0.766666 * H), int(0.833333 * H), int(0.9 * H)};
        const QColor colours[] = {Qt::white, Qt::blue, Qt::red};
        for (int i = 0; i < 3; ++i) {
            painter.setPen(QPen(colours[i], 1));
            painter.setBrush(colours[i]);
            painter.drawRect(Edges(left, stripes[i], right, stripes[i + 1]));
        }
    }
    painter.restore();
}
