#pragma once

#include <QDialog>

class QTreeWidget;

// "История" of a journal entry: who weighed, completed, printed and changed it, and what changed, oldest first.
class TEntryHistoryDialog : public QDialog {
    Q_OBJECT
public:
    TEntryHistoryDialog(int entryId, QWidget* parent);
    QTreeWidget* Lines = nullptr;
};
