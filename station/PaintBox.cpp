/*
 * TPaintBox keeps an off-screen RGB32 image the size of the widget. At each paint its painter
 * callback redraws the whole image, which is then copied to the screen. TShape paints a rectangle
 * with its brush and pen. FitFontSize searches for the largest point size at which a text fits a
 * box.
 */
#include "PaintBox.h"

#include <QPainter>
#include <algorithm>

TPaintBox::TPaintBox(std::function<void(QImage&)> painter, QWidget* parent)
    : QWidget(parent), Painter(std::move(painter)) {
    // The image covers every pixel, so Qt is told not to erase the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPaintBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Growing a zero size to 1×1 keeps the image from being null.
    Image = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    update();
}

void TPaintBox::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0)
        return;
    // The painter is always handed an image exactly the size of the widget.
    if (Image.size() != size())
        Image = QImage(size(), QImage::Format_RGB32);
    Painter(Image);
    QPainter(this).drawImage(0, 0, Image);
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setBrush(Brush);
    painter.setPen(Pen);
    // A pen widens the rectangle by a pixel to the right and bottom; shrinking by one keeps that
    // edge inside the widget.
    const int inset = Pen.style() == Qt::NoPen ? 0 : 1;
    painter.drawRect(rect().adjusted(0, 0, -inset, -inset));
}

int FitFontSize(QPainter& painter, int left, int top, int right, int bottom, const QString& text) {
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
    // The size doubles while the text fits, then the gap is halved. Example: text fitting at 12
    // but not 13 gives 1, 2, 4, 8 fit, 16 fails; then 12 fits, 14 and 13 fail, so 12.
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
    // When not even size 1 fits, low stays 0 and 1 is returned.
    return std::max(low, 1);
}
