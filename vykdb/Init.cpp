#include "Init.h"

#include "Output.h"
#include "Schema.h"

#include <QDir>

int Init(const TDatabaseSettings& settings) {
    if (settings.IsSqlite() && !QDir().mkpath(settings.Folder)) {
        Print(stderr, QStringLiteral("vykdb: cannot create the folder %1").arg(settings.Folder));
        return 1;
    }
    try {
        const QSqlDatabase db = OpenDatabase(settings, QStringLiteral("vykdb"), true);
        const QStringList existing = ExistingTables(db);
        if (!existing.isEmpty()) {
            Print(stderr, QStringLiteral("vykdb: %1 %2 already holds the tables %3; nothing was changed.")
                              .arg(settings.Driver, settings.Location(), existing.join(QStringLiteral(", "))));
            return 2;
        }
        CreateSchema(db, BuiltInSchema());
        Print(stdout, QStringLiteral("vykdb: created the tables %1 with their keys and indexes in %2 %3.")
                          .arg(SchemaTables().join(QStringLiteral(", ")), settings.Driver, settings.Location()));
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("vykdb: %1").arg(QString::fromUtf8(error.what())));
        CloseDatabase(QStringLiteral("vykdb"));
        return 1;
    }
    CloseDatabase(QStringLiteral("vykdb"));
    return 0;
}
