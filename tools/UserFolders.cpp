#include "UserFolders.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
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
    if (value && value[0] == '/')
        return value;
    return Home() + "/" + underHome;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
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
        if (path.compare(0, prefix.size(), prefix) == 0 && (path.size() == prefix.size() || path[prefix.size()] == '/'))
            return XdgFolder(folder.Variable, folder.UnderHome) + path.substr(prefix.size());
    }
    if (path.compare(0, 5, "$HOME") == 0 && (path.size() == 5 || path[5] == '/'))
        return Home() + path.substr(5);
    if (path == "~" || path.compare(0, 2, "~/") == 0)
        return Home() + path.substr(1);
    return path;
}

std::string ReadPlainIniValue(const std::string& file, const std::string& section, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        line = Trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // names of sections and keys in any case, as every ini file of the program reads them
        if (line.front() == '[') {
            inSection = Lower(line) == "[" + Lower(section) + "]";
            continue;
        }
        const size_t equals = line.find('=');
        if (inSection && equals != std::string::npos && Lower(Trimmed(line.substr(0, equals))) == Lower(key))
            return Trimmed(line.substr(equals + 1));
    }
    return {};
}
