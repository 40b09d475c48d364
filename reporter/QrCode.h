#pragma once

#include <QImage>
#include <QString>

// The QR code of text (UTF-8, error correction M) as a black-on-white picture with its quiet zone, moduleSize
// pixels per module, for a picture object of a report; a null image when the text is too long for a QR code.
QImage QrCodeImage(const QString& text, int moduleSize = 8);
