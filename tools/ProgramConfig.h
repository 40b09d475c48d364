#pragma once

#include <QString>

// The configuration folder of the program in programFolder (ending with "/"): key dir of section [config] of
// its vyk.ini, with the user's folders in it expanded ("$XDG_DATA_HOME/tarvis/config/"), or config/ beside the
// program when the key is missing or empty. When the folder does not exist yet and [config] template names the
// shipped configuration (relative to the program folder), the folder is made as a copy of it: an installed
// program gives each user a configuration of their own at their first start, and never overwrites it.
QString ConfigDirOf(const QString& programFolder);

// The folder for the logs of the program in programFolder: key dir of section [log] of its vyk.ini, with the
// user's folders in it expanded and ending with "/"; empty when the key is missing or empty (the logs then go
// beside the program).
QString LogDirOf(const QString& programFolder);

// Copies the folder from into to (made whole under a temporary name, then renamed, so a half copy is never taken
// for a configuration), with an empty database/ folder. False when it cannot; to is then left as it was.
bool MakeConfigFromTemplate(const QString& from, const QString& to);
