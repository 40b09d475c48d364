#include "ProgramLeftovers.h"

#include "DatabaseBackup.h"
#include "Leftovers.h"
#include "UserFolders.h"

#include <QDir>
#include <QFileInfo>

QStringList RemoveProgramLeftovers(const TDatabaseSettings& settings, const QString& configDir) {
    // only names the program writes: a folder it shares with the user (the configuration's parent may be the home
    // folder) holds nothing else of its
    const QFileInfo config(QDir::cleanPath(QFileInfo(configDir).absoluteFilePath()));
    QStringList removed = RemoveUnfinished(config.absolutePath(), config.fileName());
    removed += RemoveUnfinishedLike(QString::fromStdString(ExpandUserFolders("$XDG_STATE_HOME/tarvis")),
                                       {QStringLiteral("before-restore-*.dump")});
    if (settings.IsSqlite()) {
        const QFileInfo database(settings.SqliteFile());
        removed += RemoveUnfinishedLike(database.absolutePath(), {database.fileName() + QStringLiteral(".backup-*")});
        removed += RemoveUnfinishedLike(DailyBackupFolder(settings),
                                           {database.completeBaseName() + QStringLiteral("-*.sqlite"),
                                            QStringLiteral("before-restore-*.sqlite"), QStringLiteral("restore-*")});
    }
    return removed;
}
