/*
 * Gives the version the build set, or "-" when it set none.
 */
#include "Version.h"

#ifndef VYK_VERSION
#define VYK_VERSION ""
#endif

QString GetVersionString() {
    const QString version = QStringLiteral(VYK_VERSION);
    return version.isEmpty() ? QStringLiteral("-") : version;
}
