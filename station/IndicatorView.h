#pragma once

#include "PaintBox.h"

#include <QRgb>
#include <QString>

class TScalesLink;
class TWeighingSession;

// What the indicator shows; it is repainted only when this changes.
struct TIndicatorLook {
    QString Figure;
    QRgb Text = 0, Background = 0;
    int Mark = 0;          // 0 none, 1 stable, 2 moving
    bool Overload = false; // the measurement in progress exceeds a permitted load
    QString Reason;        // why the weight cannot be fixed now, under the figure
    bool operator==(const TIndicatorLook&) const = default;
};

// The weight indicator: the figure in tonnes, whether it settled, an overload banner and why a fixation is refused.
class TIndicatorView : public TPaintBox {
    Q_OBJECT
public:
    TIndicatorView(const TScalesLink& scales, const TWeighingSession& session, QWidget* parent = nullptr);

    TIndicatorLook Look() const;
    void Paint(QImage& image) const;
    // A new weight or link state: repaints when what the indicator shows changed.
    void ShowWeight();

    static QString IndicatorText(int weight, bool scales);
    static QString StabilityMarkText(int mark);

private:
    const TScalesLink& Scales;
    const TWeighingSession& Session;
    TIndicatorLook ShownLook; // what the indicator showed at its latest paint
};
