/*
 * A history list to embed in a page, with the same columns as the history dialog. The entry id is
 * taken from the given function at every fill, and the list refills each time it is shown.
 */
#include "EntryHistoryPage.h"

#include "AuditLogView.h"

#include <QHeaderView>

TEntryHistoryPage::TEntryHistoryPage(std::function<int()> entryId, QWidget* parent)
    : QTreeWidget(parent), EntryId(std::move(entryId)) {
    setObjectName(QStringLiteral("HistoryLines"));
    setRootIsDecorated(false);
    setWordWrap(true);
    setHeaderLabels({QStringLiteral("Когда"), QStringLiteral("Весовщик"), QStringLiteral("Подтвердил"),
                     QStringLiteral("Действие"), QStringLiteral("Что изменилось")});
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(true);
}

void TEntryHistoryPage::Fill() {
    // Clearing first makes a refill replace the lines instead of adding to them.
    clear();
    for (const TEntryHistoryLine& line : EntryHistory(EntryId())) {
        auto* item = new QTreeWidgetItem(this, {line.At.left(19), line.Operator, line.Approver, line.Act, line.What});
        item->setToolTip(4, line.What);
    }
}

void TEntryHistoryPage::showEvent(QShowEvent* event) {
    Fill(); // what happened since the page was last looked at
    QTreeWidget::showEvent(event);
}
