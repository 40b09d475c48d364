/*
 * Builds the modal warning dialog and shows warnings one at a time. Present queues each warning. A
 * report that arrives while the dialog is open is queued, not shown on top, and the first call
 * shows every queued warning in turn until the queue is empty.
 */
#include "WarningForm.h"

#include "Fonts.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

QFrame* MakeFrame(QWidget* parent, const char* name, const QRect& geometry) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(geometry);
    return frame;
}

QLabel* MakeTextLabel(QWidget* parent, const char* name, const QRect& geometry) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Selectable so the operator can copy the details, and plain text so markup in them shows as
    // written.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse); // the operator may copy the details
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TWarningForm::TWarningForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("WarningForm"));
    setWindowTitle(QStringLiteral("Нештатная ситуация"));
    setFont(DesignFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(353, 233);
    setModal(true);

    AlarmBox = new QFrame(this);
    AlarmBox->setObjectName(QStringLiteral("AlarmBox"));
    AlarmBox->setGeometry(16, 16, 49, 49);
    AlarmBox->setStyleSheet(QStringLiteral("background-color: red;"));

    ExclamationMarkLbl = new QLabel(QStringLiteral("!"), this);
    ExclamationMarkLbl->setObjectName(QStringLiteral("ExclamationMarkLbl"));
    // One pixel inside the red square, so the mark sits centred on it.
    ExclamationMarkLbl->setGeometry(17, 17, 47, 47);
    ExclamationMarkLbl->setAlignment(Qt::AlignCenter);
    ExclamationMarkLbl->setFont(DesignPixelFont(QStringLiteral("Tahoma"), 37, true));
    ExclamationMarkLbl->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    MessageFrame = MakeFrame(this, "MessageFrame", QRect(80, 16, 257, 49));
    // Each label sits 8 px inside its frame: frame 80,16 at 257×49, label 88,24 at 241×33.
    MessageLbl = MakeTextLabel(this, "MessageLbl", QRect(88, 24, 241, 33));
    InfoFrame = MakeFrame(this, "InfoFrame", QRect(80, 80, 257, 97));
    InfoLbl = MakeTextLabel(this, "InfoLbl", QRect(88, 88, 241, 81));

    CloseBtn = new QPushButton(QStringLiteral("закрыть"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setGeometry(256, 192, 81, 25);
    // Reject ends exec(), and Present's loop goes on to the next queued warning.
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject); // Esc rejects as well
}

void TWarningForm::Present(const QString& message, const QString& info) {
    Queue.append({message, info});
    if (Showing)
        return; // the call that opened the window shows this one next
    Showing = true;
    while (!Queue.isEmpty()) {
        const Warning warning = Queue.takeFirst();
        MessageLbl->setText(warning.Message);
        InfoLbl->setText(warning.Info);
        // The full details also appear as a tooltip, since a long text can run past the fixed
        // label.
        InfoLbl->setToolTip(warning.Info);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        exec();
    }
    // Cleared only once the queue is empty, so the next report opens the window again.
    Showing = false;
}
