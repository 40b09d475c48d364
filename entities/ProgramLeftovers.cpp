#include "ProgramLeftovers.h"

#include "DatabaseBackup.h"
#include "Leftovers.h"
#include "UserFolders.h"

#include <QDir>
#include <QFileInfo>

QStringList RemoveProgramLeftovers(const TDatabaseSettings& settings, const QString& configDir) {
    QStringList folders{QFileInfo(QDir::cleanPath(configDir)).absolutePath(),
                        QString::fromStdString(ExpandUserFolders("$XDG_STATE_HOME/tarvis"))};
    if (settings.IsSqlite())
        folders << QFileInfo(settings.SqliteFile()).absolutePath() << DailyBackupFolder(settings);
    QStringList removed;
    for (const QString& folder : folders)
        removed += RemoveLeftoverParts(folder);
    return removed;
}
