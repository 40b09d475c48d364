#include "CameraPictogram.h"

#include <QPainter>
#include <QPixmap>

namespace {

// Drawn on a 16×12 grid and scaled, so that a screen of twice the density gets a sharp one too.
QPixmap DrawCamera(int scale) {
    QPixmap pixmap(16 * scale, 12 * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    const QColor body(0x3C, 0x3C, 0x3C);
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawRect(QRectF(4, 1, 4, 2));                 // the viewfinder on top
    painter.drawRoundedRect(QRectF(0.5, 2.5, 15, 9), 1.5, 1.5);
    painter.setBrush(QColor(0x9C, 0xC8, 0xF0));           // the lens, light on the dark body
    painter.drawEllipse(QPointF(8, 7), 3.2, 3.2);
    painter.setBrush(body);
    painter.drawEllipse(QPointF(8, 7), 1.4, 1.4);
    painter.setBrush(QColor(0xF0, 0xC0, 0x40));           // the flash
    painter.drawRect(QRectF(12, 4, 2, 1.2));
    return pixmap;
}

} // namespace

const QIcon& CameraPictogram() {
    static const QIcon icon = [] {
        QIcon made;
        made.addPixmap(DrawCamera(1));
        made.addPixmap(DrawCamera(2));
        return made;
    }();
    return icon;
}
