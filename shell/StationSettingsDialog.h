#pragma once

#include <QDialog>

class IniFile;
class QLineEdit;

// "Оформление" → "Станция...": the station as the weighing card names it ([station] of config.ini): its name, its
// address and the operator who signs the card. Saved at once; the next card shows it.
class TStationSettingsDialog : public QDialog {
    Q_OBJECT
public:
    TStationSettingsDialog(IniFile& config, QWidget* parent = nullptr);

    // Writes the three values; false (said to the operator, the dialog stays open) when config.ini cannot be written.
    bool SaveSettings();

    QLineEdit* NameEdit = nullptr;
    QLineEdit* AddressEdit = nullptr;
    QLineEdit* OperatorEdit = nullptr;

private:
    IniFile& Config;
};
