/*
 * Shows prepared sheets in a scroll area: Layout places each sheet's rectangle on a virtual desk
 * in pixels at the current zoom, and paintEvent draws the sheets that meet the view, shifted by
 * the scroll bar values. Relayout recomputes a fitted zoom and the scroll ranges, and runs
 * whenever the report, zoom, fit mode or widget size changes. Percent and FitMode are the shared
 * state: SetZoom leaves fitting, while SetFit lets Relayout derive Percent from the viewport size.
 */
#include "ReportPreview.h"

#include "ReportPainter.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
constexpr double kGap = 12; // pixels between sheets and around them
constexpr double kMinZoom = 10, kMaxZoom = 1000;
} // namespace

// The background is not auto-filled because paintEvent itself covers the whole viewport with the
// desk colour first.
TReportPreview::TReportPreview(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("frPreview"));
    setFrameShadow(QFrame::Sunken);
    setFrameShape(QFrame::Panel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
}

void TReportPreview::SetReport(TPreparedReport* report) {
    Prepared = report;
    Relayout();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

// Logical dots per inch over 25.4 mm per inch, scaled by the zoom: at 96 dpi and 100 % this is
// about 3.78, so a 210 mm wide sheet is about 794 pixels.
double TReportPreview::PixelsPerMm() const { return logicalDpiX() / 25.4 * Percent / 100; }

// An explicit zoom ends fitting; otherwise the next Relayout would replace Percent with a fitted
// value.
void TReportPreview::SetZoom(double percent) {
    FitMode = TFit::None;
    Percent = std::clamp(percent, kMinZoom, kMaxZoom);
    Relayout();
    emit ZoomChanged(Percent);
}

void TReportPreview::SetFit(TFit fit) {
    FitMode = fit;
    Relayout();
    emit ZoomChanged(Percent);
}

// Sheets go in rows of one, or two in two-page mode, with kGap around and between them; each row
// is as high as its highest sheet. Centering comes afterwards because the desk width is known only
// once every row is placed.
QList<QRectF> TReportPreview::Layout() const {
    QList<QRectF> sheets;
    if (!Prepared)
        return sheets;
    const double scale = PixelsPerMm();
    const int perRow = FitMode == TFit::TwoPages ? 2 : 1;
    double y = kGap;
    for (qsizetype i = 0; i < Prepared->Pages.size(); i += perRow) {
        double x = kGap, rowHeight = 0;
        for (qsizetype j = i; j < std::min(i + perRow, Prepared->Pages.size()); ++j) {
            const QSizeF size = Prepared->Pages[j].Paper * scale;
            sheets.append(QRectF(QPointF(x, y), size));
            x += size.width() + kGap;
            rowHeight = std::max(rowHeight, size.height());
        }
        y += rowHeight + kGap;
    }
    // rows narrower than the desk stand in its middle
    const double deskWidth = std::max(DeskSize(sheets).width(), double(viewport()->width()));
    // A row's width runs from the desk's left edge to kGap past its last sheet. Example: a 1000 px
    // desk and a row ending at 812 px shift that row right by 94 px; the widest row sets deskWidth
    // itself and stays.
    for (qsizetype i = 0; i < sheets.size(); i += perRow) {
        const qsizetype last = std::min(i + perRow, sheets.size()) - 1;
        const double rowWidth = sheets[last].right() + kGap;
        for (qsizetype j = i; j <= last; ++j)
            sheets[j].translate((deskWidth - rowWidth) / 2, 0);
    }
    return sheets;
}

QSizeF TReportPreview::DeskSize(const QList<QRectF>& sheets) const {
    QSizeF size(0, 0);
    for (const QRectF& sheet : sheets)
        size = size.expandedTo(QSizeF(sheet.right() + kGap, sheet.bottom() + kGap));
    return size;
}

void TReportPreview::Relayout() {
    if (FitMode != TFit::None && Prepared && !Prepared->Pages.isEmpty()) {
        // the zoom that makes the widest (and, for whole pages, the highest) sheet fit the view
        QSizeF largest(0, 0);
        for (const TPreparedPage& page : Prepared->Pages)
            largest = largest.expandedTo(page.Paper);
        const double perMmAt100 = logicalDpiX() / 25.4;
        const double columns = FitMode == TFit::TwoPages ? 2 : 1;
        // Example at 96 dpi, an 800 px wide view and A4 paper: (800 − 24) / (210 × 3.78) ≈ 0.98,
        // i.e. 98 %; for two pages (800 − 36) / (420 × 3.78) ≈ 0.48.
        const double byWidth = (viewport()->width() - kGap * (columns + 1)) / (largest.width() * columns * perMmAt100);
        const double byHeight = (viewport()->height() - 2 * kGap) / (largest.height() * perMmAt100);
        const double factor = FitMode == TFit::PageWidth ? byWidth : std::min(byWidth, byHeight);
        Percent = std::clamp(factor * 100, kMinZoom, kMaxZoom);
    }
    // The scroll ranges are the part of the desk that does not fit the view; a desk smaller than
    // the view gives range 0.
    const QSizeF desk = DeskSize(Layout());
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setRange(0, std::max(0, int(desk.width()) - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, int(desk.height()) - viewport()->height()));
    viewport()->update();
}

void TReportPreview::Refresh() { viewport()->update(); }

// A sheet is current while the view's middle lies above the end of the gap below it; past every
// sheet the last index is returned, and 0 with no sheets.
int TReportPreview::CurrentPage() const {
    const QList<QRectF> sheets = Layout();
    const double middle = verticalScrollBar()->value() + viewport()->height() / 2.0;
    for (qsizetype i = 0; i < sheets.size(); ++i)
        if (middle <= sheets[i].bottom() + kGap)
            return int(i);
    return sheets.isEmpty() ? 0 : int(sheets.size() - 1);
}

void TReportPreview::ShowPage(int page) {
    const QList<QRectF> sheets = Layout();
    if (page >= 0 && page < sheets.size())
        verticalScrollBar()->setValue(int(sheets[page].top() - kGap));
}

// Sheets that miss the viewport are skipped; each visible one gets a translucent shadow 3 px down
// and right, then a white face, then its content.
void TReportPreview::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Mid));
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QList<QRectF> sheets = Layout();
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const QRectF sheet = sheets[i].translated(offset);
        if (!sheet.intersects(QRectF(viewport()->rect())))
            continue;
        painter.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 80));
        painter.fillRect(sheet, Qt::white);
        DrawPreparedPage(painter, Prepared->Pages[i], sheet);
    }
}

void TReportPreview::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
    if (FitMode != TFit::None)
        emit ZoomChanged(Percent);
}

void TReportPreview::keyPressEvent(QKeyEvent* event) {
    QScrollBar* vertical = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_PageDown: vertical->triggerAction(QAbstractSlider::SliderPageStepAdd); return;
    case Qt::Key_PageUp: vertical->triggerAction(QAbstractSlider::SliderPageStepSub); return;
    case Qt::Key_Home: vertical->setValue(0); return;
    case Qt::Key_End: vertical->setValue(vertical->maximum()); return;
    case Qt::Key_Plus: SetZoom(Percent * 1.25); return;
    case Qt::Key_Minus: SetZoom(Percent / 1.25); return;
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

void TReportPreview::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        SetZoom(event->angleDelta().y() > 0 ? Percent * 1.1 : Percent / 1.1);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// No pixels are moved: paintEvent reads the scroll values as its offset, so a repaint is enough.
void TReportPreview::scrollContentsBy(int, int) { viewport()->update(); }
