/*
 * Paints a snapshot of the weighing yard into a QImage and encodes it as JPEG. Everything is drawn
 * in a fixed 1280×720 coordinate space that Scale maps onto the requested size. Yard keeps the
 * unchanging background in YardImage for the last size asked. Draw copies that background, then
 * adds the vehicle or the load, the indicator and the overlay, whose text comes from Lines, so the
 * tested lines and the drawn lines come from one place.
 */
#include "SceneDrawing.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace {

// The picture is laid out on this canvas and scaled to the size asked for.
constexpr double kWidth = 1280;
constexpr double kHeight = 720;
// The platform, seen from the side: its top is where the wheels stand.
constexpr double kPlatformLeft = 150;
constexpr double kPlatformRight = 1130;
constexpr double kPlatformTop = 540;
// Wheels stand on kPlatformTop, so their centres sit at y 500.
constexpr double kWheelRadius = 40;

// Sizes are in pixels of the 1280×720 canvas, so text scales with the picture just as the shapes
// do.
QFont Font(int pixels, bool bold = false, bool mono = false) {
    QFont font(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The scaling is not uniform: 640x480 gives factors 0.5 and about 0.667, so the scene is stretched
// vertically, not letterboxed.
void Scale(QPainter& painter, QSize size) {
    painter.scale(size.width() / kWidth, size.height() / kHeight);
}

// Where the axles stand, front (right) first: the cab's axle, the drive axles close behind it, and after a gap the
// trailer's; squeezed together when they would run off the platform.
QList<double> AxlePositions(int axles) {
    // The front axle stands at 1020, and each further axle is placed back from the one before it.
    QList<double> x;
    const double front = kPlatformRight - 110;
    // The gap after the first axle is 300, after the third 320, and 105 otherwise; three axles
    // give 1020, 720, 615.
    for (int i = 0; i < axles; ++i)
        x.append(i == 0 ? front : x.back() - (i == 1 ? 300 : i == 3 ? 320 : 105));
    const double rearmost = kPlatformLeft + 60;
    // Five axles would end at 190, past the limit of 210, so every offset from the front is scaled
    // by 810/830: 720 becomes about 727 and 190 becomes exactly 210. A single axle is never
    // squeezed, and an empty list never reaches x.back().
    if (axles > 1 && x.back() < rearmost)
        for (double& position : x)
            position = front - (front - position) * (front - rearmost) / (front - x.back());
    return x;
}

void DrawWheel(QPainter& painter, double x) {
    // The centre sits one radius above the platform top, so the tyre touches it; three discs drawn
    // one over another give tyre, rim and hub.
    const QPointF centre(x, kPlatformTop - kWheelRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(25, 25, 28));
    painter.drawEllipse(centre, kWheelRadius, kWheelRadius);
    painter.setBrush(QColor(150, 152, 158));
    painter.drawEllipse(centre, kWheelRadius * 0.5, kWheelRadius * 0.5);
    painter.setBrush(QColor(90, 92, 96));
    painter.drawEllipse(centre, kWheelRadius * 0.18, kWheelRadius * 0.18);
}

void DrawPlate(QPainter& painter, const QRectF& area, const QString& plate) {
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(area, 4, 4);
    // Text height follows the box: the 34-unit plate from DrawVehicle gets 21-pixel text.
    painter.setFont(Font(int(area.height() * 0.62), true));
    painter.drawText(area, Qt::AlignCenter, plate);
}

} // namespace

QStringList TSceneDrawing::Lines(const std::optional<TScalesScene>& scene) {
    // A missing scene, or no axles with zero weight, gives the single empty-scales line; any
    // nonzero weight, negative included, is reported.
    if (!scene || (scene->AxlesOn == 0 && scene->Weight == 0))
        return {QStringLiteral("весы пусты")};
    const QString weight = QStringLiteral("вес: %1 кг").arg(QLocale(QLocale::Russian).toString(scene->Weight));
    // No axles on the platform and no axle count means a load put on by hand, the same case in
    // which Draw paints the blocks.
    if (scene->AxlesOn == 0 && scene->Axles == 0)
        return {QStringLiteral("груз без осей"), weight};
    // Capped as Draw caps the wheels, so 12 axles on the platform are reported and drawn as 10.
    // This line is also reached with no axles on but Axles set; the count is then 0 and the plate
    // stays hidden.
    QStringList lines{QStringLiteral("оси на весах: %1").arg(qMin(scene->AxlesOn, kMostAxlesDrawn))};
    if (scene->AxlesOn > 0 && !scene->Plate.isEmpty()) // the plate is on the vehicle, seen once it is on the scales
        lines.append(QStringLiteral("номер: %1").arg(scene->Plate));
    lines.append(weight);
    return lines;
}

const QImage& TSceneDrawing::Yard(QSize size) {
    // Only one yard image is kept, so requests that alternate between two sizes repaint it each
    // time.
    if (YardImage.size() != size) {
        // RGB32 has no alpha, and the sky and ground below cover every pixel, so the image needs
        // no clearing first.
        YardImage = QImage(size, QImage::Format_RGB32);
        QPainter painter(&YardImage);
        painter.setRenderHint(QPainter::Antialiasing);
        Scale(painter, size);
        DrawYard(painter);
    }
    return YardImage;
}

void TSceneDrawing::DrawYard(QPainter& painter) {
    // The sky ends at y 330, where the ground gradient below begins.
    QLinearGradient sky(0, 0, 0, 330);
    sky.setColorAt(0, QColor(118, 162, 214));
    sky.setColorAt(1, QColor(206, 222, 236));
    painter.fillRect(QRectF(0, 0, kWidth, 330), sky);
    // the weighing house and the gate behind the scales
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(176, 168, 152));
    painter.drawRect(QRectF(60, 170, 420, 160));
    painter.setBrush(QColor(120, 60, 50));
    painter.drawPolygon(QPolygonF{{40, 175}, {270, 110}, {500, 175}});
    painter.setBrush(QColor(70, 90, 110));
    for (int i = 0; i < 4; ++i)
        painter.drawRect(QRectF(95 + i * 95, 205, 55, 45));
    painter.setBrush(QColor(150, 150, 145));
    painter.drawRect(QRectF(560, 250, 700, 80));
    painter.setPen(QPen(QColor(120, 120, 115), 3));
    // Fence boards every 35 units, from 560 up to 1225.
    for (int x = 560; x < 1260; x += 35)
        painter.drawLine(QPointF(x, 250), QPointF(x, 330));
    QLinearGradient ground(0, 330, 0, kHeight);
    ground.setColorAt(0, QColor(128, 128, 124));
    ground.setColorAt(1, QColor(78, 78, 76));
    painter.fillRect(QRectF(0, 330, kWidth, kHeight - 330), ground);
    // the approach and exit ramps, then the platform in its pit
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 60, 60));
    painter.drawRect(QRectF(kPlatformLeft - 20, kPlatformTop - 4, kPlatformRight - kPlatformLeft + 40, 70));
    QLinearGradient steel(0, kPlatformTop, 0, kPlatformTop + 50);
    steel.setColorAt(0, QColor(178, 182, 188));
    steel.setColorAt(1, QColor(112, 116, 122));
    painter.setBrush(steel);
    painter.drawRect(QRectF(kPlatformLeft, kPlatformTop, kPlatformRight - kPlatformLeft, 50));
    painter.setPen(QPen(QColor(140, 144, 150), 2));
    for (double x = kPlatformLeft + 20; x < kPlatformRight; x += 40)
        painter.drawLine(QPointF(x, kPlatformTop + 8), QPointF(x + 12, kPlatformTop + 14));
    // hazard stripes where the platform ends
    painter.setPen(Qt::NoPen);
    // Both 40-wide stripe blocks lie inside the platform: one at its left end, one ending at its
    // right end.
    for (const double edge : {kPlatformLeft, kPlatformRight - 40}) {
        painter.setBrush(QColor(240, 196, 30));
        painter.drawRect(QRectF(edge, kPlatformTop, 40, 50));
        painter.setBrush(QColor(30, 30, 30));
        for (int i = 0; i < 3; ++i)
            painter.drawPolygon(QPolygonF{{edge + i * 16, kPlatformTop + 50},
                                          {edge + i * 16 + 8, kPlatformTop + 50},
                                          {edge + i * 16 + 24, kPlatformTop},
                                          {edge + i * 16 + 16, kPlatformTop}});
    }
    painter.setPen(QColor(230, 230, 230));
    painter.setFont(Font(22, true));
    painter.drawText(QRectF(kPlatformLeft, kPlatformTop + 60, kPlatformRight - kPlatformLeft, 40), Qt::AlignCenter,
                     QStringLiteral("ВЕСЫ АВТОМОБИЛЬНЫЕ"));
    // the indicator's board on its post
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 70, 72));
    // The post runs from y 210 down to the platform top; DrawIndicator's board spans x 1060 to
    // 1260 and y 150 to 220, so the post stands under it.
    painter.drawRect(QRectF(1175, 210, 14, 330));
}

void TSceneDrawing::DrawVehicle(QPainter& painter, int axles, const QString& plate) {
    const QList<double> x = AxlePositions(axles);
    // The cab reaches 95 past the front axle and the chassis 75 behind the rearmost, so the
    // vehicle's length follows the squeezed axle positions.
    const double front = x.front() + 95;
    const double rear = x.back() - 75;
    const double chassis = kPlatformTop - kWheelRadius - 18;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 44));
    painter.drawRect(QRectF(rear, chassis, front - rear, 16));
    if (axles > 1) { // the body behind the cab; a lone axle is a tractor unit on its own
        QLinearGradient side(0, 250, 0, chassis);
        side.setColorAt(0, QColor(36, 92, 160));
        side.setColorAt(1, QColor(22, 62, 116));
        painter.setBrush(side);
        // The body ends 95 before the front axle and the cab begins 85 before it, leaving a
        // 10-unit gap between them.
        painter.drawRoundedRect(QRectF(rear, 250, x.front() - 95 - rear, chassis - 250), 6, 6);
        painter.setPen(QPen(QColor(60, 118, 190), 3));
        // Ribs every 60 units, stopping 110 before the front axle.
        for (double rib = rear + 60; rib < x.front() - 110; rib += 60)
            painter.drawLine(QPointF(rib, 262), QPointF(rib, chassis - 12));
        painter.setPen(Qt::NoPen);
    }
    // Cab outline: straight back wall, rounded upper back corner, flat roof to 50 past the axle,
    // then the windscreen slanting down to the front at y 340.
    QPainterPath cab;
    cab.moveTo(x.front() - 85, chassis);
    cab.lineTo(x.front() - 85, 300);
    cab.quadTo(x.front() - 85, 280, x.front() - 60, 280);
    cab.lineTo(x.front() + 50, 280);
    cab.lineTo(front, 340);
    cab.lineTo(front, chassis);
    cab.closeSubpath();
    QLinearGradient paint(0, 280, 0, chassis);
    paint.setColorAt(0, QColor(214, 58, 46));
    paint.setColorAt(1, QColor(150, 32, 26));
    painter.setBrush(paint);
    painter.drawPath(cab);
    painter.setBrush(QColor(150, 196, 226));
    painter.drawPolygon(
        QPolygonF{{x.front() - 40, 295}, {x.front() + 45, 295}, {front - 12, 345}, {x.front() - 40, 345}});
    painter.setPen(QPen(QColor(110, 24, 20), 2));
    painter.drawLine(QPointF(x.front() - 45, 360), QPointF(x.front() - 45, chassis - 5));
    painter.setPen(Qt::NoPen);
    // Wheels are drawn after chassis, body and cab so they lie on top; the plate comes last, over
    // everything.
    for (const double axle : x)
        DrawWheel(painter, axle);
    if (!plate.isEmpty())
        DrawPlate(painter, QRectF(x.front() - 30, chassis - 52, 150, 34), plate);
}

void TSceneDrawing::DrawLoad(QPainter& painter) {
    // concrete blocks: a test weight put on the platform by hand
    painter.setPen(QPen(QColor(110, 108, 100), 2));
    painter.setBrush(QColor(196, 192, 180));
    // Three blocks at the bottom and two above it, the upper row shifted by 55: bottom blocks
    // start at x 475, 585 and 695, upper ones at 530 and 640.
    const double middle = (kPlatformLeft + kPlatformRight) / 2;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 3 - row; ++i)
            painter.drawRect(QRectF(middle - 165 + row * 55 + i * 110, kPlatformTop - 70 - row * 70, 106, 68));
}

void TSceneDrawing::DrawIndicator(QPainter& painter, const std::optional<TScalesScene>& scene) {
    const QRectF board(1060, 150, 200, 70);
    painter.setPen(QPen(QColor(50, 50, 50), 4));
    painter.setBrush(QColor(12, 12, 12));
    painter.drawRect(board);
    painter.setPen(QColor(255, 70, 40));
    painter.setFont(Font(38, true, true));
    // A missing scene shows zero; kilograms are divided by 1000 and shown with two decimals, so
    // 12340 kg reads 12.34 in Russian number format.
    const int weight = scene ? scene->Weight : 0;
    painter.drawText(board.adjusted(8, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter,
                     QLocale(QLocale::Russian).toString(weight / 1000.0, 'f', 2)); // tonnes, as the station shows
}

void TSceneDrawing::DrawOverlay(QPainter& painter, const QString& cameraName, const QDateTime& time,
                                const QStringList& lines) {
    const auto box = [&](const QRectF& area, const QStringList& texts, const QFont& font) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 150));
        painter.drawRect(area);
        painter.setPen(Qt::white);
        painter.setFont(font);
        painter.drawText(area.adjusted(12, 6, -12, -6), Qt::AlignLeft | Qt::AlignVCenter,
                         texts.join(QLatin1Char('\n')));
    };
    // Top-left box: time to the millisecond above the camera name, in monospace.
    box(QRectF(0, 0, 470, 84), {time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")), cameraName},
        Font(26, true, true));
    // The bottom box grows upward by 30 per line from a base of 34: three lines give a box from y
    // 596 to 720.
    box(QRectF(0, kHeight - 34 - 30 * lines.size(), 420, 34 + 30 * lines.size()), lines, Font(24));
}

QImage TSceneDrawing::Draw(const std::optional<TScalesScene>& scene, QSize size, const QString& cameraName,
                           const QDateTime& time) {
    // Draws on a copy so the cached yard stays clean for the next snapshot; Yard first repaints
    // the cache if the size changed.
    QImage image = Yard(size).copy();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Scaling is set once here, so everything drawn below uses canvas coordinates.
    Scale(painter, size);
    // A vehicle is drawn whenever axles are on the platform, even at zero weight; the load only
    // with weight and no axle count; otherwise the platform stays empty.
    if (scene && scene->AxlesOn > 0)
        DrawVehicle(painter, qMin(scene->AxlesOn, kMostAxlesDrawn), scene->Plate);
    else if (scene && scene->Weight != 0 && scene->Axles == 0)
        DrawLoad(painter);
    // Indicator and overlay come last, so they lie over the vehicle.
    DrawIndicator(painter, scene);
    DrawOverlay(painter, cameraName, time, Lines(scene));
    return image;
}

QByteArray TSceneDrawing::Jpeg(const QImage& image) {
    QByteArray data;
    // The buffer writes straight into data, so after the write data holds the encoded picture.
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    writer.write(image);
    return data;
}
