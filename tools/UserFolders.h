#pragma once

#include <string>

// A folder named in vyk.ini with the user's folders in it: "$XDG_DATA_HOME/tarvis/config/", "$XDG_STATE_HOME/…",
// "$XDG_CONFIG_HOME/…", "$HOME/…" and "~/…" are expanded. An XDG variable that is unset, empty or not absolute
// stands for its default under the home folder (~/.local/share, ~/.local/state, ~/.config), as the XDG base
// directory rules say. Anything else is returned as written.
std::string ExpandUserFolders(const std::string& path);
