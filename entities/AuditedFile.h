#pragma once

#include <QByteArray>
#include <QString>

// A file the program's settings live in (config.ini, a report template, the limits file), watched over an edit:
// when the object goes, a change of the file is in the audit as act, with the text before and after (asText) or
// its size and SHA-256 before and after. A failure to write the audit row is reported, never raised.
class TAuditedFile {
public:
    TAuditedFile(const QString& path, const QString& act, bool asText = false);
    ~TAuditedFile();
    TAuditedFile(const TAuditedFile&) = delete;
    TAuditedFile& operator=(const TAuditedFile&) = delete;

    // The file as the audit describes it now.
    static QString Description(const QString& path, bool asText);

private:
    QString Path, Act;
    bool AsText;
    QString Before;
};

// A file edited outside the program (the limits file): when what it holds differs from what the audit last said of
// it under act, the audit says so now, with both. Reported, never raised.
void AuditFileSinceLastSeen(const QString& path, const QString& act);
