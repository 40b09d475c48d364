/*
 * Builds one bar per active filter, stacked vertically; Bars maps each filter to its bar. AddBar
 * and RemoveBar keep that map and the filter's Active flag in step. A bar's editor writes its text
 * or date straight into the filter's Value and then emits ValueChanged. The close button only
 * emits CloseClicked, so the bar disappears only when a listener calls RemoveBar.
 */
#include "FilterBars.h"

#include "Filter.h"
#include "Fonts.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

QIcon FilterIcon(int imageIndex, const QStyle* style) {
    // An imageIndex of 1 picks the detailed-view icon; any other value picks the contents-view
    // icon.
    return style->standardIcon(imageIndex == 1 ? QStyle::SP_FileDialogDetailedView : QStyle::SP_FileDialogContentsView);
}

TFilterBars::TFilterBars(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FilterBars"));
    auto* bars = new QVBoxLayout(this);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
}

QWidget* TFilterBars::BarOf(const TFilter* filter) const {
    const auto found = Bars.find(filter);
    return found == Bars.end() ? nullptr : found->second;
}

void TFilterBars::AddBar(TFilter* filter) {
    // A second add for the same filter is ignored, so its Value is not reset.
    if (BarOf(filter))
        return;
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("FilterBar"));
    bar->setFixedHeight(22);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 0, 0, 0);
    row->setSpacing(2);
    auto* picture = new QLabel(bar);
    picture->setPixmap(FilterIcon(filter->ImageIndex, style()).pixmap(16, 16));
    row->addWidget(picture);
    // The leading space separates the caption from the picture.
    auto* label = new QLabel(u' ' + filter->Caption, bar);
    label->setObjectName(QStringLiteral("FilterCaption"));
    row->addWidget(label, 1);
    if (filter->Kind == TFilter::KindText) {
        // The value is reset on each add, so the filter matches the empty editor (an empty text
        // lets every row pass).
        filter->Value = QString();
        auto* edit = new QLineEdit(bar);
        edit->setObjectName(QStringLiteral("FilterEdit"));
        edit->setFixedWidth(120);
        // The lambda keeps the raw filter pointer, so the filter must outlive its bar.
        connect(edit, &QLineEdit::textChanged, this, [this, filter](const QString& text) {
            filter->Value = text;
            emit ValueChanged(filter);
        });
        row->addWidget(edit);
    } else if (filter->Kind == TFilter::KindDate) {
        auto* picker = new QDateTimeEdit(QDateTime::currentDateTime(), bar);
        picker->setObjectName(QStringLiteral("FilterDate"));
        picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        picker->setCalendarPopup(true);
        picker->setFixedWidth(120);
        // The filter gets the picker's starting moment, the current date and time, before the
        // operator changes anything.
        filter->Value = picker->dateTime();
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this, filter](const QDateTime& moment) {
            filter->Value = moment;
            emit ValueChanged(filter);
        });
        row->addWidget(picker);
    }
    auto* close = new QToolButton(bar);
    close->setObjectName(QStringLiteral("FilterClose"));
    // The text is drawn in the symbol font set below.
    close->setText(QStringLiteral("J"));
    QFont symbol(kSymbolFontFamily);
    symbol.setPointSize(14);
    close->setFont(symbol);
    close->setAutoRaise(true);
    close->setFixedSize(20, 20);
    // A filter that is not removable gets a disabled close button.
    close->setEnabled(filter->Removable);
    connect(close, &QToolButton::clicked, this, [this, filter] { emit CloseClicked(filter); });
    row->addWidget(close);
    layout()->addWidget(bar);
    // Active is set only once the bar is in place; RemoveBar clears it.
    filter->Active = true;
    Bars[filter] = bar;
}

bool TFilterBars::RemoveBar(TFilter* filter) {
    QWidget* bar = BarOf(filter);
    if (!bar)
        return false;
    filter->Active = false;
    Bars.erase(filter);
    // Deleting the widget takes it out of the layout and destroys its editors along with their
    // connections.
    delete bar;
    return true;
}
