// Dragging an object on a page of 200 objects in the report designer: each mouse move moves the object and redraws
// the page. Goal: under 16 ms per move (one frame at 60 Hz).
#include "DesignPage.h"
#include "ReportDesignerForm.h"

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

namespace {

// An A4 list as dense as templates get: framed text cells, lines, shapes and check boxes.
TReportTemplate DensePage(int objects) {
    TReportTemplate report;
    TReportPage page;
    for (int i = 0; i < objects; ++i) {
        TReportObject object;
        object.Name = QStringLiteral("Object%1").arg(i);
        const int column = i % 5, row = i / 5;
        object.Rect = QRectF(10 + column * 38, 10 + row * 6.5, 36, 6);
        switch (i % 10) {
        case 7: object.Kind = TObjectKind::Line; object.Rect.setHeight(0); break;
        case 8: object.Kind = TObjectKind::Shape; object.Fill = QColor(230, 230, 230); break;
        case 9: object.Kind = TObjectKind::CheckBox; object.Memo = {QStringLiteral("1")}; break;
        default:
            object.Memo = {QStringLiteral("[FORMATFLOAT('#,##0', БРУТТО)] кг, строка %1").arg(i)};
            object.Frame = {true, true, true, true};
            object.Font.Bold = i % 3 == 0;
            break;
        }
        page.Objects.append(object);
    }
    report.Pages = {page};
    return report;
}

void DragOnADensePage(benchmark::State& state) {
    TReportDesignerForm designer(DensePage(int(state.range(0))), QStringLiteral("/tmp/unused.frf"));
    designer.resize(1280, 1000);
    designer.show();
    QApplication::processEvents();
    TDesignPage* page = designer.Page;
    const auto send = [page](QEvent::Type type, const QPointF& at) {
        QMouseEvent event(type, at, page->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &event);
    };
    const QPointF start = page->ToScreen(QPointF(20, 13)); // inside the first object
    send(QEvent::MouseButtonPress, start);
    if (designer.Document.Selection().size() != 1) {
        state.SkipWithError("the press did not take hold of an object");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        const double dx = (step++ % 40 + 1) * 2; // across 80 pixels, again and again
        send(QEvent::MouseMove, start + QPointF(dx, dx / 2));
        page->repaint();
    }
    send(QEvent::MouseButtonRelease, start);
    if (!designer.Document.CanUndo()) // the drag made its step
        state.SkipWithError("the object did not move");
    state.counters["objects"] = double(designer.Document.CurrentPage().Objects.size());
}

} // namespace

BENCHMARK(DragOnADensePage)->Arg(200)->Unit(benchmark::kMillisecond);
