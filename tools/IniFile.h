#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Reads and writes ini files by the private-profile rules the program's configuration has always followed:
// section and key names are case-insensitive, a value is the rest of its line (trimmed, at most 2047
// characters), integers are decimal or 0x hexadecimal and a malformed one reads as the default, the first of
// two equal keys wins. Lines starting with ";" are comments. Values are not interpreted otherwise, so SQL text
// with commas, quotes and backslashes reads exactly as written.
//
// The file is read once, when the object is made, into an index of its sections and keys, so a file of thousands
// of keys reads each in constant time. Each line is UTF-8, or Windows-1251 where it is not valid UTF-8 (a file of an
// old installation, or one stray byte); a file with a UTF-16 byte order mark, or the NUL bytes of UTF-16, is
// UTF-16. Every change is written through at once (replaced atomically): lines a write does not touch keep their
// bytes, and a written line takes the encoding the file was read in (Windows-1251 only where the value fits it).
// Comments and the order of other lines are kept. A missing file reads as empty and is created by the first write.
class IniFile {
public:
    static constexpr int kMaxValueLength = 2047;

    explicit IniFile(QString fileName);

    const QString& FileName() const { return Name; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    // False when the file cannot be written, or the names or the value would not stay on one line.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);

    bool SectionExists(const QString& section) const;
    QStringList ReadSection(const QString& section) const; // key names, in file order
    QStringList ReadSections() const;

    // What reading found doubtful, one text per finding (lines of a UTF-8 file that are not UTF-8), for the log.
    const QStringList& Problems() const { return Doubts; }

    enum class Encoding { Utf8, Cp1251, Utf16LE, Utf16BE };
    Encoding FileEncoding() const { return TextEncoding; }

private:
    struct Line {
        QString Text;
        QByteArray Bytes; // as read, without the line feed; empty for a line made or changed since
        bool Read = false;
        QString Section;  // for a section header: its name
        QString Key;      // for a key line: its name
        QString Value;
        bool IsSection = false;
        bool IsKey = false;
    };
    struct SectionEntry {
        int Line = -1;              // the header of the first section of that name
        QHash<QString, int> Keys;   // lower-case key → its first line in that section
        QStringList Order;          // key names as written, first occurrences, in file order
    };

    static Line Parse(const QString& text);
    void ReadBytes(const QByteArray& bytes);
    void Reindex();
    int FindSection(const QString& section) const;
    int FindKey(const QString& section, const QString& key) const;
    QByteArray Encoded(const Line& line) const;
    bool Save() const;

    QString Name;
    QList<Line> Lines;
    QHash<QString, SectionEntry> Sections; // by lower-case name
    Encoding TextEncoding = Encoding::Utf8;
    bool CrLf = false; // the file's lines end with "\r\n"
    bool Bom = false;  // the file starts with a byte order mark
    QStringList Doubts;
};
