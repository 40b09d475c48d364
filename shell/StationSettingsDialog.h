#pragma once

#include <QDialog>

class IniFile;
class QLineEdit;

// "Оформление" → "Станция...": the station as the weighing card names it ([station] of config.ini): its name, its
// and address (the card is signed by the operator signed in). Saved at once; the next card shows it.
class TStationSettingsDialog : public QDialog {
    Q_OBJECT
public:
    TStationSettingsDialog(IniFile& config, QWidget* parent = nullptr);

    // Writes the two values; false (said to the operator, the dialog stays open) when config.ini cannot be written.
    bool SaveSettings();

    QLineEdit* NameEdit = nullptr;
    QLineEdit* AddressEdit = nullptr;

private:
    IniFile& Config;
};
