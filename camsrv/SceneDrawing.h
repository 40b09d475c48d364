#pragma once

#include "ScalesScene.h"

#include <QDateTime>
#include <QImage>
#include <QStringList>
#include <optional>

class QPainter;

// The picture the camera takes: the yard, the weighing platform, what stands on it now (a vehicle with as many
// axles as are on the platform, its number plate; a load put on by hand), and the camera's overlay of time and
// name. Drawn at 1280×720 and scaled to the size asked for.
class TSceneDrawing {
public:
    // What the picture says about the scales, a line each; tests read these instead of pixels.
    static QStringList Lines(const std::optional<TScalesScene>& scene);

    QImage Draw(const std::optional<TScalesScene>& scene, QSize size, const QString& cameraName, const QDateTime& time);
    static QByteArray Jpeg(const QImage& image);

    static constexpr int kJpegQuality = 85;
    static constexpr int kMostAxlesDrawn = 10; // a road train has no more; the rest would not fit

private:
    // The yard and the empty platform, drawn once for each size asked: only what changes is drawn per snapshot.
    const QImage& Yard(QSize size);
    static void DrawYard(QPainter& painter);
    static void DrawVehicle(QPainter& painter, int axles, const QString& plate);
    static void DrawLoad(QPainter& painter);
    static void DrawIndicator(QPainter& painter, const std::optional<TScalesScene>& scene);
    static void DrawOverlay(QPainter& painter, const QString& cameraName, const QDateTime& time,
                            const QStringList& lines);

    QImage YardImage;
};
