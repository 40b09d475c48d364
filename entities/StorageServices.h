#pragma once

#include <QString>
#include <functional>

// What storage needs from the program around it, handed in at start by whoever runs it (the main window, a tool, a
// test): where an error goes and where the configuration lives. Storage itself knows no window.

// info: the details followed by "\n@ " and the reporting Class::Method; text: what the operator is told, empty
// for a line that only goes to the log.
using TStorageErrorSink = std::function<void(const QString& info, const QString& text)>;

// Without a sink (tools, tests that set none) an error goes to the log only.
void SetStorageErrorSink(TStorageErrorSink sink);
void ReportStorageError(const QString& info, const QString& text);

// The configuration folder, ending in '/' (limits.ini and its dated copies are read from it); empty: none, so no
// limits file is in force.
void SetStorageConfigDir(const QString& folder);
QString StorageConfigDir();
