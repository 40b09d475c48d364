#pragma once

#include "PreparedReport.h"

#include <QAbstractScrollArea>

// The prepared sheets on screen: one below the other on a grey desk, or two side by side, at a zoom.
class TReportPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class TFit { None, PageWidth, WholePage, TwoPages };

    explicit TReportPreview(QWidget* parent = nullptr);

    void SetReport(TPreparedReport* report); // not owned; null shows an empty desk
    TPreparedReport* Report() const { return Prepared; }

    // A zoom in percent (clamped to 10…1000); the sheets stop following the window's size.
    void SetZoom(double percent);
    // The sheets follow the window: as wide as it, whole in it, or two whole sheets side by side.
    void SetFit(TFit fit);
    double Zoom() const { return Percent; }
    TFit Fit() const { return FitMode; }

    // The sheet at the middle of the view, from 0.
    int CurrentPage() const;
    void ShowPage(int page);
    void Refresh();

signals:
    void ZoomChanged(double percent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double PixelsPerMm() const;
    // Sheet rectangles at the current zoom, in desk coordinates.
    QList<QRectF> Layout() const;
    QSizeF DeskSize(const QList<QRectF>& sheets) const;
    void Relayout();

    TPreparedReport* Prepared = nullptr;
    double Percent = 100;
    TFit FitMode = TFit::None;
};
