#pragma once

#include "Photos.h"

#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;

// The editor's page "Снимки": the thumbnails of the photos of the entry's measurement, in the order of its fixations,
// each captioned with its fixation, camera and time; a click or Enter opens the photo at full size. Read anew each
// time the page is shown, and while it is shown when the entry's photos may have changed (a late photo).
class TEntryPhotosPage : public QWidget {
    Q_OBJECT
public:
    // entryId: the entry's id (its measurement's) when the page is shown; an editor may load another entry meanwhile.
    TEntryPhotosPage(std::function<int()> entryId, QWidget* parent);
    void Fill();
    // Opens the viewer on the photo at index of the page's list; returns when the viewer is closed.
    void OpenPhoto(int index);

    const std::vector<TPhoto>& Photos() const { return Shown; }

    QListWidget* PhotoList = nullptr;
    QLabel* NoPhotosLbl = nullptr; // "Снимков нет", or why they were not read

protected:
    void showEvent(QShowEvent* event) override;
    // Enter on a thumbnail opens it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<int()> EntryId;
    std::vector<TPhoto> Shown;
};
