#pragma once

#include "Photos.h"

#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class TZoomedImage;

// One photo of an entry at full size, and the entry's others one after another: zoom (buttons, + − 0, Ctrl+wheel),
// previous and next (buttons, arrows, PageUp/PageDown), what the photo is, and the image saved as the camera sent it.
class TPhotoViewer : public QDialog {
    Q_OBJECT
public:
    // photos: the entry's, as their thumbnails were read (no images); the image of each is read when it is shown.
    TPhotoViewer(std::vector<TPhoto> photos, int current, int entryId, QWidget* parent = nullptr);

    void ShowPhoto(int index);
    void Next();
    void Previous();
    void ZoomIn();
    void ZoomOut();
    // The whole photo in the window, following the window's size until zoomed otherwise.
    void Fit();
    // Asks where to, then writes the image.
    void SaveAsClick();
    // Writes the image exactly as stored; false (said to the operator) when the file cannot be written.
    bool SaveTo(const QString& path);
    // "снимок-<entry>-<camera>-<n>.jpg", n the photo's place among the entry's.
    QString DefaultFileName() const;

    int Current() const { return Index; }
    double Zoom() const;
    bool Fitting() const { return FitMode; }
    const QImage& Image() const;
    const QByteArray& Jpeg() const { return Bytes; }

    TZoomedImage* Canvas = nullptr;
    QScrollArea* Scroll = nullptr;
    QLabel* CaptionLbl = nullptr;
    QLabel* PositionLbl = nullptr; // "Снимок 2 из 4 · масштаб 50%"
    QPushButton* PreviousBtn = nullptr;
    QPushButton* NextBtn = nullptr;
    QPushButton* ZoomOutBtn = nullptr;
    QPushButton* ZoomInBtn = nullptr;
    QPushButton* FitBtn = nullptr;
    QPushButton* SaveBtn = nullptr;

protected:
    // Ctrl+wheel over the photo zooms about the point under the mouse.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetZoom(double zoom, QPointF anchor);
    void ApplyFit();
    void ShowCaption();
    void ShowButtons();

    std::vector<TPhoto> Photos;
    int Index = -1;
    int EntryId;
    QByteArray Bytes; // the shown photo's image as stored
    bool FitMode = true;
};
