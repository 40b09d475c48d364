/*
 * Expands a leading user-folder prefix or "~" in a path into a real folder. The home folder comes
 * from HOME, then from the password database, and finally falls back to "/".
 */
#include "UserFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

std::string Home() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::string XdgFolder(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    // An unset, empty or relative variable is ignored in favour of the folder under home.
    if (value && value[0] == '/')
        return value;
    return Home() + "/" + underHome;
}

} // namespace

std::string ExpandUserFolders(const std::string& path) {
    static const struct {
        const char* Prefix;
        const char* Variable;
        const char* UnderHome;
    } folders[] = {
        {"$XDG_DATA_HOME", "XDG_DATA_HOME", ".local/share"},
        {"$XDG_STATE_HOME", "XDG_STATE_HOME", ".local/state"},
        {"$XDG_CONFIG_HOME", "XDG_CONFIG_HOME", ".config"},
    };
    for (const auto& folder : folders) {
        const std::string prefix = folder.Prefix;
        // The prefix must end the path or be followed by "/". With XDG_DATA_HOME unset and
        // HOME=/home/u, "$XDG_DATA_HOME/x" gives "/home/u/.local/share/x", while "$XDG_DATA_HOMEx"
        // stays as written.
        if (path.compare(0, prefix.size(), prefix) == 0 && (path.size() == prefix.size() || path[prefix.size()] == '/'))
            return XdgFolder(folder.Variable, folder.UnderHome) + path.substr(prefix.size());
    }
    if (path.compare(0, 5, "$HOME") == 0 && (path.size() == 5 || path[5] == '/'))
        return Home() + path.substr(5);
    if (path == "~" || path.compare(0, 2, "~/") == 0)
        return Home() + path.substr(1);
    return path;
}
