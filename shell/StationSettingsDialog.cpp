/*
 * Edits the name and address in the [station] section of config.ini through two line edits,
 * prefilled from the file and empty when a key is absent. Save writes both values trimmed through
 * SaveSettings and closes the dialog only when both writes succeed. Cancel closes it without
 * writing.
 */
#include "StationSettingsDialog.h"

#include "IniFile.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString kSection = QStringLiteral("station");

// Each edit gets an object name, so it can be found by name, and a width of at least 360 px.
QLineEdit* SettingEdit(QWidget* parent, const char* name, const QString& value) {
    auto* edit = new QLineEdit(value, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumWidth(360);
    return edit;
}

} // namespace

TStationSettingsDialog::TStationSettingsDialog(IniFile& config, QWidget* parent) : QDialog(parent), Config(config) {
    setObjectName(QStringLiteral("StationSettingsDialog"));
    setWindowTitle(QStringLiteral("Станция"));
    auto* form = new QFormLayout(this);
    NameEdit = SettingEdit(this, "NameEdit", Config.ReadString(kSection, QStringLiteral("name"), QString()));
    AddressEdit = SettingEdit(this, "AddressEdit", Config.ReadString(kSection, QStringLiteral("address"), QString()));
    form->addRow(QStringLiteral("Название станции"), NameEdit);
    form->addRow(QStringLiteral("Адрес"), AddressEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("Сохранить"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    form->addRow(buttons);
    // accepted goes through SaveSettings and not straight to accept, so a failed write keeps the
    // dialog open with the typed text.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (SaveSettings())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TStationSettingsDialog::SaveSettings() {
    // && stops at the first failed write: if name fails, address is not tried; if address fails,
    // name is already written.
    const bool written = Config.WriteString(kSection, QStringLiteral("name"), NameEdit->text().trimmed()) &&
                         Config.WriteString(kSection, QStringLiteral("address"), AddressEdit->text().trimmed());
    if (!written)
        QMessageBox::critical(this, QStringLiteral("Станция"),
                              QStringLiteral("Не удалось записать %1: проверьте права на папку настроек.").arg(Config.FileName()));
    return written;
}
