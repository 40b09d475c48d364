#pragma once

#include <QImage>
#include <QWidget>

// An image drawn at a scale, as large as the scaled image: put in a scroll area, it pans. Only the part in view is
// drawn, so a large photo at a high zoom costs no memory beyond the image itself.
class TZoomedImage : public QWidget {
    Q_OBJECT
public:
    explicit TZoomedImage(QWidget* parent = nullptr);

    void SetImage(const QImage& image);
    const QImage& Image() const { return Picture; }
    void SetScale(double scale);
    double Scale() const { return Factor; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage Picture;
    double Factor = 1.0;
};
