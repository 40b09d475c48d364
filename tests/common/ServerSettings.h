#pragma once

#include "Database.h"

#include <QStringList>

// The PostgreSQL connection that a libpq keyword string names ("host=… port=… user=… dbname=…", as VYK_TEST_PG and
// VYK_BENCH_PG give it); the keywords it does not know are left out.
inline TDatabaseSettings PostgresSettings(const QString& keywords) {
    TDatabaseSettings settings;
    settings.Driver = QStringLiteral("QPSQL");
    for (const QString& pair : keywords.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = pair.section(QLatin1Char('='), 0, 0), value = pair.section(QLatin1Char('='), 1);
        if (key == QLatin1String("host"))
            settings.Host = value;
        else if (key == QLatin1String("port"))
            settings.Port = value.toInt();
        else if (key == QLatin1String("user"))
            settings.User = value;
        else if (key == QLatin1String("dbname"))
            settings.Name = value;
    }
    return settings;
}
