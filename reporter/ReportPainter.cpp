/*
 * Draws prepared objects with a QPainter in kUnitsPerMm units per millimetre. DrawPreparedPage
 * sets the render hints, clips to the target and maps the paper onto it, then draws the objects in
 * list order, so later ones lie on top. RenderPageImage makes a white image of the sheet at a
 * given dpi and draws into all of it. For each object, DrawPreparedObject fills the background,
 * draws by kind and then the frame, except for shapes, whose outline is the frame.
 */
#include "ReportPainter.h"

#include "MemoText.h"

#include "Exception.h"

#include <QPainter>
#include <QTextLayout>

namespace {


QPen PenOf(const TReportObject& object) {
    // An invalid colour falls back to black, and a negative frame width is clamped to 0, which Qt
    // draws as a one-pixel cosmetic pen.
    QPen pen(object.Color.isValid() ? object.Color : QColor(Qt::black));
    pen.setWidthF(std::max(0.0, object.FrameWidth) * kUnitsPerMm);
    // Square caps reach half the width past each end, so the corners where frame sides meet are
    // closed.
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void DrawFrame(QPainter& painter, const TReportObject& object, const QRectF& rect) {
    if (!object.Frame.Any() || object.FrameWidth <= 0)
        return;
    painter.setPen(PenOf(object));
    if (object.Frame.Left) painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (object.Frame.Top) painter.drawLine(rect.topLeft(), rect.topRight());
    if (object.Frame.Right) painter.drawLine(rect.topRight(), rect.bottomRight());
    if (object.Frame.Bottom) painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

} // namespace

void DrawPreparedObject(QPainter& painter, const TPreparedObject& placed) {
    const TReportObject& object = placed.Object;
    const QRectF rect = Units(object.Rect);
    // Lines have no fill, and shapes fill through their brush below.
    if (object.Kind != TObjectKind::Line && object.Kind != TObjectKind::Shape && object.Fill.isValid())
        painter.fillRect(rect, object.Fill);
    switch (object.Kind) {
    case TObjectKind::Memo: {
        painter.setFont(MemoFont(object, placed.Text));
        painter.setPen(object.Color.isValid() ? object.Color : QColor(Qt::black));
        // The clip is saved and restored so that only this text is cut to its rectangle and later
        // objects are not.
        painter.save();
        painter.setClipRect(rect);
        painter.drawText(TextBox(rect), TextFlags(object), placed.Text);
        painter.restore();
        break;
    }
    case TObjectKind::Picture:
        if (!placed.Picture.isNull()) {
            QRectF target = rect;
            if (object.KeepAspect) {
                // The picture is fitted inside the rect and centred: 400×200 into 1000×1000
                // becomes 1000×500, with 250 free above and below. Without KeepAspect it is
                // stretched over the whole rect.
                const QSizeF fitted = QSizeF(placed.Picture.size()).scaled(rect.size(), Qt::KeepAspectRatio);
                target = QRectF(rect.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
            }
            painter.drawImage(target, placed.Picture);
        }
        break;
    case TObjectKind::Line:
        painter.setPen(PenOf(object));
        // A line's rectangle runs corner to corner, so a zero width gives a vertical rule and a
        // zero height a horizontal one.
        painter.drawLine(rect.topLeft(), rect.bottomRight());
        break;
    case TObjectKind::Shape: {
        painter.setPen(object.FrameWidth > 0 ? PenOf(object) : QPen(Qt::NoPen));
        painter.setBrush(object.Fill.isValid() ? QBrush(object.Fill) : QBrush(Qt::NoBrush));
        switch (object.Shape) {
        case TShapeKind::Rectangle: painter.drawRect(rect); break;
        case TShapeKind::RoundRectangle: {
            // The radius is a fifth of the shorter side: a 2000×1000 rectangle gets 200.
            const double radius = std::min(rect.width(), rect.height()) / 5;
            painter.drawRoundedRect(rect, radius, radius);
            break;
        }
        case TShapeKind::Ellipse: painter.drawEllipse(rect); break;
        }
        // The brush is reset because the checkbox's drawRect would otherwise fill with the last
        // shape's colour.
        painter.setBrush(Qt::NoBrush);
        return; // a shape's outline is its frame
    }
    case TObjectKind::CheckBox: {
        const double side = std::min(rect.width(), rect.height());
        const QRectF box(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        QPen pen = PenOf(object);
        // A minimum of 0.2 mm keeps the box visible even when the frame width is zero.
        pen.setWidthF(std::max(pen.widthF(), 0.2 * kUnitsPerMm));
        painter.setPen(pen);
        painter.drawRect(box);
        if (placed.Checked) {
            // The tick is an eighth of the side thick, and its points are fractions of the side:
            // for a side of 800 it runs from (160,440) to (336,624) to (656,176), relative to the
            // box corner.
            pen.setWidthF(side / 8);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            painter.drawLine(box.topLeft() + QPointF(side * 0.2, side * 0.55), box.topLeft() + QPointF(side * 0.42, side * 0.78));
            painter.drawLine(box.topLeft() + QPointF(side * 0.42, side * 0.78), box.topLeft() + QPointF(side * 0.82, side * 0.22));
        }
        break;
    }
    }
    // The frame is drawn after the content, so the content cannot cover it.
    DrawFrame(painter, object, rect);
}

void DrawPreparedPage(QPainter& painter, const TPreparedPage& page, const QRectF& target) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // IntersectClip keeps any clip the caller already set.
    painter.setClipRect(target, Qt::IntersectClip);
    painter.translate(target.topLeft());
    // With hundredths of a millimetre, a 210 mm wide sheet drawn into 2480 pixels scales by 2480 /
    // 21000 ≈ 0.118.
    painter.scale(target.width() / (page.Paper.width() * kUnitsPerMm), target.height() / (page.Paper.height() * kUnitsPerMm));
    for (const TPreparedObject& placed : page.Objects)
        DrawPreparedObject(painter, placed);
    painter.restore();
}

QImage RenderPageImage(const TPreparedPage& page, double dpi) {
    // Rounded to the nearest pixel: A4 at 300 dpi gives 210 / 25.4 × 300 ≈ 2480.3, so 2480 pixels
    // wide, and 297 mm gives 3507.9, so 3508 pixels high.
    const QSize size(int(page.Paper.width() / 25.4 * dpi + 0.5), int(page.Paper.height() / 25.4 * dpi + 0.5));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The dpi is kept in the image in dots per metre: 300 / 0.0254 ≈ 11811.
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    QPainter painter(&image);
    DrawPreparedPage(painter, page, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}
