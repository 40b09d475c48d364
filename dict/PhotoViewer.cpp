/*
 * A dialog that shows an entry's photos one at a time, reading each image from storage only when
 * it is shown, and lets the operator step through them, zoom and save. ShowPhoto is the single
 * path for a change of photo: it reads the bytes, hands the decoded JPEG to the canvas, then
 * either refits or keeps the previous zoom, and refreshes the caption and the buttons. The zoom
 * itself lives in the canvas's scale. FitMode decides whether a window resize refits the photo,
 * and any explicit zoom clears it. Saving writes the stored bytes untouched, records an audit
 * event, and remembers the folder for the rest of the process.
 */
#include "PhotoViewer.h"

#include "AuditCapture.h"
#include "AuditTrail.h"
#include "PhotoCaptions.h"
#include "StorageServices.h"
#include "ZoomedImage.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// Each zoom step multiplies or divides the scale by 1.25: from 1.0, two steps in give 1.5625 and
// two steps out give 0.64. Every scale set here is clamped to the 5%–800% range below.
constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.05, kMaxZoom = 8.0;

QPushButton* ViewerButton(QWidget* parent, const char* name, const QString& text, const QString& tip) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    button->setAutoDefault(false); // Enter saves nothing by surprise
    return button;
}

// The folder the last photo was saved to, for the next one: photos of a dispute are usually gathered in one place.
QString& LastSaveFolder() {
    // A function-local static, shared by every viewer in the process. It stays empty until the
    // first save, and until then SaveAsClick falls back to the Pictures folder or the home folder.
    static QString folder;
    return folder;
}

} // namespace

// ShowPhoto clamps current, so an out-of-range value opens the first or last photo. With no photos
// nothing is read and Index stays -1.
TPhotoViewer::TPhotoViewer(std::vector<TPhoto> photos, int current, int entryId, QWidget* parent)
    : QDialog(parent), Photos(std::move(photos)), EntryId(entryId) {
    setObjectName(QStringLiteral("PhotoViewer"));
    setWindowTitle(QStringLiteral("Снимок"));
    resize(960, 700);
    auto* layout = new QVBoxLayout(this);
    PositionLbl = new QLabel(this);
    PositionLbl->setObjectName(QStringLiteral("PositionLbl"));
    layout->addWidget(PositionLbl);

    Scroll = new QScrollArea(this);
    Scroll->setObjectName(QStringLiteral("PhotoScroll"));
    Scroll->setAlignment(Qt::AlignCenter);
    Scroll->setBackgroundRole(QPalette::Dark);
    // Created without a parent; setWidget gives it to the scroll area, which then owns and deletes
    // it.
    Canvas = new TZoomedImage();
    Canvas->setObjectName(QStringLiteral("PhotoCanvas"));
    Scroll->setWidget(Canvas);
    // Filtering the viewport rather than the canvas catches Ctrl+wheel anywhere in the visible
    // area, including the margins around a small photo, and does so before the scroll area can
    // scroll with it.
    Scroll->viewport()->installEventFilter(this);
    layout->addWidget(Scroll, 1);

    CaptionLbl = new QLabel(this);
    CaptionLbl->setObjectName(QStringLiteral("CaptionLbl"));
    CaptionLbl->setWordWrap(true);
    CaptionLbl->setTextInteractionFlags(Qt::TextSelectableByMouse); // the hash is copied into a letter or a claim
    layout->addWidget(CaptionLbl);

    auto* buttons = new QHBoxLayout();
    PreviousBtn = ViewerButton(this, "PreviousBtn", QStringLiteral("◀ предыдущий"), QStringLiteral("предыдущий снимок (←, PageUp)"));
    NextBtn = ViewerButton(this, "NextBtn", QStringLiteral("следующий ▶"), QStringLiteral("следующий снимок (→, PageDown)"));
    ZoomOutBtn = ViewerButton(this, "ZoomOutBtn", QStringLiteral("−"), QStringLiteral("уменьшить (−, Ctrl+колесо)"));
    ZoomInBtn = ViewerButton(this, "ZoomInBtn", QStringLiteral("+"), QStringLiteral("увеличить (+, Ctrl+колесо)"));
    FitBtn = ViewerButton(this, "FitBtn", QStringLiteral("по размеру окна"), QStringLiteral("весь снимок в окне (0)"));
    SaveBtn = ViewerButton(this, "SaveBtn", QStringLiteral("Сохранить как JPEG..."),
                           QStringLiteral("записать снимок в файл таким, каким его прислала камера"));
    auto* closeBtn = ViewerButton(this, "CloseBtn", QStringLiteral("Закрыть"), QStringLiteral("закрыть (Esc)"));
    for (QPushButton* button : {PreviousBtn, NextBtn})
        buttons->addWidget(button);
    buttons->addStretch(1);
    for (QPushButton* button : {ZoomOutBtn, ZoomInBtn, FitBtn})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(closeBtn);
    layout->addLayout(buttons);

    connect(PreviousBtn, &QPushButton::clicked, this, &TPhotoViewer::Previous);
    connect(NextBtn, &QPushButton::clicked, this, &TPhotoViewer::Next);
    connect(ZoomOutBtn, &QPushButton::clicked, this, &TPhotoViewer::ZoomOut);
    connect(ZoomInBtn, &QPushButton::clicked, this, &TPhotoViewer::ZoomIn);
    connect(FitBtn, &QPushButton::clicked, this, &TPhotoViewer::Fit);
    connect(SaveBtn, &QPushButton::clicked, this, &TPhotoViewer::SaveAsClick);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);

    // shortcuts, not key handlers: the scroll area would take the arrows and pages for itself
    const auto keys = [this](std::initializer_list<QKeySequence> sequences, void (TPhotoViewer::*act)()) {
        // Each QShortcut is parented to the dialog, so it lives as long as the dialog does. Every
        // sequence in a list fires the same slot.
        for (const QKeySequence& sequence : sequences)
            connect(new QShortcut(sequence, this), &QShortcut::activated, this, act);
    };
    keys({QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_PageUp)}, &TPhotoViewer::Previous);
    keys({QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_PageDown)}, &TPhotoViewer::Next);
    // Key_Equal lets + work without Shift on layouts where + shares a key with =.
    keys({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)}, &TPhotoViewer::ZoomIn);
    keys({QKeySequence(Qt::Key_Minus), QKeySequence(Qt::CTRL | Qt::Key_Minus)}, &TPhotoViewer::ZoomOut);
    keys({QKeySequence(Qt::Key_0), QKeySequence(Qt::CTRL | Qt::Key_0)}, &TPhotoViewer::Fit);

    // Called last because ShowPhoto updates the labels and every button, so all of them must
    // already exist.
    ShowPhoto(current);
}

void TPhotoViewer::ShowPhoto(int index) {
    if (Photos.empty())
        return;
    // Example: with 4 photos, an index of 4 becomes 3 and -1 becomes 0. The Previous and Next
    // buttons are disabled at the ends anyway.
    Index = std::clamp(index, 0, int(Photos.size()) - 1);
    QString failure;
    try {
        // A read failure leaves Bytes empty. The canvas then gets a null image, Save is disabled,
        // and the error text replaces the caption once ShowCaption has run.
        Bytes = ReadPhotoImage(Photos[size_t(Index)].Id);
    } catch (const std::exception& error) {
        Bytes.clear();
        failure = QString::fromUtf8(error.what());
    }
    // The scale is read before SetImage, so the previous photo's zoom is the one reapplied when
    // not fitting.
    const double zoom = Zoom();
    // fromData gives a null image both for empty bytes and for bytes that do not decode;
    // ShowCaption tells these two cases apart by Bytes.
    Canvas->SetImage(QImage::fromData(Bytes, "JPEG"));
    if (FitMode)
        ApplyFit();
    else
        Canvas->SetScale(zoom); // the next photo of the same camera compares best at the same zoom
    ShowCaption();
    // This overwrites everything ShowCaption wrote, including its no-image text.
    if (!failure.isEmpty())
        CaptionLbl->setText(QStringLiteral("Снимок не прочитан: ") + failure);
    ShowButtons();
}

void TPhotoViewer::Next() { ShowPhoto(Index + 1); }

void TPhotoViewer::Previous() { ShowPhoto(Index - 1); }

double TPhotoViewer::Zoom() const { return Canvas->Scale(); }

const QImage& TPhotoViewer::Image() const { return Canvas->Image(); }

// Zooms about the middle of the visible area, so the point of the photo shown there stays in
// place.
void TPhotoViewer::ZoomIn() { SetZoom(Zoom() * kZoomStep, QRectF(Scroll->viewport()->rect()).center()); }

void TPhotoViewer::ZoomOut() { SetZoom(Zoom() / kZoomStep, QRectF(Scroll->viewport()->rect()).center()); }

void TPhotoViewer::Fit() {
    FitMode = true;
    ApplyFit();
}

// Example: a 1920×1080 photo in a 960×600 room gives min(0.5, 0.556) = 0.5. FitMode is left as it
// is here, so later resizes keep calling this.
void TPhotoViewer::ApplyFit() {
    const QImage& image = Canvas->Image();
    // Also guards the divisions below against a zero width or height.
    if (image.isNull())
        return;
    // the room without scroll bars: a fitted photo needs none
    const QSize room = Scroll->maximumViewportSize();
    const double scale = std::min(double(room.width()) / image.width(), double(room.height()) / image.height());
    Canvas->SetScale(std::clamp(scale, kMinZoom, kMaxZoom));
    ShowButtons(); // the zoom it came to
}

void TPhotoViewer::SetZoom(double zoom, QPointF anchor) {
    if (Canvas->Image().isNull())
        return;
    FitMode = false;
    // the point of the photo under the anchor stays under it
    const double before = Zoom();
    // The anchor, mapped into canvas coordinates and divided by the old scale, gives the anchor's
    // position in photo pixels. Example: at scale 1, an anchor 100 px into the canvas gives 100;
    // at 1.25 the scroll bar is set to 125 minus the anchor's x, which keeps that pixel under the
    // anchor.
    const QPointF onPhoto = QPointF(Canvas->mapFrom(Scroll->viewport(), anchor.toPoint())) / before;
    // Zoom() is read back after this call, so the scroll values use the clamped scale and not the
    // requested one.
    Canvas->SetScale(std::clamp(zoom, kMinZoom, kMaxZoom));
    Scroll->horizontalScrollBar()->setValue(int(std::lround(onPhoto.x() * Zoom() - anchor.x())));
    Scroll->verticalScrollBar()->setValue(int(std::lround(onPhoto.y() * Zoom() - anchor.y())));
    ShowButtons();
}

// Every Ctrl+wheel on the viewport is consumed, even one with no vertical delta, so the scroll
// area never scrolls while Ctrl is held. Only the sign of the delta counts: one step per event,
// however large the delta.
bool TPhotoViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int steps = wheel->angleDelta().y();
            if (steps != 0)
                SetZoom(steps > 0 ? Zoom() * kZoomStep : Zoom() / kZoomStep, wheel->position());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPhotoViewer::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Only in fit mode; a photo zoomed by hand keeps its scale when the window changes size.
    if (FitMode)
        ApplyFit();
}

void TPhotoViewer::ShowCaption() {
    // This needs a valid Index. It is reached only from ShowPhoto, after the check that Photos is
    // not empty.
    const TPhoto& photo = Photos[size_t(Index)];
    setWindowTitle(QStringLiteral("Снимок %1 из %2 — %3").arg(Index + 1).arg(Photos.size()).arg(PhotoCameraName(photo)));
    QString text = QStringLiteral("%1 · %2 · %3")
                       .arg(PhotoCameraName(photo), FixationName(photo.WeighType, photo.WeighNum),
                            photo.TakenAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz")));
    // Empty bytes are shown as an image deleted from the database. After a read error, ShowPhoto
    // replaces this text with the error.
    if (Bytes.isEmpty()) {
        CaptionLbl->setText(text + QStringLiteral("\nизображения нет: снимок удалён из базы данных"));
        return;
    }
    const QImage& image = Canvas->Image();
    // Example: 1536 bytes give (1536+512)/1024 = 2 KB, rounded to the nearest KB, and anything
    // under 512 bytes still shows 1 KB. The size falls back to the recorded width and height when
    // the bytes do not decode. Only the first 16 characters of the hash are shown.
    text += QStringLiteral("\n%1×%2, %3 КБ · SHA-256 %4…")
                .arg(image.isNull() ? photo.Width : image.width())
                .arg(image.isNull() ? photo.Height : image.height())
                .arg(std::max<qsizetype>(1, (Bytes.size() + 512) / 1024))
                .arg(QString::fromLatin1(photo.Sha256.left(16)));
    // a stored image replaced since it was taken is told here, not only by the database check
    if (PhotoHash(Bytes) != photo.Sha256.trimmed())
        text += QStringLiteral("\nизображение не совпадает с записанным при съёмке: его SHA-256 другой");
    else if (image.isNull())
        text += QStringLiteral("\nизображение не читается как JPEG");
    CaptionLbl->setText(text);
}

void TPhotoViewer::ShowButtons() {
    // A scale of 0.64 shows as "масштаб 64%". The zoom part is left out when there is no image.
    PositionLbl->setText(QStringLiteral("Снимок %1 из %2").arg(Index + 1).arg(Photos.size()) +
                         (Canvas->Image().isNull() ? QString()
                                                   : QStringLiteral(" · масштаб %1%").arg(std::lround(Zoom() * 100))));
    PreviousBtn->setEnabled(Index > 0);
    NextBtn->setEnabled(Index + 1 < int(Photos.size()));
    const bool shown = !Canvas->Image().isNull();
    // The zoom buttons are disabled at the clamp bounds, so a step that would change nothing
    // cannot be taken.
    ZoomInBtn->setEnabled(shown && Zoom() < kMaxZoom);
    ZoomOutBtn->setEnabled(shown && Zoom() > kMinZoom);
    FitBtn->setEnabled(shown);
    // Save depends on the bytes and not on decoding, so an image that fails to decode can still be
    // written out.
    SaveBtn->setEnabled(!Bytes.isEmpty());
}

QString TPhotoViewer::DefaultFileName() const {
    // Index is -1 only when there are no photos.
    if (Index < 0)
        return {};
    // Example: entry 17, camera 2, third photo gives "снимок-17-2-3.jpg".
    return QStringLiteral("снимок-%1-%2-%3.jpg").arg(EntryId).arg(Photos[size_t(Index)].Camera).arg(Index + 1);
}

void TPhotoViewer::SaveAsClick() {
    if (Bytes.isEmpty())
        return;
    QString folder = LastSaveFolder();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // A remembered folder or Pictures folder that no longer exists falls back to the home folder.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить снимок"), QDir(folder).filePath(DefaultFileName()),
                                                QStringLiteral("Снимки JPEG (*.jpg *.jpeg)"));
    if (path.isEmpty())
        return;
    // Only a name with no suffix at all gets ".jpg"; any other suffix the operator typed is kept.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".jpg");
    // The folder is remembered before writing, so it is kept for the next try even when the write
    // fails.
    LastSaveFolder() = QFileInfo(path).absolutePath();
    SaveTo(path);
}

bool TPhotoViewer::SaveTo(const QString& path) {
    // the bytes as stored, never re-encoded: their SHA-256 is the one the audit and the database keep
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any existing file as it was. A short write is caught by comparing the
    // count written with the size.
    if (!file.open(QIODevice::WriteOnly) || file.write(Bytes) != Bytes.size() || !file.commit()) {
        QMessageBox::critical(this, QStringLiteral("Снимок"),
                              QStringLiteral("Снимок не записан в %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    // a photo that left the program is in the audit, as a report that did
    const TPhoto& photo = Photos[size_t(Index)];
    // The hash is computed again from the bytes written, not taken from the photo's record. An
    // audit failure is reported but the save stands: the file exists, so the result is still true.
    try {
        // on no row: the photo's row itself did not change
        RecordAuditEvent(AuditAct::Export, {}, 0, {},
                         QStringLiteral("снимок=%1\nзапись=%2\nsha256=%3\nкуда=%4\n")
                             .arg(photo.Id)
                             .arg(EntryId)
                             .arg(QString::fromLatin1(PhotoHash(Bytes)), QDir::toNativeSeparators(path)));
    } catch (const std::exception& error) {
        ReportStorageError(QString::fromUtf8(error.what()) + QStringLiteral("\n@ TPhotoViewer::SaveTo"),
                           QStringLiteral("Сохранение снимка не записано в журнал изменений"));
    }
    return true;
}
