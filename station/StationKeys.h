#pragma once

#include <QObject>

class QAbstractButton;
class QKeyEvent;
class QWidget;
class TMeasurerForm;

// The station's keys, where the operator is at the station: the focus in the station (docked or floating), or at
// the journal in front of the main window's workspace. Never with nothing focused, in a text box, or in another
// window of the workspace (a reference book, a selection list, an editor); there a key stays the focused control's.
//   Space    fixes: the vehicle in whole-vehicle mode, the next axle at the axle page
//   1–9      the axle-group buttons; Shift+1–3 the bogie buttons
//   F2, Ctrl+S  "записать"; Esc "сброс", asking when fixed weighings would be lost
//   F5–F9    the weighing mode: by axle, whole vehicle, axle groups, bogies, automatic
class TStationKeys : public QObject {
    Q_OBJECT
public:
    explicit TStationKeys(TMeasurerForm& station);
    ~TStationKeys() override;

    // Acts on a key meant for the station; false when the key is not the station's.
    bool Press(const QKeyEvent& key);
    // Whether a key pressed with the focus on this widget may be the station's.
    bool ForStation(const QWidget* focus) const;

    // The caps drawn on the station's buttons.
    static QString AxleKey(int button) { return QString::number(button + 1); }
    static QString BogieKey(int button) { return QStringLiteral("⇧%1").arg(button + 1); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The button a key presses at the station's page now; null for a key that is not the station's.
    QAbstractButton* ButtonFor(const QKeyEvent& key) const;
    // The weighing mode F5–F9 choose; -1 for another key.
    static int ModeFor(const QKeyEvent& key);
    // The bogie button that Shift and a digit key name, whatever the layout put on the digit: -1 for none.
    static int ShiftedDigit(const QKeyEvent& key);
    TMeasurerForm& Station;
};

// A small cap in the corner of a button that names its key.
void AddKeyCap(QWidget* button, const QString& key);
