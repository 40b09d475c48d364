/*
 * Tests how folder names are expanded, and the two lookups that read vyk.ini in a program folder.
 * ExpandUserFolders replaces $XDG_* variables, $HOME and '~/'. LogDirOf and ConfigDirOf read
 * vyk.ini in a program folder; ConfigDirOf also copies a template into the user's configuration
 * folder when that folder is missing. TEnvironment sets variables for one scope and puts them back
 * when it ends, so cases do not leak into each other. Write creates missing parent folders first.
 */
#include "ProgramConfig.h"
#include "UserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Sets (or, with nullptr, unsets) an environment variable for the life of the object.
class TEnvironment {
public:
    // Saves whether the variable existed, and its value, before changing it, so the destructor can
    // restore either state.
    TEnvironment(const char* name, const char* value) : Name(name), Had(std::getenv(name) != nullptr) {
        if (Had)
            Old = std::getenv(name);
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~TEnvironment() { Had ? setenv(Name, Old.c_str(), 1) : unsetenv(Name); }

private:
    // Holds only the pointer, so the name must outlive the object; the literals used here do.
    const char* Name;
    bool Had;
    std::string Old;
};

void Write(const QString& path, const QByteArray& text) {
    // mkpath creates every missing parent folder, so deep paths such as
    // config-template/reports/card.frf can be written directly.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// An unset, empty or relative XDG_DATA_HOME falls back to $HOME/.local/share. A variable name is
// expanded only as a whole word, so $XDG_DATA_HOMES stays as written. '~' is expanded only when
// '/' follows it. Other paths pass through unchanged.
TEST(UserFolders, XdgFoldersTheirDefaultsAndTheHomeFolderAreExpanded) {
    TEnvironment home("HOME", "/home/operator");
    struct Case {
        const char* DataHome; // XDG_DATA_HOME, nullptr: unset
        const char* Path;
        const char* Expanded;
    } cases[] = {
        {nullptr, "$XDG_DATA_HOME/tarvis/config/", "/home/operator/.local/share/tarvis/config/"},
        {"", "$XDG_DATA_HOME/tarvis/config/", "/home/operator/.local/share/tarvis/config/"},
        {"relative/data", "$XDG_DATA_HOME/tarvis/config/", "/home/operator/.local/share/tarvis/config/"},
        {"/srv/data", "$XDG_DATA_HOME/tarvis/config/", "/srv/data/tarvis/config/"},
        {"/srv/data", "$XDG_DATA_HOME", "/srv/data"},
        {"/srv/data", "$XDG_DATA_HOMES/x", "$XDG_DATA_HOMES/x"},
        {nullptr, "$XDG_STATE_HOME/tarvis/", "/home/operator/.local/state/tarvis/"},
        {nullptr, "$XDG_CONFIG_HOME/tarvis/", "/home/operator/.config/tarvis/"},
        {nullptr, "$HOME/tarvis/", "/home/operator/tarvis/"},
        {nullptr, "~/tarvis/", "/home/operator/tarvis/"},
        {nullptr, "~operator/tarvis/", "~operator/tarvis/"},
        {nullptr, "/srv/tarvis/config/", "/srv/tarvis/config/"},
        {nullptr, "config/", "config/"},
    };
    for (const Case& c : cases) {
        // Built in each iteration, so XDG_DATA_HOME is restored before the next case sets it.
        TEnvironment data("XDG_DATA_HOME", c.DataHome);
        EXPECT_EQ(ExpandUserFolders(c.Path), c.Expanded) << c.Path << " with XDG_DATA_HOME=" << (c.DataHome ? c.DataHome : "(unset)");
    }
}

// An installed program's logs go into the user's state folder; the key is read from its own section only.
TEST(UserFolders, TheLogFolderIsReadFromItsSectionOnly) {
    QTemporaryDir folder;
    const QString program = folder.path() + QLatin1Char('/');
    TEnvironment state("XDG_STATE_HOME", "/var/state");
    Write(program + QStringLiteral("vyk.ini"),
          "; comment\n[config]\ndir = /a/\n\n[LOG]\r\n# dir=/commented/\r\n  Dir =  $XDG_STATE_HOME/tarvis  \r\n");
    EXPECT_EQ(LogDirOf(program), QStringLiteral("/var/state/tarvis/"));
    EXPECT_EQ(ConfigDirOf(program), QStringLiteral("/a/"));
    Write(program + QStringLiteral("vyk.ini"), "[config]\ndir = /a/\n");
    // With no [LOG] section, or no vyk.ini at all, the log folder is an empty string.
    EXPECT_EQ(LogDirOf(program), QString());
    EXPECT_EQ(LogDirOf(folder.filePath(QStringLiteral("missing")) + QLatin1Char('/')), QString());
}

// The first call copies the template, adds an empty database folder and makes the copied
// config.ini writable. Later calls leave the user's edits and deletions as they are.
TEST(UserFolders, TheUsersConfigurationIsMadeFromTheTemplateOnceAndNeverOverwritten) {
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("opt/tarvis/"));
    TEnvironment data("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toUtf8().constData());
    Write(program + QStringLiteral("vyk.ini"), "[config]\ndir=$XDG_DATA_HOME/tarvis/config/\ntemplate=config-template/\n");
    Write(program + QStringLiteral("config-template/config.ini"), "[database]\ndriver=QSQLITE\n");
    Write(program + QStringLiteral("config-template/reports/card.frf"), "card");
    // Read-only in the template, to show the copy is made writable.
    QFile::setPermissions(program + QStringLiteral("config-template/config.ini"), QFile::ReadOwner | QFile::ReadGroup);
    const QString expected = folder.filePath(QStringLiteral("data/tarvis/config/"));
    // a copy broken off by a start two hours ago is neither taken for a configuration nor left lying about
    Write(expected.chopped(1) + QStringLiteral(".part-4242/config.ini"), "half");
    // Two hours old counts as a dead run's leftover, so it is removed and only 'config' remains in
    // the folder.
    std::filesystem::last_write_time((expected.chopped(1) + QStringLiteral(".part-4242")).toStdString(),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));

    EXPECT_EQ(ConfigDirOf(program), expected);
    EXPECT_EQ(Read(expected + QStringLiteral("config.ini")), "[database]\ndriver=QSQLITE\n");
    EXPECT_EQ(Read(expected + QStringLiteral("reports/card.frf")), "card");
    EXPECT_TRUE(QFileInfo(expected + QStringLiteral("database")).isDir());
    EXPECT_TRUE(QFileInfo(expected + QStringLiteral("config.ini")).isWritable()); // the user's own, to change
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("data/tarvis"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("config")});

    Write(expected + QStringLiteral("config.ini"), "[database]\ndriver=QPSQL\n");
    QFile::remove(expected + QStringLiteral("reports/card.frf"));
    EXPECT_EQ(ConfigDirOf(program), expected);
    EXPECT_EQ(Read(expected + QStringLiteral("config.ini")), "[database]\ndriver=QPSQL\n");
    EXPECT_FALSE(QFileInfo::exists(expected + QStringLiteral("reports/card.frf")));

    // without a template there is nothing to copy: the folder is named all the same, and the start reports what
    // is missing in it
    TEnvironment other("XDG_DATA_HOME", folder.filePath(QStringLiteral("other")).toUtf8().constData());
    // Without a template the folder under the new XDG_DATA_HOME is still returned but nothing is
    // created there.
    QDir(program + QStringLiteral("config-template")).removeRecursively();
    EXPECT_EQ(ConfigDirOf(program), folder.filePath(QStringLiteral("other/tarvis/config/")));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("other/tarvis/config"))));
}
