/*
 * Sizes a table's columns so they fill the viewport. Fit collects each column's visibility and
 * current width, decides whether the base widths fit, and hands the sharing to FitColumnWidths. It
 * then resizes only the sections whose width changed. Fit runs on resize, on a new model and
 * whenever the header or model gains or loses columns.
 */
#include "DBGridFit.h"

#include <QHeaderView>
#include <QScrollBar>

QList<int> FitColumnWidths(int available, bool indicator, int lineWidth, QList<TColumnFit>& fits,
                           const QList<bool>& visible, QList<int> widths) {
    // The indicator's room is taken off before anything is shared.
    if (indicator)
        available -= lineWidth + 12;
    int parts = 0;
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (!visible[i])
            continue;
        while (fits.size() <= i)
            fits.append(TColumnFit());
        parts += fits[i].OddPart;
        // After this loop, available holds what is left once each visible column's base and grid
        // line are paid for.
        available -= fits[i].MinWidth + lineWidth;
    }
    int rest = available;
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (!visible[i])
            continue;
        // Example: 300 pixels available, lineWidth 0, and two visible columns of base 50 with
        // OddPart 1 and 2. Then 200 pixels remain and parts is 3, so the shares are 66 and 133 and
        // rest ends at 1.
        const int share = parts <= 0 ? 0 : int(double(fits[i].OddPart) * available / parts);
        widths[i] = fits[i].MinWidth + share;
        rest -= share;
    }
    // The rounding remainder, 1 in that example, goes to the last visible column, giving widths
    // 116 and 184, which sum to 300.
    for (qsizetype i = visible.size() - 1; i >= 0; --i)
        if (visible[i]) {
            widths[i] += rest;
            break;
        }
    return widths;
}

TDBGridFit::TDBGridFit(QWidget* parent) : QTableView(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(horizontalHeader(), &QHeaderView::sectionCountChanged, this, &TDBGridFit::Fit);
}

void TDBGridFit::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &TDBGridFit::Fit);
        connect(model, &QAbstractItemModel::columnsInserted, this, &TDBGridFit::Fit);
        connect(model, &QAbstractItemModel::columnsRemoved, this, &TDBGridFit::Fit);
    }
    Fit();
}

void TDBGridFit::Fit() {
    QHeaderView* header = horizontalHeader();
    const int count = header->count();
    QList<bool> visible;
    QList<int> widths;
    for (int i = 0; i < count; ++i) {
        visible.append(!header->isSectionHidden(i));
        widths.append(header->sectionSize(i));
    }
    // The row indicator (the vertical header) and the grid lines lie outside the columns' widths here, so the
    // viewport's whole width is shared out. When the columns' bases do not fit, each keeps its base and the grid
    // scrolls sideways: a readable column beats a 25-pixel one.
    int bases = 0;
    for (int i = 0; i < count; ++i)
        if (visible[i])
            bases += ColumnFits.value(i).MinWidth;
    // bases uses value(i), so a column without a fit counts here as base 0. FitColumnWidths then
    // appends a default fit for it.
    const bool scrolls = bases > viewport()->width();
    setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // When the grid scrolls, available equals the bases, so nothing is left to share and each
    // visible column gets exactly its MinWidth.
    const QList<int> fitted = FitColumnWidths(scrolls ? bases : viewport()->width(), false, 0, ColumnFits, visible, widths);
    // Only sections whose width changed are resized, and negative widths are clamped to zero.
    for (int i = 0; i < count; ++i)
        if (visible[i] && header->sectionSize(i) != fitted[i])
            header->resizeSection(i, std::max(0, fitted[i]));
}

void TDBGridFit::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    Fit();
}
