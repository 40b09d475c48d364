#pragma once

#include "DesignDocument.h"

#include <QHash>
#include <QImage>
#include <QWidget>
#include <optional>

// The page of the designer drawn to scale on a millimetre grid: objects are inserted by dragging out a rectangle
// with an insert tool, selected by a click (Shift adds or removes) or a rubber band, moved by dragging or by the
// arrow keys (Ctrl: a tenth of a millimetre), resized by their handles or by Shift and the arrow keys.
class TDesignPage : public QWidget {
    Q_OBJECT
public:
    explicit TDesignPage(TDesignDocument& document, QWidget* parent = nullptr);

    // The kind the next drag inserts; nullopt selects. InsertingBand inserts the data band instead.
    void SetInsertTool(std::optional<TObjectKind> kind, bool band = false);
    bool Inserting() const { return InsertKind.has_value() || InsertingBand; }
    void SetZoom(double zoom); // 1 = the paper's real size on the screen
    bool SnapToGrid = true;
    static constexpr double kGrid = 1; // millimetres

    // Screen pixels and page millimetres.
    QPointF ToPage(const QPointF& pixel) const;
    QPointF ToScreen(const QPointF& mm) const;
    double PixelsPerMm() const;
    // The page size on screen changed (zoom, another page): the widget takes its new size.
    void UpdateGeometry();
    QSize sizeHint() const override;

signals:
    void Changed();          // the template changed
    void SelectionChanged(); // what is selected changed
    void EditMemo(const TDesignItem& item);
    void InsertFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class TDrag { None, Move, Resize, RubberBand, Insert };
    // Handles of the one selected item: 0 top left, then clockwise; −1 for none.
    int HandleAt(const QPointF& pixel) const;
    QList<QRectF> HandleRects(const QRectF& pixelRect) const;
    QRectF ToScreen(const QRectF& mm) const;
    double Snap(double mm) const;
    void DrawObject(QPainter& painter, const TReportObject& object, const QRectF& pageRect);
    const QImage& PictureOf(const TReportObject& object);

    TDesignDocument& Document;
    double Scale = 1.5;
    std::optional<TObjectKind> InsertKind;
    bool InsertingBand = false;

    TDrag Drag = TDrag::None;
    QPointF DragStart;       // millimetres
    QPointF DragNow;         // millimetres
    int DragHandle = -1;
    bool DragChanged = false;
    QList<QRectF> DragRects; // the selection's rectangles when the drag began
    QList<TDesignItem> SelectionBefore; // for a rubber band with Shift
    QHash<QString, QImage> Pictures; // pictures of "file://" objects, loaded once
};
