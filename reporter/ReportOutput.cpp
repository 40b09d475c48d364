#include "ReportOutput.h"

#include "CupsQueue.h"
#include "ReportPainter.h"

#include "Logger.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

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
