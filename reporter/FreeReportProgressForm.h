#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>

class QLabel;

// The small window shown while a report is prepared. The preparation runs from its first timer tick after it has
// become visible, inside its own modal loop, so the screen stays drawn; it closes itself with the result.
class TFreeReportProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TFreeReportProgressForm(QWidget* parent = nullptr);

    // Runs the preparation; true when it returned true.
    std::function<bool()> Prepare;
    QLabel* InfoLabel = nullptr;
    QTimer Timer;

    void TimerTick();
};
