#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPen>
#include <QWidget>
#include <cmath>
#include <functional>

class QPainter;

// A surface drawn whole into an off-screen image that lives from one paint to the next (resized only with the
// widget) and is copied to the screen in one operation; never erased by the platform first.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(std::function<void(QImage&)> painter, QWidget* parent = nullptr);

    const QImage& Bitmap() const { return Image; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void(QImage&)> Painter;
    QImage Image;
};

// A filled bar: the shapes over the fixation buttons.
class TShape : public QWidget {
    Q_OBJECT
public:
    explicit TShape(QWidget* parent = nullptr) : QWidget(parent) {}

    void SetBrush(const QBrush& brush) {
        Brush = brush;
        update();
    }
    void SetPen(const QPen& pen) {
        Pen = pen;
        update();
    }
    const QBrush& ShapeBrush() const { return Brush; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBrush Brush{Qt::black};
    QPen Pen{Qt::NoPen};
};

// The frame of the station's paint boxes and the room inside it.
inline constexpr int kPaintMargin = 10;
inline const QColor kFrameGrey{128, 128, 128};

// Rounding to the nearest integer, halves to the even neighbour.
inline int RoundEven(double value) { return int(std::nearbyint(value)); }

// The largest point size at which text fits the box (left, top)–(right, bottom) in painter's font; the font is left
// set to some size tried.
int FitFontSize(QPainter& painter, int left, int top, int right, int bottom, const QString& text);
