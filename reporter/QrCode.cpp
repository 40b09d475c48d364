/*
 * Renders text as a QR code picture with libqrencode. The text is encoded as UTF-8 bytes at
 * error-correction level M, and each dark module becomes a black square of moduleSize pixels on a
 * white ground. An encoding failure gives a null image.
 */
#include "QrCode.h"

#include <QPainter>
#include <memory>
#include <qrencode.h>

QImage QrCodeImage(const QString& text, int moduleSize) {
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        return {};
    constexpr int kQuietModules = 4; // the white border readers need
    // Example: a 21-module code with moduleSize 4 gives (21 + 8) × 4 = 116 pixels a side.
    const int modules = code->width + 2 * kQuietModules;
    QImage image(modules * moduleSize, modules * moduleSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                painter.fillRect((x + kQuietModules) * moduleSize, (y + kQuietModules) * moduleSize, moduleSize, moduleSize,
                                 Qt::black);
    return image;
}
