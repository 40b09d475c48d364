#pragma once

#include "PaintBox.h"

#include <QColor>
#include <QImage>

struct TLoadCheck;
class TWeighingSession;

// The strip under the station's buttons: each fixed axle in a colour that grows red as it nears its limit, its
// weight under it, the excess of an overloaded axle or bogie, and the vehicle's total at the right.
class TAxleStrip : public TPaintBox {
    Q_OBJECT
public:
    TAxleStrip(const TWeighingSession& session, QWidget* parent = nullptr);

    void Paint(QImage& image) const;
    // Black to red as the axle grows heavy; with a limit for the axle the same ramp ends at that limit, so a legal
    // axle is never drawn as red as one at its limit.
    QColor AxleColor(int weight, int limit = 0) const;
    // kg the limits file permits axle index (0-based); 0 when it says nothing
    int AxleLimit(int index) const;
    // The overloaded check an axle of the strip belongs to, null when none; first: the excess is said under it.
    const TLoadCheck* OverloadOfAxle(int index, bool& first) const;
    static QString AxleLabel(int kilograms); // "5,5": tonnes to one decimal, as narrow as a strip cell allows
    static QString ExcessText(qint64 kilograms, bool unit = true); // "+1,2 т", rounded up

    // The site's colour ramp in kg ([config] AxleGradientClrBegin/End).
    int GradientBegin = 6000, GradientEnd = 10000;
    QImage AxlePicture;

private:
    const TWeighingSession& Session;
};
