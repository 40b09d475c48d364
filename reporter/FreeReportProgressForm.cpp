/*
 * Builds the frameless, always-on-top progress window and runs the preparation from its timer. The
 * owner sets Prepare, starts Timer and calls exec. The 100 ms timer fires inside the window's
 * modal loop, and the first tick that finds the window visible stops the timer, runs Prepare and
 * ends the loop with accept or reject.
 */
#include "FreeReportProgressForm.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

TFreeReportProgressForm::TFreeReportProgressForm(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog) {
    setObjectName(QStringLiteral("FreeReportProgressForm"));
    setProperty("closesItself", true); // a window nobody answers: it closes when the work is done
    setFixedSize(394, 97);
    auto* layout = new QHBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(48, 48));
    layout->addWidget(picture);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    auto* panelLayout = new QHBoxLayout(panel);
    InfoLabel = new QLabel(panel);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->setAlignment(Qt::AlignCenter);
    InfoLabel->setWordWrap(true);
    panelLayout->addWidget(InfoLabel);
    layout->addWidget(panel, 1);
    Timer.setInterval(100);
    connect(&Timer, &QTimer::timeout, this, &TFreeReportProgressForm::TimerTick);
}

void TFreeReportProgressForm::TimerTick() {
    // Ticks that come before the window is shown are skipped, so preparation never starts behind
    // an undrawn window.
    if (!isVisible())
        return;
    // Stopped first so the work runs once, however long Prepare takes.
    Timer.stop();
    if (Prepare && Prepare())
        accept();
    else
        reject();
}
