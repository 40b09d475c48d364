#pragma once

#include <QLocale>
#include <QString>

// Kilograms as the station writes tonnes: "12,35" with decimals places, a Russian decimal comma.
inline QString TonnesText(qint64 kilograms, int decimals) {
    return QLocale(QLocale::Russian).toString(double(kilograms) / 1000.0, 'f', decimals);
}
