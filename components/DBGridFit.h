#pragma once

#include <QList>
#include <QTableView>

// A column's base width in pixels and its share of the width left over.
struct TColumnFit {
    int MinWidth = 0;
    int OddPart = 1;
};

// The widths that make the visible columns fill available pixels exactly: each gets its MinWidth plus OddPart
// shares of what is left after the bases (and one grid line per column, and lineWidth + 12 for a row indicator);
// the truncation remainder goes to the last visible column. Missing fits are appended with the defaults; hidden
// columns keep the width they had (given in widths, as every column's is).
QList<int> FitColumnWidths(int available, bool indicator, int lineWidth, QList<TColumnFit>& fits,
                           const QList<bool>& visible, QList<int> widths);

// A read-only table that fills its width: no empty strip at the right, and no horizontal scroll bar while the
// columns' base widths fit; when they do not, each column keeps its base width and a scroll bar appears. Its
// columns are sized from ColumnFits whenever it changes size or its model changes.
class TDBGridFit : public QTableView {
    Q_OBJECT
public:
    explicit TDBGridFit(QWidget* parent = nullptr);

    QList<TColumnFit> ColumnFits; // fit i belongs to column i, hidden columns included

    void setModel(QAbstractItemModel* model) override;
    // Sizes the columns now.
    void Fit();

protected:
    void resizeEvent(QResizeEvent* event) override;
};
