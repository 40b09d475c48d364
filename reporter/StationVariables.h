#pragma once

#include <QString>
#include <QVariant>

class IniFile;

// The weighing station as templates name it, from [station] of config.ini: СТАНЦИЯ (name) and СТАНЦИЯ_АДРЕС
// (address). False for any other name: ВЕСОВЩИК is whoever is signed in, never a setting.
bool StationVariable(const IniFile& config, const QString& name, QVariant& value);
