/*
 * Maps the template names СТАНЦИЯ and СТАНЦИЯ_АДРЕС, in any letter case, to the name and address
 * keys of the [station] section. A missing key still yields an empty string and true. Any other
 * name returns false and leaves value untouched.
 */
#include "StationVariables.h"

#include "IniFile.h"

bool StationVariable(const IniFile& config, const QString& name, QVariant& value) {
    const QString upper = name.toUpper();
    if (upper == u"СТАНЦИЯ")
        value = config.ReadString(QStringLiteral("station"), QStringLiteral("name"), QString());
    else if (upper == u"СТАНЦИЯ_АДРЕС")
        value = config.ReadString(QStringLiteral("station"), QStringLiteral("address"), QString());
    else
        return false;
    return true;
}
