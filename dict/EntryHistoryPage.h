#pragma once

#include <QTreeWidget>
#include <functional>

// The editor's page "История": who weighed, completed, printed and changed the entry, and what changed, oldest first;
// read anew each time the page is shown.
class TEntryHistoryPage : public QTreeWidget {
    Q_OBJECT
public:
    // entryId: the entry's id when the page is shown (an editor may load another entry meanwhile).
    TEntryHistoryPage(std::function<int()> entryId, QWidget* parent);
    void Fill();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<int()> EntryId;
};
