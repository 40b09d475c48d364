#include "ReportPainter.h"

#include "CupsQueue.h"
#include "MemoText.h"

#include "Exception.h"
#include "Logger.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextLayout>

namespace {


QPen PenOf(const TReportObject& object) {
    QPen pen(object.Color.isValid() ? object.Color : QColor(Qt::black));
    pen.setWidthF(std::max(0.0, object.FrameWidth) * kUnitsPerMm);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void DrawFrame(QPainter& painter, const TReportObject& object, const QRectF& rect) {
    if (!object.Frame.Any() || object.FrameWidth <= 0)
        return;
    painter.setPen(PenOf(object));
    if (object.Frame.Left) painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (object.Frame.Top) painter.drawLine(rect.topLeft(), rect.topRight());
    if (object.Frame.Right) painter.drawLine(rect.topRight(), rect.bottomRight());
    if (object.Frame.Bottom) painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

} // namespace

void DrawPreparedObject(QPainter& painter, const TPreparedObject& placed) {
    const TReportObject& object = placed.Object;
    const QRectF rect = Units(object.Rect);
    if (object.Kind != TObjectKind::Line && object.Kind != TObjectKind::Shape && object.Fill.isValid())
        painter.fillRect(rect, object.Fill);
    switch (object.Kind) {
    case TObjectKind::Memo: {
        painter.setFont(MemoFont(object, placed.Text));
        painter.setPen(object.Color.isValid() ? object.Color : QColor(Qt::black));
        painter.save();
        painter.setClipRect(rect);
        painter.drawText(TextBox(rect), TextFlags(object), placed.Text);
        painter.restore();
        break;
    }
    case TObjectKind::Picture:
        if (!placed.Picture.isNull()) {
            QRectF target = rect;
            if (object.KeepAspect) {
                const QSizeF fitted = QSizeF(placed.Picture.size()).scaled(rect.size(), Qt::KeepAspectRatio);
                target = QRectF(rect.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
            }
            painter.drawImage(target, placed.Picture);
        }
        break;
    case TObjectKind::Line:
        painter.setPen(PenOf(object));
        painter.drawLine(rect.topLeft(), rect.bottomRight());
        break;
    case TObjectKind::Shape: {
        painter.setPen(object.FrameWidth > 0 ? PenOf(object) : QPen(Qt::NoPen));
        painter.setBrush(object.Fill.isValid() ? QBrush(object.Fill) : QBrush(Qt::NoBrush));
        switch (object.Shape) {
        case TShapeKind::Rectangle: painter.drawRect(rect); break;
        case TShapeKind::RoundRectangle: {
            const double radius = std::min(rect.width(), rect.height()) / 5;
            painter.drawRoundedRect(rect, radius, radius);
            break;
        }
        case TShapeKind::Ellipse: painter.drawEllipse(rect); break;
        }
        painter.setBrush(Qt::NoBrush);
        return; // a shape's outline is its frame
    }
    case TObjectKind::CheckBox: {
        const double side = std::min(rect.width(), rect.height());
        const QRectF box(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        QPen pen = PenOf(object);
        pen.setWidthF(std::max(pen.widthF(), 0.2 * kUnitsPerMm));
        painter.setPen(pen);
        painter.drawRect(box);
        if (placed.Checked) {
            pen.setWidthF(side / 8);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            painter.drawLine(box.topLeft() + QPointF(side * 0.2, side * 0.55), box.topLeft() + QPointF(side * 0.42, side * 0.78));
            painter.drawLine(box.topLeft() + QPointF(side * 0.42, side * 0.78), box.topLeft() + QPointF(side * 0.82, side * 0.22));
        }
        break;
    }
    }
    DrawFrame(painter, object, rect);
}

namespace {

// The paper of a page as the printer is to take it: upright, turned by the orientation.
QPageSize PaperOf(const TPreparedPage& page) {
    QSizeF upright = page.Paper;
    if (page.Landscape)
        upright.transpose();
    return QPageSize(upright, QPageSize::Millimeter);
}

QPageLayout::Orientation OrientationOf(const TPreparedPage& page) {
    return page.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

QPageLayout LayoutOf(const TPreparedPage& page) {
    return QPageLayout(PaperOf(page), OrientationOf(page), QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void SetPdfPage(QPdfWriter& pdf, const TPreparedPage& page) { pdf.setPageLayout(LayoutOf(page)); }

// A printer whose description has printable margins refuses a layout of zero margins as a whole, which would leave
// the job on its default paper: the paper and the orientation are set on their own instead, and full-page mode puts
// the origin at the paper's corner, so objects stand where the template puts them.
void SetPrinterPage(QPrinter& printer, const TPreparedPage& page) {
    printer.setFullPage(true);
    // a printer without this paper prints on what it has, the objects where the template puts them from its corner
    if (!printer.setPageSize(PaperOf(page)))
        Logger().LogError("Принтер «%s» не знает бумаги %.0f × %.0f мм: печать на его бумаге",
                          printer.printerName().toUtf8().constData(), page.Paper.width(), page.Paper.height());
    printer.setPageOrientation(OrientationOf(page));
}

// Draws every sheet through a device that starts a new page per sheet.
template <typename Device>
void DrawSheets(const TPreparedReport& report, Device& device, QPainter& painter, void (*setPage)(Device&, const TPreparedPage&)) {
    for (qsizetype i = 0; i < report.Pages.size(); ++i) {
        const TPreparedPage& page = report.Pages[i];
        if (i > 0) {
            setPage(device, page);
            device.newPage();
        }
        const QRectF target(0, 0, page.Paper.width() / 25.4 * device.resolution(), page.Paper.height() / 25.4 * device.resolution());
        DrawPreparedPage(painter, page, target);
    }
}

} // namespace

void DrawPreparedPage(QPainter& painter, const TPreparedPage& page, const QRectF& target) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(target, Qt::IntersectClip);
    painter.translate(target.topLeft());
    painter.scale(target.width() / (page.Paper.width() * kUnitsPerMm), target.height() / (page.Paper.height() * kUnitsPerMm));
    for (const TPreparedObject& placed : page.Objects)
        DrawPreparedObject(painter, placed);
    painter.restore();
}

QImage RenderPageImage(const TPreparedPage& page, double dpi) {
    const QSize size(int(page.Paper.width() / 25.4 * dpi + 0.5), int(page.Paper.height() / 25.4 * dpi + 0.5));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    QPainter painter(&image);
    DrawPreparedPage(painter, page, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void WritePdf(const TPreparedReport& report, const QString& path) {
    if (report.Pages.isEmpty())
        throw Exception(QStringLiteral("В отчёте нет ни одной страницы").toStdString());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Не удалось записать %1: %2").arg(path, file.errorString()).toStdString());
    {
        QPdfWriter pdf(&file);
        pdf.setResolution(1200);
        pdf.setCreator(QStringLiteral("Тарвис"));
        pdf.setTitle(report.Title);
        pdf.setPageLayout(LayoutOf(report.Pages.first()));
        QPainter painter(&pdf);
        DrawSheets(report, pdf, painter, &SetPdfPage);
    }
    if (file.error() != QFileDevice::NoError || !file.flush())
        throw Exception(QStringLiteral("Не удалось записать %1: %2").arg(path, file.errorString()).toStdString());
}

int PrintPreparedReport(const TPreparedReport& report, QPrinter& printer) {
    if (report.Pages.isEmpty())
        return 0;
    const QString queue = printer.printerName();
    const bool toQueue = printer.outputFileName().isEmpty();
    if (toQueue) {
        const QString refusal = QueueRefusal(queue);
        if (!refusal.isEmpty())
            throw TPrintFailure(QStringLiteral("Печать невозможна: %1").arg(refusal).toStdString());
    }
    const int jobBefore = toQueue ? NewestJobId(queue) : 0;
    SetPrinterPage(printer, report.Pages.first());
    QPainter painter;
    if (!painter.begin(&printer))
        throw TPrintFailure(QStringLiteral("Не удалось начать печать на принтере «%1»").arg(queue).toStdString());
    DrawSheets(report, printer, painter, &SetPrinterPage);
    if (!painter.end())
        throw TPrintFailure(QStringLiteral("Печать на принтере «%1» не удалась").arg(queue).toStdString());
    if (!toQueue)
        return 0;
    // Qt hands the job over without saying whether the queue took it: the scheduler's answer to that request says,
    // and the queue's newest job is its number (0 when a finished job's history is not kept)
    const QString refusal = LastSubmissionRefusal();
    if (!refusal.isEmpty())
        throw TPrintFailure(QStringLiteral("Очередь «%1» не приняла задание: %2").arg(queue, refusal).toStdString());
    const int job = NewestJobId(queue);
    return job > jobBefore ? job : 0;
}
