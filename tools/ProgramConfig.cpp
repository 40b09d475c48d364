#include "ProgramConfig.h"

#include "IniFile.h"
#include "Leftovers.h"
#include "Logger.h"
#include "UserFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

bool CopyFolder(const QString& from, const QString& to) {
    if (!QDir().mkpath(to))
        return false;
    QDirIterator files(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (files.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(source, target))
            return false;
        // the template is read-only where it is installed; the user's copy must be theirs to change
        if (!files.fileInfo().isDir())
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return QDir().mkpath(to + QStringLiteral("/database"));
}

} // namespace

bool MakeConfigFromTemplate(const QString& from, const QString& to) {
    const QString target = QDir::cleanPath(to);
    if (!QFileInfo(from).isDir() || QFileInfo::exists(target))
        return false;
    // a copy broken off by an earlier start is thrown away; this start's copy has a name of its own, so a second
    // program started at the same moment cannot take it half made
    RemoveUnfinished(QFileInfo(target).path(), QFileInfo(target).fileName());
    const QString part = UnfinishedName(target);
    QDir(part).removeRecursively();
    const bool copied = CopyFolder(from, part);
    if (copied && QDir().rename(part, target))
        return true;
    QDir(part).removeRecursively();
    return copied && QFileInfo(target).isDir(); // the other program's copy is as good as ours
}

QString LogDirOf(const QString& programFolder) {
    const QString configured =
        IniFile(programFolder + QStringLiteral("vyk.ini")).ReadString(QStringLiteral("log"), QStringLiteral("dir"), QString());
    if (configured.isEmpty())
        return {};
    const QString folder = QString::fromStdString(ExpandUserFolders(configured.toStdString()));
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString ConfigDirOf(const QString& programFolder) {
    const IniFile vykIni(programFolder + QStringLiteral("vyk.ini"));
    const QString configured = vykIni.ReadString(QStringLiteral("config"), QStringLiteral("dir"), QString());
    // an empty key would put config.ini into whatever folder is current
    if (configured.isEmpty())
        return programFolder + QStringLiteral("config/");
    const QString folder = QString::fromStdString(ExpandUserFolders(configured.toStdString()));
    const QString shipped = vykIni.ReadString(QStringLiteral("config"), QStringLiteral("template"), QString());
    if (!shipped.isEmpty() && !QFileInfo::exists(folder)) {
        const QString from = QFileInfo(shipped).isRelative() ? programFolder + shipped : shipped;
        QDir().mkpath(QFileInfo(QDir::cleanPath(folder)).path());
        if (MakeConfigFromTemplate(from, folder))
            Logger().Log("Папка настроек %s создана из %s", folder.toUtf8().constData(), from.toUtf8().constData());
        else
            Logger().LogError("Не удалось создать папку настроек %s из %s", folder.toUtf8().constData(),
                              from.toUtf8().constData());
    }
    return folder;
}
