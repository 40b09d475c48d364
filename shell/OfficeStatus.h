#pragma once

#include <QObject>
#include <QTimer>

class QLabel;
class QStatusBar;

// The office's line about its sites in the status bar: which site it hears nothing from, and since when
// ("Площадка «Порт»: нет данных с 14:02"), in red; nothing while every site is up to date. Read from the office's
// database every few seconds, and each time rows arrive.
class TOfficeStatus : public QObject {
    Q_OBJECT
public:
    explicit TOfficeStatus(QStatusBar* bar);
    // Reads the sites' states now.
    void Update();
    QString Text() const;

    static constexpr int kIntervalMs = 15000;

private:
    QLabel* Label = nullptr;
    QTimer Timer;
};
