/*
 * Draws a QImage scaled by Factor in a widget sized to the scaled image. SetImage and SetScale
 * both resize the widget to sizeHint and ask for a repaint, and paintEvent draws only inside the
 * exposed rectangle.
 */
#include "ZoomedImage.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

TZoomedImage::TZoomedImage(QWidget* parent) : QWidget(parent) {}

void TZoomedImage::SetImage(const QImage& image) {
    Picture = image;
    resize(sizeHint());
    update();
}

void TZoomedImage::SetScale(double scale) {
    Factor = scale;
    resize(sizeHint());
    update();
}

QSize TZoomedImage::sizeHint() const {
    if (Picture.isNull())
        return {0, 0};
    // Each side is rounded and kept at no less than one pixel: a 1000×600 photo at 0.0004 rounds
    // to 0×0 and is kept as 1×1.
    return {std::max(1, int(std::lround(Picture.width() * Factor))), std::max(1, int(std::lround(Picture.height() * Factor)))};
}

void TZoomedImage::paintEvent(QPaintEvent* event) {
    if (Picture.isNull())
        return;
    QPainter painter(this);
    painter.setClipRect(event->rect());
    // smooth when made smaller; enlarged, the camera's own pixels are what a person wants to see
    painter.setRenderHint(QPainter::SmoothPixmapTransform, Factor < 1.0);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(sizeHint())), Picture);
}
