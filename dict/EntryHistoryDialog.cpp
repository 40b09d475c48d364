/*
 * Shows a journal entry's history in a five-column list, filled once from EntryHistory while the
 * dialog is built. Changes made afterwards appear only in a newly built dialog. Its single Close
 * button rejects the dialog.
 */
#include "EntryHistoryDialog.h"

#include "AuditLogView.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TEntryHistoryDialog::TEntryHistoryDialog(int entryId, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("EntryHistory"));
    setWindowTitle(QStringLiteral("История записи №%1").arg(entryId));
    resize(820, 360);
    auto* layout = new QVBoxLayout(this);
    Lines = new QTreeWidget(this);
    Lines->setObjectName(QStringLiteral("HistoryLines"));
    Lines->setRootIsDecorated(false);
    Lines->setWordWrap(true);
    Lines->setHeaderLabels({QStringLiteral("Когда"), QStringLiteral("Весовщик"), QStringLiteral("Подтвердил"),
                            QStringLiteral("Действие"), QStringLiteral("Что изменилось")});
    for (const TEntryHistoryLine& line : EntryHistory(entryId)) {
        // The time is cut to its first 19 characters, and the full change text also goes into the
        // last column's tool tip.
        auto* item = new QTreeWidgetItem(Lines, {line.At.left(19), line.Operator, line.Approver, line.Act, line.What});
        item->setToolTip(4, line.What);
    }
    // The columns size to their contents, and the last one takes the rest of the width.
    Lines->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Lines->header()->setStretchLastSection(true);
    layout->addWidget(Lines);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
