#pragma once

#include <QString>

// config.ini watched over a settings dialog: when the object goes, a change of the file is in the audit as act, with
// the text before and after as TAuditedFile gives it, but every password written in it (a camera's) shown as "***",
// "*** (изменён)" where it changed. The audit is read at every station and never shortened: a password in it would
// stay there for good. A failure to write the audit row is reported, never raised.
class TAuditedSettingsFile {
public:
    TAuditedSettingsFile(const QString& path, const QString& act);
    ~TAuditedSettingsFile();
    TAuditedSettingsFile(const TAuditedSettingsFile&) = delete;
    TAuditedSettingsFile& operator=(const TAuditedSettingsFile&) = delete;

    // text with the values of its password keys masked; those that differ from earlier's (the text before a
    // change) are marked changed.
    static QString Masked(const QString& text, const QString& earlier = {});

private:
    QString Path, Act;
    QString Before; // the file as it was, passwords and all, to learn what changed
};
