#pragma once

#include <QString>
#include <QVariant>

class IniFile;

// The weighing station as templates name it, from [station] of config.ini: СТАНЦИЯ (name), СТАНЦИЯ_АДРЕС
// (address) and ВЕСОВЩИК (the operator who signs the card). False for any other name.
bool StationVariable(const IniFile& config, const QString& name, QVariant& value);
