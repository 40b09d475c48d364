#pragma once

#include <QWidget>

// The parts of a registration number as a Russian plate shows them.
struct TPlateLayout {
    QString Series1, Number, Series2, Region;
    bool Matched = false;
    bool NoRegion = false;
};

// Recognises the layout of a number typed as free text ("а123вс77", "АВ123477", "А1234В"); a number of no known
// layout is kept whole in Number, without region box.
TPlateLayout ParsePlate(const QString& number);

// Draws a registration number as a Russian number plate scaled to the widget: the series smaller than the digits,
// and, when the layout has one, a region box with the region, "RUS" and the flag.
class TPlateBox : public QWidget {
    Q_OBJECT
public:
    explicit TPlateBox(QWidget* parent = nullptr);

    QString Plate() const { return Number; }
    void SetPlate(const QString& number);

    // Draws the plate for number into a painter over a width × height area.
    static void DrawPlate(QPainter& painter, const QString& number, int width, int height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString Number;
};
