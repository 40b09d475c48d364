#include "AxleStrip.h"

#include "Fonts.h"
#include "Tonnes.h"
#include "WeighingSession.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

TAxleStrip::TAxleStrip(const TWeighingSession& session, QWidget* parent)
    : TPaintBox([this](QImage& image) { Paint(image); }, parent), Session(session) {}

QColor TAxleStrip::AxleColor(int weight, int limit) const {
    qint64 begin = GradientBegin, end = GradientEnd;
    if (limit > 0) { // the site's ramp, moved so that it ends at this axle's limit
        begin = limit - (end - begin);
        end = limit;
    }
    int red = 0;
    if (weight >= end)
        red = 255;
    else if (weight > begin)
        red = RoundEven((double(weight) - double(begin)) * 255 / double(std::max(end - begin, qint64(1))));
    return QColor(red, 0, 0);
}

QString TAxleStrip::AxleLabel(int kilograms) { return TonnesText(kilograms, 1); }

int TAxleStrip::AxleLimit(int index) const {
    if (const TLoadCheck* axle = Session.Verdict.AxleCheck(index + 1))
        return axle->Limit;
    const TVYKWeighing* weighing = Session.Measurement->AxleWeighings[size_t(index)].get();
    if (!weighing)
        return 0;
    for (const TLoadCheck& check : Session.Verdict.Checks) // an axle of a bogie: its share of the bogie's limit
        if (check.What == TLoadCheck::Group && check.Position == weighing->BogieIndex + 1 && check.Axles > 0)
            return check.Limit / check.Axles;
    return 0;
}

const TLoadCheck* TAxleStrip::OverloadOfAxle(int index, bool& first) const {
    // an axle is overloaded as a single axle, or as an axle of an overloaded bogie (said under its first axle)
    first = true;
    if (const TLoadCheck* axle = Session.Verdict.AxleCheck(index + 1); axle && axle->Verdict == TVerdict::Over)
        return axle;
    const TVYKWeighing* weighing = Session.Measurement->AxleWeighings[size_t(index)].get();
    if (!weighing || Session.Measurement->BogieCount == 0)
        return nullptr;
    for (const TLoadCheck& check : Session.Verdict.Checks)
        if (check.What == TLoadCheck::Group && check.Position == weighing->BogieIndex + 1 && check.Verdict == TVerdict::Over) {
            const TVYKWeighing* before = index > 0 ? Session.Measurement->AxleWeighings[size_t(index - 1)].get() : nullptr;
            first = !before || before->BogieIndex != weighing->BogieIndex;
            return &check;
        }
    return nullptr;
}

QString TAxleStrip::ExcessText(qint64 kilograms, bool unit) {
    // rounded up to the hundred kilograms: an excess is never shown as none
    const qint64 hundreds = qint64(std::ceil(double(kilograms) / 100.0));
    return QStringLiteral("+") + TonnesText(hundreds * 100, 1) + (unit ? QStringLiteral(" т") : QString());
}

void TAxleStrip::Paint(QImage& image) const {
    const int w = image.width(), h = image.height();
    QPainter painter(&image);
    painter.setPen(QPen(kFrameGrey, 5));
    painter.setBrush(Qt::white);
    painter.drawRect(0, 0, w, h);
    int x = 5, group = 0;
    const QFont labelFont = DesignFont(QStringLiteral("Small Fonts"), 7);
    QFont excessFont = labelFont;
    excessFont.setBold(true);
    for (int i = 0; i < std::min(Session.Measurement->AxleCount, 9); ++i) {
        const TVYKWeighing* axle = Session.Measurement->AxleWeighings[size_t(i)].get();
        if (!axle)
            continue;
        if (axle->BogieIndex != group) {
            group = axle->BogieIndex;
            x += 10; // a gap before each new bogie's axles
        }
        bool first = true;
        const TLoadCheck* over = OverloadOfAxle(i, first);
        const QColor color = over ? QColor(255, 0, 0) : AxleColor(axle->Weight, AxleLimit(i));
        painter.fillRect(QRect(x, 5, 15, 32), color);
        // fuchsia is transparent: the axle colour shows through the wheels, the shaft and the hub
        QImage picture = AxlePicture;
        for (int py = 0; py < picture.height(); ++py)
            for (int px = 0; px < picture.width(); ++px)
                if ((picture.pixel(px, py) & 0xFFFFFF) == 0xFF00FF)
                    picture.setPixel(px, py, color.rgb());
        painter.drawImage(x, 5, picture);
        if (over) { // a frame of its own: pure red alone is also the colour of a heavy legal axle
            painter.setPen(QPen(QColor(128, 0, 0), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(x, 5, 15, 32).adjusted(1, 1, -1, -1));
        }
        painter.setFont(labelFont);
        painter.setPen(color);
        painter.drawText(QPoint(x + 2, 37 + painter.fontMetrics().ascent()), AxleLabel(axle->Weight));
        if (over && first) {
            // the unit only where the next axle leaves room for it
            bool nextFirst = false;
            const bool nextSaid = i + 1 < Session.Measurement->AxleCount && OverloadOfAxle(i + 1, nextFirst) && nextFirst;
            painter.setFont(excessFont);
            painter.drawText(QPoint(x + 1, 47 + painter.fontMetrics().ascent()), ExcessText(over->Excess, !nextSaid));
        }
        x += 15;
    }
    if (const TVYKWeighing* total = Session.Measurement->VehicleWeighing.get()) {
        const TLoadCheck* over = nullptr;
        for (const TLoadCheck& check : Session.Verdict.Checks)
            if (check.What == TLoadCheck::Vehicle && check.Verdict == TVerdict::Over)
                over = &check;
        // an overloaded total leaves room for its excess under it
        const int bottom = h - 2 * kPaintMargin - (over ? 12 : 0);
        const QString text = TonnesText(total->Weight, 2) + QStringLiteral(" т");
        painter.setFont(DesignFont(QStringLiteral("Arial"), 8));
        painter.setFont(DesignFont(QStringLiteral("Arial"), FitFontSize(painter, x, 0, w - 2 * kPaintMargin, bottom, text)));
        painter.setPen(over ? QColor(255, 0, 0) : QColor(Qt::black));
        const QFontMetrics metrics = painter.fontMetrics();
        const int textWidth = metrics.horizontalAdvance(text);
        const int top = RoundEven((h - (over ? 12 : 0) - metrics.height()) * 0.5);
        painter.drawText(QRect(w - textWidth - kPaintMargin, top, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignTop, text);
        if (over) {
            painter.setFont(excessFont);
            const QString excess = QStringLiteral("перегруз ") + ExcessText(over->Excess);
            painter.drawText(QPoint(w - painter.fontMetrics().horizontalAdvance(excess) - kPaintMargin,
                                    top + metrics.height() + painter.fontMetrics().ascent()),
                             excess);
        }
    }
}
