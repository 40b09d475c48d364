#include "StationKeys.h"

#include "MeasurerForm.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTextEdit>
#include <QToolButton>

TStationKeys::TStationKeys(TMeasurerForm& station) : Station(station) {
    qApp->installEventFilter(this);
    AddKeyCap(Station.SaveBtn, QStringLiteral("F2"));
    AddKeyCap(Station.ResetBtn, QStringLiteral("Esc"));
    AddKeyCap(Station.FixAxleBtn, QStringLiteral("Пробел"));
    AddKeyCap(Station.FixVehicleBtn, QStringLiteral("Пробел"));
    for (int i = 0; i < 9; ++i)
        AddKeyCap(Station.AxleButtons[size_t(i)], AxleKey(i));
    for (int i = 0; i < 3; ++i)
        AddKeyCap(Station.BogieButtons[size_t(i)], BogieKey(i));
    Station.SaveBtn->setToolTip(QStringLiteral("записать измерение (F2, Ctrl+S)"));
    for (int mode = 0; mode <= MODE_AUTO; ++mode)
        Station.FixPageControl->setTabToolTip(mode, QStringLiteral("%1 (F%2)").arg(Station.Modes[size_t(mode)].Description).arg(mode + 5));
    Station.ResetBtn->setToolTip(QStringLiteral("сбросить измерение (Esc)"));
}

TStationKeys::~TStationKeys() {
    if (qApp)
        qApp->removeEventFilter(this);
}

namespace {

// The window of the workspace that holds widget (the child of the workspace on its way up); null outside it.
const QWidget* WorkspacePage(const QWidget* widget) {
    for (; widget && widget->parentWidget(); widget = widget->parentWidget())
        if (widget->parentWidget()->property("workspace").toBool())
            return widget;
    return nullptr;
}

// The window in front in the workspace of the main window.
const QWidget* FrontPage(const QWidget* mainWindow) {
    for (const QWidget* child : mainWindow->findChildren<QWidget*>())
        if (child->property("workspace").toBool())
            if (const auto* stack = qobject_cast<const QStackedLayout*>(child->layout()))
                return stack->currentWidget();
    return nullptr;
}

} // namespace

bool TStationKeys::ForStation(const QWidget* focus) const {
    // with nothing focused the operator cannot see where a key goes: a plate typed into a box that lost its focus
    // must never fix the lorry on the scales
    if (!focus)
        return false;
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
        qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus))
        return false; // typing goes where it is typed
    if (const auto* combo = qobject_cast<const QComboBox*>(focus); combo && combo->isEditable())
        return false;
    if (qobject_cast<const QMenuBar*>(focus))
        return false; // after Alt the menu bar has the keys: Esc leaves it, Space opens a menu
    for (const QWidget* widget = focus; widget; widget = widget->parentWidget())
        if (widget->property("ownKeys").toBool())
            return false;
    if (focus == &Station || Station.isAncestorOf(focus))
        return true;
    // Elsewhere in the main window, only at the journal: the focus in the journal in front, or outside the
    // workspace (the navigator) while the journal is in front. Never from a reference book, a selection list or an
    // editor, whatever lies in front.
    const QWidget* mainWindow = Station.parentWidget() ? Station.parentWidget()->window() : nullptr;
    if (!mainWindow || focus->window() != mainWindow)
        return false; // a dialog, the preview, another top-level window
    const QWidget* front = FrontPage(mainWindow);
    const QWidget* page = WorkspacePage(focus);
    return front && front->property("journal").toBool() && (!page || page == front);
}

int TStationKeys::ModeFor(const QKeyEvent& key) {
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key.key() < Qt::Key_F5 || key.key() > Qt::Key_F9)
        return -1;
    return key.key() - Qt::Key_F5;
}

int TStationKeys::ShiftedDigit(const QKeyEvent& key) {
    if (!(key.modifiers() & Qt::ShiftModifier))
        return -1;
    switch (key.key()) {
    case Qt::Key_1:
    case Qt::Key_Exclam: return 0;
    case Qt::Key_2:
    case Qt::Key_At:       // the US layout
    case Qt::Key_QuoteDbl: // the Russian layout
        return 1;
    case Qt::Key_3:
    case Qt::Key_NumberSign:
    case 0x2116: // "№", the Russian layout
        return 2;
    default: return -1;
    }
}

QAbstractButton* TStationKeys::ButtonFor(const QKeyEvent& key) const {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    const int current = Station.FixPageControl->currentIndex();
    if (const int bogie = ShiftedDigit(key); bogie >= 0)
        return current == MODE_BOGIE ? Station.BogieButtons[size_t(bogie)] : nullptr;
    if ((key.key() == Qt::Key_F2 && modifiers == Qt::NoModifier) || (key.key() == Qt::Key_S && modifiers == Qt::ControlModifier))
        return Station.SaveBtn;
    if (modifiers != Qt::NoModifier)
        return nullptr;
    if (key.key() >= Qt::Key_1 && key.key() <= Qt::Key_9)
        return current == MODE_AXLES ? Station.AxleButtons[size_t(key.key() - Qt::Key_1)] : nullptr;
    if (key.key() == Qt::Key_Space && current == MODE_AXLE)
        return Station.FixAxleBtn;
    if (key.key() == Qt::Key_Space && current == MODE_VEHICLE)
        return Station.FixVehicleBtn;
    return nullptr;
}

bool TStationKeys::Press(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Escape && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!Station.ResetBtn->isEnabled())
            return false; // nothing to reset: Esc stays whatever else it is
        if (!key.isAutoRepeat())
            Station.ResetAsked();
        return true;
    }
    if (const int mode = ModeFor(key); mode >= 0) {
        // a mode that cannot be chosen now (in the middle of a vehicle) is refused as its tab is
        if (!Station.FixPageControl->isTabEnabled(mode) || !Station.FixPageControl->isTabVisible(mode)) {
            QApplication::beep();
            return true;
        }
        Station.FixPageControl->setCurrentIndex(mode);
        return true;
    }
    QAbstractButton* button = ButtonFor(key);
    if (!button)
        return false;
    if (key.isAutoRepeat())
        return true; // a key held down presses once
    if (button->isEnabled() && button->isVisible()) {
        button->click();
        return true;
    }
    // not now (a moving weight, the lock-out, nothing to save): said with a beep where the focus is in the station;
    // elsewhere the key stays the focused control's
    if (!Station.isAncestorOf(QApplication::focusWidget()))
        return false;
    QApplication::beep();
    return true;
}

bool TStationKeys::eventFilter(QObject* watched, QEvent* event) {
    // a key goes to the focus widget and, unused, on to its parents: the station looks at it once, at the first
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && Station.isVisible()) {
        QWidget* focus = QApplication::focusWidget();
        if (watched == focus || (!focus && watched == QApplication::activeWindow())) {
            if (ForStation(focus) && Press(*static_cast<QKeyEvent*>(event)))
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void AddKeyCap(QWidget* button, const QString& key) {
    auto* cap = new QLabel(key, button);
    cap->setObjectName(QStringLiteral("KeyCap"));
    cap->setAttribute(Qt::WA_TransparentForMouseEvents);
    // readable at arm's length: 11 px, dark on the button's face
    QFont font = cap->font();
    font.setPixelSize(11);
    cap->setFont(font);
    QPalette palette = cap->palette();
    palette.setColor(QPalette::WindowText, QColor(32, 32, 32));
    cap->setPalette(palette);
    cap->move(3, 1);
    cap->adjustSize();
}
