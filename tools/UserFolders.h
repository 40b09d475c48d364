#pragma once

#include <string>

// A folder named in vyk.ini with the user's folders in it: "$XDG_DATA_HOME/tarvis/config/", "$XDG_STATE_HOME/…",
// "$XDG_CONFIG_HOME/…", "$HOME/…" and "~/…" are expanded. An XDG variable that is unset, empty or not absolute
// stands for its default under the home folder (~/.local/share, ~/.local/state, ~/.config), as the XDG base
// directory rules say. Anything else is returned as written. Plain C++: the logger uses it before Qt is up.
std::string ExpandUserFolders(const std::string& path);

// The value of key in [section] of an ini file (names in any case), trimmed; empty when the file, section or key
// is missing. Plain C++ for the same reason.
std::string ReadPlainIniValue(const std::string& file, const std::string& section, const std::string& key);
