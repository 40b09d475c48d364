/*
 * Shows the thumbnails of one entry's photos in an icon-mode list, or a label when there are none
 * or they could not be read. Fill reads the thumbnails for the id the callback gives at that
 * moment and keeps them in Shown, whose order matches the list's rows one for one. OpenPhoto opens
 * a modal viewer on a copy of Shown and afterwards puts the cursor back on the photo last viewed.
 * Fill runs each time the page is shown and, while it is visible, whenever an entry-table change
 * may concern its entry.
 */
#include "EntryPhotosPage.h"

#include "Entity.h"
#include "PhotoCaptions.h"
#include "PhotoViewer.h"
#include "TableChanges.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QVBoxLayout>

TEntryPhotosPage::TEntryPhotosPage(std::function<int()> entryId, QWidget* parent)
    : QWidget(parent), EntryId(std::move(entryId)) {
    setObjectName(QStringLiteral("PhotosPage"));
    auto* layout = new QVBoxLayout(this);
    NoPhotosLbl = new QLabel(QStringLiteral("Снимков нет"), this);
    NoPhotosLbl->setObjectName(QStringLiteral("NoPhotosLbl"));
    NoPhotosLbl->setAlignment(Qt::AlignCenter);
    NoPhotosLbl->setWordWrap(true);
    layout->addWidget(NoPhotosLbl);
    PhotoList = new QListWidget(this);
    PhotoList->setObjectName(QStringLiteral("PhotoList"));
    PhotoList->setViewMode(QListView::IconMode);
    PhotoList->setIconSize(kPhotoThumbSize);
    // room for three caption lines under each thumbnail
    PhotoList->setGridSize(QSize(kPhotoThumbSize.width() + 16, kPhotoThumbSize.height() + 3 * fontMetrics().lineSpacing() + 16));
    PhotoList->setMovement(QListView::Static);
    PhotoList->setResizeMode(QListView::Adjust);
    PhotoList->setWordWrap(true);
    PhotoList->setUniformItemSizes(true);
    PhotoList->setSelectionMode(QAbstractItemView::SingleSelection);
    PhotoList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter catches Return and Enter on the list so that they open the current photo.
    PhotoList->installEventFilter(this);
    layout->addWidget(PhotoList, 1);
    // Fill decides which of the label and the list is visible; the list stays hidden until Fill
    // finds photos.
    PhotoList->hide();
    // The row of the clicked item is also its index in Shown, because Fill adds items in Shown's
    // order.
    connect(PhotoList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { OpenPhoto(PhotoList->row(item)); });
    // a photo that came after its measurement was saved: the page shows it without being opened anew
    connect(&TTableChanges::Instance(), &TTableChanges::Changed, this, [this](int kind, const QList<int>& ids) {
        // An empty id list means any entry may have changed. A hidden page is skipped because
        // showEvent reads it again anyway.
        if (kind == TYPE_ENTRY && isVisible() && (ids.isEmpty() || ids.contains(EntryId())))
            Fill();
    });
}

void TEntryPhotosPage::Fill() {
    // Keeps the id of the current photo before clearing, so the cursor can land on the same photo
    // after the re-read. It is 0 when no row is current.
    const qint64 current = PhotoList->currentRow() >= 0 && size_t(PhotoList->currentRow()) < Shown.size()
                               ? Shown[size_t(PhotoList->currentRow())].Id
                               : 0;
    // Both are cleared first, so a failed read shows only the failure text and no stale
    // thumbnails.
    PhotoList->clear();
    Shown.clear();
    QString failure;
    try {
        // Shown is only assigned when the read succeeds; a throw leaves it empty from the clear
        // above.
        Shown = ReadPhotoThumbs(EntryId());
    } catch (const std::exception& error) {
        failure = QStringLiteral("Снимки не прочитаны: ") + QString::fromUtf8(error.what());
    }
    for (const TPhoto& photo : Shown) {
        QPixmap thumb;
        // A thumbnail that does not decode as JPEG leaves a null pixmap, and its item is still
        // added with its caption.
        thumb.loadFromData(photo.Thumb, "JPEG");
        auto* item = new QListWidgetItem(QIcon(thumb), PhotoThumbCaption(photo), PhotoList);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        item->setToolTip(QStringLiteral("открыть снимок (щелчок или Enter)"));
        if (photo.Id == current)
            PhotoList->setCurrentItem(item);
    }
    // Falls back to the first row when the photo that was current is gone or no row was current.
    if (PhotoList->currentRow() < 0 && PhotoList->count() > 0)
        PhotoList->setCurrentRow(0);
    NoPhotosLbl->setText(failure.isEmpty() ? QStringLiteral("Снимков нет") : failure);
    NoPhotosLbl->setVisible(Shown.empty());
    PhotoList->setVisible(!Shown.empty());
}

void TEntryPhotosPage::OpenPhoto(int index) {
    // Guards against currentRow's -1 when Enter is pressed with no row current.
    if (index < 0 || size_t(index) >= Shown.size())
        return;
    const std::vector<TPhoto> photos = Shown; // the page may be read anew while the viewer is open
    TPhotoViewer viewer(photos, index, EntryId(), this);
    viewer.exec();
    // back on the photo last looked at
    const qint64 last = photos[size_t(viewer.Current())].Id;
    for (size_t i = 0; i < Shown.size(); ++i)
        if (Shown[i].Id == last)
            PhotoList->setCurrentRow(int(i));
}

void TEntryPhotosPage::showEvent(QShowEvent* event) {
    Fill(); // photos that came since the page was last looked at
    QWidget::showEvent(event);
}

bool TEntryPhotosPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PhotoList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OpenPhoto(PhotoList->currentRow());
            // Consuming the key keeps the list from handling Enter as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
