// The weight indicator: what it shows, worked out apart from drawing it, so that a poll that changes nothing draws
// nothing.
#include "IndicatorView.h"

#include "Fonts.h"
#include "ScalesLink.h"
#include "Tonnes.h"
#include "WeighingSession.h"

#include <QPainter>
#include <algorithm>

TIndicatorView::TIndicatorView(const TScalesLink& scales, const TWeighingSession& session, QWidget* parent)
    : TPaintBox(
          [this](QImage& image) {
              ShownLook = Look();
              Paint(image);
          },
          parent),
      Scales(scales), Session(session) {}

void TIndicatorView::ShowWeight() {
    // a poll that brought the same weight and state draws nothing: the indicator costs only when it changes
    if (Look() != ShownLook)
        update();
}

QString TIndicatorView::IndicatorText(int weight, bool scales) {
    return TonnesText(scales && weight > 0 ? weight : 0, 2) + QStringLiteral(" т");
}

TIndicatorLook TIndicatorView::Look() const {
    const bool scales = Scales.LinkState & LINK_SCALES;
    TIndicatorLook look;
    look.Figure = IndicatorText(Scales.ShownWeight(), scales);
    look.Text = kFrameGrey.rgb();
    look.Background = QColor(192, 192, 192).rgb();
    if (scales && Scales.ServerNotAnswering) {
        look.Figure = QStringLiteral("нет ответа"); // the last weight is no longer what the scales carry
    } else if (scales && Scales.CurrentWeight > 0) {
        look.Text = Scales.WeightAlert ? qRgb(255, 0, 0) : qRgb(0, 0, 0);
        look.Background = qRgb(255, 255, 0);
    } else if (scales) {
        look.Text = qRgb(0, 128, 0);
        look.Background = qRgb(0, 255, 0);
    }
    // only a polled weight settles or swings
    if (scales && !Scales.ServerNotAnswering && Scales.PollTimer.isActive())
        look.Mark = Scales.Stability.Stable() ? 1 : 2;
    look.Overload = Session.MeasuringMode >= 0 && Session.Verdict.Verdict == TVerdict::Over;
    look.Reason = Scales.RefusalText();
    return look;
}

QString TIndicatorView::StabilityMarkText(int mark) {
    return mark == 1 ? QStringLiteral("● стабильно") : mark == 2 ? QStringLiteral("≈ в движении") : QString();
}

void TIndicatorView::Paint(QImage& image) const {
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0)
        return;
    const TIndicatorLook look = Look();
    QPainter painter(&image);
    painter.setPen(QPen(kFrameGrey, kPaintMargin / 2));
    painter.setBrush(QColor(look.Background));
    painter.drawRect(0, 0, w, h);
    // the state of the weight at the top left; the figure keeps its colour, a swinging weight is only marked
    int markWidth = 0;
    if (look.Mark != 0) {
        QFont markFont = DesignFont(QStringLiteral("Arial"), 8);
        markFont.setPixelSize(std::clamp(h / 6, 9, 24));
        markFont.setBold(true);
        painter.setFont(markFont);
        painter.setPen(look.Mark == 1 ? QColor(0, 100, 0) : QColor(160, 0, 0));
        const QString mark = StabilityMarkText(look.Mark);
        painter.drawText(QPoint(kPaintMargin, kPaintMargin / 2 + painter.fontMetrics().ascent() + 2), mark);
        markWidth = painter.fontMetrics().horizontalAdvance(mark) + kPaintMargin;
    }
    if (look.Overload) {
        // the banner at the bottom left: a load beyond the permitted, shown, not enforced
        QFont banner = DesignFont(QStringLiteral("Arial"), 8);
        banner.setPixelSize(std::clamp(h / 5, 10, 28));
        banner.setBold(true);
        painter.setFont(banner);
        const QString text = QStringLiteral("ПЕРЕГРУЗ");
        const QFontMetrics metrics = painter.fontMetrics();
        const QRect box(kPaintMargin, h - kPaintMargin / 2 - metrics.height() - 4, metrics.horizontalAdvance(text) + 8, metrics.height() + 2);
        painter.fillRect(box, QColor(220, 0, 0));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, text);
        markWidth = std::max(markWidth, box.width() + kPaintMargin);
    }
    // why Space is refused, on a line of its own at the bottom right, the figure above it: the operator looks
    // here for the weight and finds the reason beside it
    int reasonHeight = 0;
    if (!look.Reason.isEmpty()) {
        QFont reasonFont = DesignFont(QStringLiteral("Arial"), 8);
        reasonFont.setPixelSize(std::clamp(h / 8, 9, 18));
        painter.setFont(reasonFont);
        painter.setPen(QColor(160, 0, 0));
        const QFontMetrics metrics = painter.fontMetrics();
        reasonHeight = metrics.height() + 2;
        const int left = kPaintMargin + (look.Overload ? markWidth : 0), right = w - kPaintMargin;
        const QRect line(left, h - kPaintMargin / 2 - reasonHeight, std::max(right - left, 0), reasonHeight);
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                         metrics.elidedText(look.Reason, Qt::ElideRight, line.width()));
    }
    painter.setFont(DesignFont(QStringLiteral("Arial"), 8));
    // the figure never runs over the mark or the banner: it is fitted to the room beside them
    const int room = w - 2 * kPaintMargin - (markWidth > 0 && markWidth < w / 2 ? markWidth : 0);
    const int figureHeight = h - reasonHeight;
    painter.setFont(
        DesignFont(QStringLiteral("Arial"), FitFontSize(painter, 0, 0, room, figureHeight - 2 * kPaintMargin, look.Figure)));
    painter.setPen(QColor(look.Text));
    const QFontMetrics metrics = painter.fontMetrics();
    const int textWidth = metrics.horizontalAdvance(look.Figure);
    painter.drawText(QRect(w - textWidth - kPaintMargin, (figureHeight - metrics.height()) / 2, textWidth, metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop, look.Figure);
}
