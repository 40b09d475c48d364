#include "ProgramConfig.h"

#include "IniFile.h"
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
    const QString part = target + QStringLiteral(".part");
    QDir(part).removeRecursively();
    if (!CopyFolder(from, part) || !QDir().rename(part, target)) {
        QDir(part).removeRecursively();
        return false;
    }
    return true;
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
