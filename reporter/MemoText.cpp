/*
 * Turns a memo's template settings into Qt text layout: millimetres become drawing units, the
 * report font becomes a pixel-sized QFont, alignment and wrapping become text flags, and the
 * rectangle loses a side inset. MemoFont and MemoTextHeight both measure through Needed, so
 * shrinking and growing agree on a single measure.
 */
#include "MemoText.h"

#include <QFontMetricsF>

namespace {

// There are 72 points to an inch and 25.4 millimetres to an inch.
constexpr double kMmPerPoint = 25.4 / 72;
constexpr double kInsetMm = 1.0; // text keeps off the frame

QSizeF Needed(const QFont& font, const QRectF& box, int flags, const QString& text) {
    // a very tall box: what matters is the height the text takes in the box's width
    const QRectF open(box.topLeft(), QSizeF(box.width(), 1e7));
    return QFontMetricsF(font).boundingRect(open, flags, text).size();
}

} // namespace

QRectF Units(const QRectF& mm) {
    return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm, mm.height() * kUnitsPerMm);
}

QFont FontOf(const TReportFont& font) {
    QFont result(font.Family);
    // Worked example: 10 pt is 10 × 25.4 / 72 ≈ 3.528 mm, and times 100 units that is 352.78,
    // which rounds to 353 pixels. Tiny sizes never drop below 1.
    result.setPixelSize(std::max(1, int(font.Size * kMmPerPoint * kUnitsPerMm + 0.5)));
    result.setBold(font.Bold);
    result.setItalic(font.Italic);
    result.setUnderline(font.Underline);
    result.setHintingPreference(QFont::PreferNoHinting); // the same shapes at every scale
    return result;
}

int TextFlags(const TReportObject& object) {
    int flags = object.WordWrap ? Qt::TextWordWrap : 0;
    switch (object.Align) {
    case THorizontalAlign::Left: flags |= Qt::AlignLeft; break;
    case THorizontalAlign::Center: flags |= Qt::AlignHCenter; break;
    case THorizontalAlign::Right: flags |= Qt::AlignRight; break;
    }
    switch (object.VAlign) {
    case TVerticalAlign::Top: flags |= Qt::AlignTop; break;
    case TVerticalAlign::Center: flags |= Qt::AlignVCenter; break;
    case TVerticalAlign::Bottom: flags |= Qt::AlignBottom; break;
    }
    return flags;
}

QRectF TextBox(const QRectF& unitsRect) {
    const double inset = kInsetMm * kUnitsPerMm;
    // The inset is taken off the left and right sides only; top and bottom are kept.
    return unitsRect.adjusted(inset, 0, -inset, 0);
}

QFont MemoFont(const TReportObject& object, const QString& text) {
    QFont font = FontOf(object.Font);
    if (!object.Shrink || text.isEmpty())
        return font;
    const QRectF box = TextBox(Units(object.Rect));
    const int flags = TextFlags(object);
    // Example: a 353-pixel font may shrink to no less than 70 pixels.
    const int own = font.pixelSize(), least = std::max(1, own / 5);
    // halving the range each time: a handful of measurements whatever the text
    int low = least, high = own;
    const auto fits = [&](int size) {
        font.setPixelSize(size);
        const QSizeF needed = Needed(font, box, flags, text);
        // Half a unit of slack stops rounding in the measurement from rejecting a text that only
        // just fits.
        return needed.height() <= box.height() + 0.5 && needed.width() <= box.width() + 0.5;
    };
    if (fits(own))
        return font;
    while (low < high) {
        // Rounding the middle up keeps low moving when low and high are adjacent: with low 70 and
        // high 71 the middle is 71, so the loop always ends. Low ends on the largest size that
        // fits, or on the floor when none fits.
        const int middle = (low + high + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    font.setPixelSize(low);
    return font;
}

double MemoTextHeight(const TReportObject& object, const QString& text) {
    if (text.isEmpty())
        return 0;
    // Divided back by the units per millimetre, so the result is in millimetres.
    return Needed(FontOf(object.Font), TextBox(Units(object.Rect)), TextFlags(object), text).height() / kUnitsPerMm;
}
