// make_icons TARVIS.TTF OUTPUT_FOLDER SIZE...: the program's icon at each size, OUTPUT_FOLDER/<size>.png, drawn
// from the symbol font's weighing glyph (an arrow pressing a wheel onto the scales platform) on a rounded tile, so
// the desktop's menu shows the picture the station's fixation button shows.
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <cstdio>

namespace {

const QChar kWeighingGlyph = QLatin1Char('B');

QImage Icon(const QRawFont& font, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0.5, 0.5, size - 1.0, size - 1.0);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, QColor(0x2f, 0x6f, 0xb0));
    fill.setColorAt(1, QColor(0x1b, 0x45, 0x75));
    painter.setPen(size >= 32 ? QPen(QColor(0x12, 0x30, 0x52), size / 64.0) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, size * 0.18, size * 0.18);

    quint32 index = 0;
    int count = 1;
    font.glyphIndexesForChars(&kWeighingGlyph, 1, &index, &count);
    QPainterPath glyph = font.pathForGlyph(index);
    const QRectF bounds = glyph.boundingRect();
    const qreal room = size * (size <= 16 ? 0.86 : 0.72); // small icons need every pixel for the wheel
    const qreal scale = room / qMax(bounds.width(), bounds.height());
    QTransform place;
    place.translate(size / 2.0, size / 2.0);
    place.scale(scale, scale);
    place.translate(-bounds.center().x(), -bounds.center().y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(place.map(glyph));
    return image;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: make_icons TARVIS.TTF OUTPUT_FOLDER SIZE...\n");
        return 64;
    }
    const QRawFont font(arguments[1], 1000);
    if (!font.isValid() || !font.supportsCharacter(kWeighingGlyph)) {
        std::fprintf(stderr, "make_icons: %s has no weighing glyph\n", qPrintable(arguments[1]));
        return 1;
    }
    for (const QString& size : arguments.mid(3)) {
        const QString file = arguments[2] + QLatin1Char('/') + size + QStringLiteral(".png");
        if (!Icon(font, size.toInt()).save(file)) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
