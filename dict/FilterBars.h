#pragma once

#include <QIcon>
#include <QVariant>
#include <QWidget>
#include <map>

class QStyle;
struct TFilter;

// The picture of a filter: a funnel, or a funnel with an hourglass for the time filters.
QIcon FilterIcon(int imageIndex, const QStyle* style);

// The bars of a list window's active filters, one under the other above the rows: each says its filter, takes
// its text or date and has a button that switches it off. The filters are the view's; the bars are this window's.
class TFilterBars : public QWidget {
    Q_OBJECT
public:
    explicit TFilterBars(QWidget* parent = nullptr);

    // Shows filter's bar and switches the filter on; nothing when it is shown already. A text filter starts empty,
    // a date filter at today.
    void AddBar(TFilter* filter);
    // Takes filter's bar away and switches the filter off; false when it had none.
    bool RemoveBar(TFilter* filter);
    // The bar of filter; null while it has none.
    QWidget* BarOf(const TFilter* filter) const;

signals:
    // The text or date on filter's bar changed; the filter holds it already.
    void ValueChanged(TFilter* filter);
    // The operator pressed the bar's close button.
    void CloseClicked(TFilter* filter);

private:
    std::map<const TFilter*, QWidget*> Bars;
};
