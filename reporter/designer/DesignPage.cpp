/*
 * Draws the current page of a TDesignDocument at a chosen zoom (desk, paper, grid dots, margins,
 * data band, objects, selection and handles) and turns mouse and keyboard input into changes of
 * that document. ToPage and ToScreen convert between widget pixels and page millimetres through
 * kBorder and PixelsPerMm. A left press picks one drag mode (insert, resize, rubber band or move)
 * and records its start; each move applies the mode from that start, and the release finishes an
 * insertion or closes the undo step. Move and resize changes share the merge key "drag", so one
 * drag is one undo step. The press and the release both call EndMerge, which keeps separate drags
 * apart.
 */
#include "DesignPage.h"

#include "PreparedReport.h"
#include "ReportPainter.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kBorder = 24;    // pixels of desk around the paper
constexpr double kHandle = 6;     // pixels: a resize handle's side
// Divided by PixelsPerMm before use, so the reach stays 4 pixels at any zoom.
constexpr double kReachPixels = 4; // how near the pointer must come to a line or an empty rectangle

// A new object dragged out smaller than this takes the kind's usual size.
QSizeF UsualSize(TObjectKind kind) {
    // Kinds not listed here get 20 by 10 mm. A line's zero height makes it a horizontal 40 mm
    // line.
    switch (kind) {
    case TObjectKind::Memo: return {40, 6};
    case TObjectKind::Picture: return {30, 20};
    case TObjectKind::Line: return {40, 0};
    case TObjectKind::Shape: return {30, 15};
    case TObjectKind::CheckBox: return {5, 5};
    }
    return {20, 10};
}

} // namespace

// Mouse tracking delivers moves with no button held, which the handle cursors need. The
// opaque-paint attribute fits paintEvent, which fills every exposed pixel first.
TDesignPage::TDesignPage(TDesignDocument& document, QWidget* parent) : QWidget(parent), Document(document) {
    setObjectName(QStringLiteral("DesignPage"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    UpdateGeometry();
}

// Choosing the band clears InsertKind, so the two tools are never set together.
void TDesignPage::SetInsertTool(std::optional<TObjectKind> kind, bool band) {
    InsertKind = band ? std::nullopt : kind;
    InsertingBand = band;
    setCursor(Inserting() ? Qt::CrossCursor : Qt::ArrowCursor);
}

void TDesignPage::SetZoom(double zoom) {
    Scale = std::clamp(zoom, 0.25, 8.0);
    UpdateGeometry();
    update();
}

// Uses logical DPI: at Scale 1 and 96 dpi, 96 / 25.4 gives about 3.78 pixels per millimetre.
double TDesignPage::PixelsPerMm() const { return Scale * logicalDpiX() / 25.4; }

// The inverse of ToScreen: at 3.78 px/mm, pixel (61.8, 24) maps to (10, 0) mm.
QPointF TDesignPage::ToPage(const QPointF& pixel) const { return (pixel - QPointF(kBorder, kBorder)) / PixelsPerMm(); }

QPointF TDesignPage::ToScreen(const QPointF& mm) const { return mm * PixelsPerMm() + QPointF(kBorder, kBorder); }

// Built from both corners rather than normalized, so a line's rectangle with negative width keeps
// its direction on screen.
QRectF TDesignPage::ToScreen(const QRectF& mm) const { return QRectF(ToScreen(mm.topLeft()), ToScreen(mm.bottomRight())); }

QSize TDesignPage::sizeHint() const {
    // An A4 width of 210 mm at 3.78 px/mm is about 794 pixels, plus 48 pixels of border.
    const QSizeF paper = Document.CurrentPage().Paper * PixelsPerMm();
    return QSize(int(paper.width() + 2 * kBorder), int(paper.height() + 2 * kBorder));
}

void TDesignPage::UpdateGeometry() {
    // The minimum size is set as well, so a layout cannot squeeze the widget below the paper.
    resize(sizeHint());
    setMinimumSize(sizeHint());
}

// Rounds to the nearest multiple of kGrid. It is also applied to drag deltas, so moves go in whole
// grid steps.
double TDesignPage::Snap(double mm) const { return SnapToGrid ? std::round(mm / kGrid) * kGrid : mm; }

const QImage& TDesignPage::PictureOf(const TReportObject& object) {
    const QString line = object.Memo.value(0).trimmed();
    auto found = Pictures.find(line);
    if (found == Pictures.end()) {
        QImage picture;
        if (line.startsWith(QLatin1String("file://")) && QFile::exists(line.mid(7)))
            picture.load(line.mid(7));
        found = Pictures.insert(line, picture);
    }
    return *found;
}

void TDesignPage::DrawObject(QPainter& painter, const TReportObject& object, const QRectF& pageRect) {
    // Wraps the object as a prepared one, so the designer draws it the same way a prepared report
    // does. A memo shows its raw expressions.
    TPreparedObject placed;
    placed.Object = object;
    placed.Object.Rect = pageRect;
    if (object.Kind == TObjectKind::Memo)
        placed.Text = object.Memo.join(QLatin1Char('\n')); // the expressions as written
    else if (object.Kind == TObjectKind::Picture)
        placed.Picture = PictureOf(object);
    if (!object.Visible) // an invisible object is shown faintly, so it can still be found and edited
        painter.setOpacity(0.35);
    DrawPreparedObject(painter, placed);
    painter.setOpacity(1);
    // an object without frame or fill would be invisible on the page: a light outline shows where it is
    if (!object.Frame.Any() && !object.Fill.isValid() && object.Kind != TObjectKind::Line && object.Kind != TObjectKind::Shape) {
        QPen outline(QColor(160, 160, 160));
        outline.setCosmetic(true);
        outline.setStyle(Qt::DotLine);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(pageRect.topLeft() * 100, pageRect.size() * 100));
    }
}

void TDesignPage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Only the exposed rectangle is painted, starting with the desk grey.
    painter.fillRect(event->rect(), QColor(128, 128, 128));
    const TReportPage& page = Document.CurrentPage();
    const QRectF paper = ToScreen(QRectF(QPointF(0, 0), page.Paper));
    painter.fillRect(paper, Qt::white);

    // the grid: a dot every 5 mm, and the margins
    const double step = 5 * PixelsPerMm();
    // Dots closer than 6 pixels are skipped: 5 mm at 96 dpi and zoom 0.25 is about 4.7 pixels, so
    // no grid is drawn. Only dots inside the exposed rectangle are drawn.
    if (step >= 6) {
        painter.setPen(QColor(200, 200, 200));
        for (double x = paper.left() + step; x < paper.right(); x += step)
            for (double y = paper.top() + step; y < paper.bottom(); y += step)
                if (event->rect().contains(QPoint(int(x), int(y))))
                    painter.drawPoint(QPointF(x, y));
    }
    QPen margin(QColor(170, 190, 230), 1, Qt::DashLine);
    painter.setPen(margin);
    painter.drawRect(ToScreen(QRectF(QPointF(page.MarginLeft, page.MarginTop),
                                     QPointF(page.Paper.width() - page.MarginRight, page.Paper.height() - page.MarginBottom))));

    if (page.HasBand) {
        // The band is drawn before the objects, so it lies behind them.
        const QRectF band = ToScreen(Document.ItemRect({true, -1}));
        painter.fillRect(band, QColor(225, 238, 255));
        painter.setPen(QColor(90, 130, 200));
        painter.drawRect(band);
        painter.drawText(band.adjusted(4, 1, -4, -1), Qt::AlignRight | Qt::AlignTop, QStringLiteral("Данные"));
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // From here on, one unit is a hundredth of a millimetre measured from the paper's corner.
    painter.translate(ToScreen(QPointF(0, 0)));
    painter.scale(PixelsPerMm() / 100, PixelsPerMm() / 100);
    // The exposed area in millimetres, widened by 2 mm.
    const QRectF visible = QRectF(ToPage(event->rect().topLeft()), ToPage(event->rect().bottomRight())).adjusted(-2, -2, 2, 2);
    for (const TDesignItem& item : Document.Items()) {
        if (item.IsBand())
            continue;
        const QRectF rect = Document.ItemRect(item);
        // Normalized because a line's rectangle may have negative size. Widened 1 mm so frames and
        // thin lines at the edge still get drawn.
        if (!rect.normalized().adjusted(-1, -1, 1, 1).intersects(visible))
            continue; // off the part being drawn
        DrawObject(painter, *Document.Object(item), rect);
    }
    painter.restore();

    // the selection
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QList<TDesignItem>& selected = Document.Selection();
    for (const TDesignItem& item : selected) {
        // Drawn in pixels after the restore, so the dashed frames and handles keep their size at
        // any zoom.
        const QRectF rect = ToScreen(Document.ItemRect(item)).normalized();
        painter.setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(-1, -1, 1, 1));
        // Handles appear only for a single selection, matching HandleAt.
        if (selected.size() == 1)
            for (const QRectF& handle : HandleRects(rect))
                painter.fillRect(handle, QColor(0, 90, 200));
    }
    // The rubber band and the insertion preview are both the DragStart–DragNow rectangle.
    if (Drag == TDrag::RubberBand || Drag == TDrag::Insert) {
        painter.setPen(QPen(QColor(0, 90, 200), 1, Qt::DotLine));
        painter.setBrush(QColor(0, 90, 200, 30));
        painter.drawRect(QRectF(ToScreen(DragStart), ToScreen(DragNow)).normalized());
    }
}

QList<QRectF> TDesignPage::HandleRects(const QRectF& rect) const {
    // Clockwise from the top-left: 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5
    // bottom, 6 bottom-left, 7 left. The resize code and the cursor table depend on this order.
    const QPointF points[8] = {rect.topLeft(),     {rect.center().x(), rect.top()},    rect.topRight(),
                               {rect.right(), rect.center().y()}, rect.bottomRight(), {rect.center().x(), rect.bottom()},
                               rect.bottomLeft(),  {rect.left(), rect.center().y()}};
    QList<QRectF> handles;
    for (const QPointF& point : points)
        handles.append(QRectF(point - QPointF(kHandle / 2, kHandle / 2), QSizeF(kHandle, kHandle)));
    return handles;
}

int TDesignPage::HandleAt(const QPointF& pixel) const {
    if (Document.Selection().size() != 1)
        return -1;
    // Each handle is hit within 2 pixels of its drawn square, a 10 by 10 pixel area.
    const QList<QRectF> handles = HandleRects(ToScreen(Document.ItemRect(Document.Selection().first())).normalized());
    for (int i = 0; i < handles.size(); ++i)
        if (handles[i].adjusted(-2, -2, 2, 2).contains(pixel))
            return i;
    return -1;
}

void TDesignPage::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    setFocus();
    const QPointF pixel = event->position();
    DragStart = DragNow = ToPage(pixel);
    DragRects.clear();
    DragChanged = false;
    // A new press always starts a new undo step, even when the last drag used the same merge key.
    Document.EndMerge();
    if (Inserting()) {
        // The insertion start is snapped to the grid.
        DragStart = DragNow = QPointF(Snap(DragStart.x()), Snap(DragStart.y()));
        Drag = TDrag::Insert;
        return;
    }
    // Handles are tested before items, so a handle lying over another object resizes the
    // selection.
    DragHandle = HandleAt(pixel);
    if (DragHandle >= 0) {
        Drag = TDrag::Resize;
        DragRects = {Document.ItemRect(Document.Selection().first())};
        return;
    }
    const TDesignItem item = Document.ItemAt(DragStart, kReachPixels / PixelsPerMm());
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (!Document.Exists(item)) {
        Drag = TDrag::RubberBand;
        // A shift-drag on empty space adds to the earlier selection; a plain drag starts from
        // none.
        SelectionBefore = shift ? Document.Selection() : QList<TDesignItem>();
        if (!shift)
            Document.Select({});
        emit SelectionChanged();
        update();
        return;
    }
    if (shift) {
        QList<TDesignItem> selection = Document.Selection();
        // Shift toggles: removeOne fails when the item is absent, and the item is then appended. A
        // shift-click never starts a move.
        if (!selection.removeOne(item))
            selection.append(item);
        Document.Select(selection);
        Drag = TDrag::None;
    } else {
        // Clicking an item that is already selected keeps the whole selection, so all of it moves.
        // DragRects follows the selection's order, which the move pairs by index.
        if (!Document.IsSelected(item))
            Document.Select({item});
        Drag = TDrag::Move;
        for (const TDesignItem& selected : Document.Selection())
            DragRects.append(Document.ItemRect(selected));
    }
    emit SelectionChanged();
    update();
}

void TDesignPage::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pixel = event->position();
    if (Drag == TDrag::None) {
        if (!Inserting()) {
            // Indexed by handle number: diagonal arrows at the corners, vertical at the top and
            // bottom, horizontal at the sides.
            static const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
                                                      Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
            const int handle = HandleAt(pixel);
            setCursor(handle >= 0 ? shapes[handle] : Qt::ArrowCursor);
        }
        return;
    }
    DragNow = ToPage(pixel);
    // The delta is snapped, not the positions, so objects keep their offset from the grid.
    const QPointF delta(Snap(DragNow.x() - DragStart.x()), Snap(DragNow.y() - DragStart.y()));
    switch (Drag) {
    case TDrag::Move: {
        // No checkpoint is taken until the pointer has moved a snapped step. Positions come from
        // the start rectangles plus the total delta, so rounding does not build up.
        if (delta.isNull() && !DragChanged)
            break; // a click: no step to undo
        DragChanged = true;
        Document.Checkpoint(QStringLiteral("drag")); // one step for the whole drag
        const QList<TDesignItem> selection = Document.Selection();
        for (qsizetype i = 0; i < selection.size() && i < DragRects.size(); ++i)
            Document.SetItemRect(selection[i], DragRects[i].translated(delta));
        emit Changed();
        break;
    }
    case TDrag::Resize: {
        // Called on every move; the shared key merges them all into one step.
        Document.Checkpoint(QStringLiteral("drag"));
        DragChanged = true;
        QRectF rect = DragRects.first();
        const int h = DragHandle;
        // Handle 4 (bottom-right) with a delta of (3, 2) moves the right edge 3 mm and the bottom
        // 2 mm.
        if (h == 0 || h == 6 || h == 7) rect.setLeft(rect.left() + delta.x());
        if (h == 2 || h == 3 || h == 4) rect.setRight(rect.right() + delta.x());
        if (h == 0 || h == 1 || h == 2) rect.setTop(rect.top() + delta.y());
        if (h == 4 || h == 5 || h == 6) rect.setBottom(rect.bottom() + delta.y());
        const TDesignItem item = Document.Selection().first();
        const TReportObject* object = Document.Object(item);
        // A line keeps its unnormalized rectangle, which preserves its direction.
        if (!object || object->Kind != TObjectKind::Line)
            rect = rect.normalized(); // dragged past the opposite side: the rectangle turns over
        Document.SetItemRect(item, rect);
        emit Changed();
        break;
    }
    case TDrag::RubberBand: {
        // Rebuilt from SelectionBefore on each move, so items drop out again when the rectangle
        // shrinks.
        QList<TDesignItem> selection = SelectionBefore;
        for (const TDesignItem& item : Document.ItemsIn(QRectF(DragStart, DragNow)))
            if (!selection.contains(item) && !item.IsBand()) // the band is chosen by a click, not swept up
                selection.append(item);
        Document.Select(selection);
        emit SelectionChanged();
        break;
    }
    case TDrag::Insert:
        DragNow = QPointF(Snap(DragNow.x()), Snap(DragNow.y()));
        break;
    case TDrag::None:
        break;
    }
    update();
}

void TDesignPage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Drag is cleared first, so every branch ends with no drag in progress.
    const TDrag drag = Drag;
    Drag = TDrag::None;
    if (drag == TDrag::Insert) {
        QRectF rect = QRectF(DragStart, DragNow).normalized();
        const double least = 1; // mm: a click rather than a drag
        if (InsertingBand) {
            // The drag gives the band's top and height. A click of less than 1 mm gives a 10 mm
            // band.
            Document.InsertBand(QRectF(DragStart.x(), rect.top(), 1, rect.height() < least ? 10 : rect.height()));
        } else {
            const TObjectKind kind = *InsertKind;
            if (kind == TObjectKind::Line) {
                rect = QRectF(DragStart, DragNow); // a line keeps its direction
                // A line is replaced only when it is short both ways. A drag from (10,10) to
                // (50,10.3) keeps its 40 mm horizontal line.
                if (std::abs(rect.width()) < least && std::abs(rect.height()) < least)
                    rect = QRectF(DragStart, UsualSize(kind));
            } else if (rect.width() < least || rect.height() < least) {
                rect = QRectF(DragStart, UsualSize(kind));
            }
            Document.Insert(kind, rect);
        }
        // The tool lasts for one insertion only.
        SetInsertTool(std::nullopt);
        emit Changed();
        emit SelectionChanged();
        emit InsertFinished();
    } else if (drag == TDrag::Move || drag == TDrag::Resize) {
        Document.EndMerge(); // the next drag is a step of its own
    }
    update();
}

void TDesignPage::mouseDoubleClickEvent(QMouseEvent* event) {
    const TDesignItem item = Document.ItemAt(ToPage(event->position()), kReachPixels / PixelsPerMm());
    const TReportObject* object = Document.Object(item);
    // Double-clicking opens the editor only for memos, pictures and check boxes; other kinds and
    // empty places do nothing.
    if (object && (object->Kind == TObjectKind::Memo || object->Kind == TObjectKind::Picture || object->Kind == TObjectKind::CheckBox)) {
        Document.Select({item});
        emit SelectionChanged();
        emit EditMemo(item);
    }
}

void TDesignPage::keyPressEvent(QKeyEvent* event) {
    double dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    case Qt::Key_Escape:
        if (Inserting()) {
            SetInsertTool(std::nullopt);
            emit InsertFinished();
        } else {
            Document.Select({});
            emit SelectionChanged();
        }
        update();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only a single selected object opens the editor; the band alone does not.
        if (Document.Selection().size() == 1 && Document.Object(Document.Selection().first()))
            emit EditMemo(Document.Selection().first());
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (Document.Selection().isEmpty())
        return;
    // Ctrl gives 0.1 mm steps, otherwise one grid step. Shift resizes instead of moving.
    const double step = event->modifiers() & Qt::ControlModifier ? 0.1 : kGrid;
    if (event->modifiers() & Qt::ShiftModifier)
        Document.ResizeSelection(dx * step, dy * step);
    else
        Document.MoveSelection(dx * step, dy * step);
    emit Changed();
    update();
}
