/*
 * Reads and writes an ini file while keeping the bytes of the lines it does not change. Reading
 * sorts the file into UTF-16, found by its mark or by NUL bytes, or 8-bit text, where each line is
 * taken as UTF-8 when valid and as Windows-1251 otherwise. Each 8-bit line keeps its raw bytes,
 * and Save writes those lines back unchanged, sending only new or rewritten lines through Encoded.
 * Reindex maps section and key names, case-insensitively, to line indices and must run after every
 * change to Lines. WriteString edits Lines, reindexes and saves, restoring the old lines when
 * saving fails.
 */
#include "IniFile.h"

#include "TextCodec.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>

namespace {

bool FitsOnOneLine(const QString& text) {
    // A name or value holding a line break would be saved as extra lines and read back
    // differently.
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

} // namespace

// A missing or unreadable file leaves Lines empty; the first successful write creates it.
IniFile::IniFile(QString fileName) : Name(std::move(fileName)) {
    QFile file(Name);
    if (file.open(QIODevice::ReadOnly))
        ReadBytes(file.readAll());
    Reindex();
}

namespace {

// UTF-16 by its byte order mark, or by NUL bytes in every other place (an ini file of text has none otherwise).
std::optional<IniFile::Encoding> Utf16Of(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE"))
        return IniFile::Encoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return IniFile::Encoding::Utf16BE;
    // Without a mark only the first two bytes are looked at, e.g. "[a" in UTF-16LE starts '[',
    // NUL; an odd size rules UTF-16 out.
    if (bytes.size() >= 2 && bytes.size() % 2 == 0) {
        if (bytes[1] == '\0' && bytes[0] != '\0')
            return IniFile::Encoding::Utf16LE;
        if (bytes[0] == '\0' && bytes[1] != '\0')
            return IniFile::Encoding::Utf16BE;
    }
    return std::nullopt;
}

} // namespace

void IniFile::ReadBytes(const QByteArray& bytes) {
    if (const auto utf16 = Utf16Of(bytes)) {
        TextEncoding = *utf16;
        QStringDecoder decoder(*utf16 == Encoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        // Remembered so Save writes the same mark back.
        Bom = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
        const QString text = decoder.decode(bytes); // the decoder drops the mark
        // One CRLF anywhere makes every line written back in UTF-16 end in CRLF.
        CrLf = text.contains(QLatin1String("\r\n"));
        for (QString line : text.split(QLatin1Char('\n'))) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            Lines.append(Parse(line)); // written back whole in UTF-16: no bytes to keep
        }
    } else {
        Bom = bytes.startsWith("\xEF\xBB\xBF");
        const QList<QByteArray> raw = bytes.split('\n');
        // In 8-bit text the first line alone decides the line end used for new lines.
        CrLf = !raw.isEmpty() && raw.first().endsWith('\r');
        bool utf8Text = false; // lines of text beyond ASCII that are valid UTF-8
        QList<int> notUtf8;
        for (int i = 0; i < raw.size(); ++i) {
            QByteArray content = raw[i];
            if (content.endsWith('\r'))
                content.chop(1);
            if (i == 0 && Bom)
                content.remove(0, 3);
            QString text;
            if (IsValidUtf8(content)) {
                text = QString::fromUtf8(content);
                // Pure ASCII decodes to as many characters as bytes; fewer characters means
                // multi-byte text, e.g. "имя" is 6 bytes and 3 characters.
                utf8Text = utf8Text || text.size() != content.size();
            } else {
                text = FromCp1251(content);
                // Line numbers are counted from 1 for the messages below.
                notUtf8.append(i + 1);
            }
            Line line = Parse(text);
            // Bytes keeps any trailing CR, so Save needs to append only the line feed.
            line.Bytes = raw[i];
            line.Read = true;
            Lines.append(line);
        }
        // One line that is not UTF-8 makes new or rewritten lines go out in Windows-1251.
        if (!notUtf8.isEmpty())
            TextEncoding = Encoding::Cp1251;
        // A doubt is noted only when the file also has real UTF-8 text; ASCII mixed with
        // Windows-1251 is not in doubt.
        if (!notUtf8.isEmpty() && utf8Text)
            for (const int number : notUtf8)
                Doubts.append(QStringLiteral("%1, строка %2: не UTF-8, прочитана как Windows-1251").arg(Name).arg(number));
    }
    // Splitting after a final line feed leaves an empty last element.
    if (!Lines.isEmpty() && Lines.last().Text.isEmpty())
        Lines.removeLast(); // the line feed that ends the file
}

void IniFile::Reindex() {
    Sections.clear();
    SectionEntry* current = nullptr;
    for (int i = 0; i < Lines.size(); ++i) {
        const Line& line = Lines[i];
        if (line.IsSection) {
            const QString name = line.Section.toLower();
            // keys of a second section of the same name are not read, as the first of two equal keys wins
            current = Sections.contains(name) ? nullptr : &Sections[name];
            if (current)
                current->Line = i;
        } else if (line.IsKey && current) {
            const QString key = line.Key.toLower();
            if (!current->Keys.contains(key)) {
                // Keys is looked up in lower case, while Order keeps the first spelling of each
                // key, in file order.
                current->Keys.insert(key, i);
                current->Order.append(line.Key);
            }
        }
    }
}

IniFile::Line IniFile::Parse(const QString& text) {
    Line line;
    line.Text = text;
    const QString trimmed = text.trimmed();
    // A comment line is neither section nor key.
    if (trimmed.startsWith(QLatin1Char(';')))
        return line;
    if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        // Text starting with '[' but without a ']' stays plain text.
        if (close > 0) {
            line.IsSection = true;
            line.Section = trimmed.mid(1, close - 1).trimmed();
        }
        return line;
    }
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    // A line starting with '=' is not a key; key and value are trimmed, so spaces around them are
    // not kept.
    if (equals > 0) {
        line.IsKey = true;
        line.Key = trimmed.left(equals).trimmed();
        line.Value = trimmed.mid(equals + 1).trimmed();
    }
    return line;
}

int IniFile::FindSection(const QString& section) const {
    const auto found = Sections.constFind(section.toLower());
    return found == Sections.constEnd() ? -1 : found->Line;
}

int IniFile::FindKey(const QString& section, const QString& key) const {
    const auto found = Sections.constFind(section.toLower());
    return found == Sections.constEnd() ? -1 : found->Keys.value(key.toLower(), -1);
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    const int keyLine = FindKey(section, key);
    // The default is cut to the same length as a stored value.
    if (keyLine < 0)
        return defaultValue.left(kMaxValueLength);
    return Lines[keyLine].Value.left(kMaxValueLength);
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    const QString text = ReadString(section, key, QString());
    bool ok = false;
    int value = 0;
    // "0x10" gives 16; "0x" alone is only two characters and falls through to the decimal parse,
    // which fails.
    if (text.size() > 2 && text[0] == QLatin1Char('0') && (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X')))
        value = int(text.mid(2).toUInt(&ok, 16));
    else
        value = text.toInt(&ok, 10);
    // A missing, empty or non-numeric value gives the default.
    return ok ? value : defaultValue;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    // Any non-zero integer is true; a value that is not a number gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const QString name = section.trimmed(), keyName = key.trimmed();
    // Rejects names that Parse would read back as something else, such as a key starting with ';'
    // or holding '='.
    if (name.isEmpty() || keyName.isEmpty() || !FitsOnOneLine(name + keyName + value) ||
        name.contains(QLatin1Char(']')) || keyName.contains(QLatin1Char('=')) ||
        keyName.startsWith(QLatin1Char(';')) || keyName.startsWith(QLatin1Char('[')))
        return false;

    // Kept to undo the edit if saving fails.
    const QList<Line> before = Lines;
    const Line keyLine = Parse(keyName + QLatin1Char('=') + value);
    int sectionLine = FindSection(name);
    if (sectionLine < 0) {
        // A blank line separates the new section from text above it, unless the file is empty or
        // already ends with a blank line.
        if (!Lines.isEmpty() && !Lines.last().Text.trimmed().isEmpty())
            Lines.append(Parse(QString()));
        Lines.append(Parse(QLatin1Char('[') + name + QLatin1Char(']')));
        Lines.append(keyLine);
    } else if (const int existing = FindKey(name, keyName); existing >= 0) {
        // The line is rebuilt from key and value, so its former spacing is not kept.
        Lines[existing] = keyLine;
    } else {
        // after the section's last key, before the blank lines and comments that lead to the next section
        int insertAt = sectionLine + 1;
        // In "[a] / k=1 / blank / ;note / [b]" the new key goes right after k=1.
        for (int i = sectionLine + 1; i < Lines.size() && !Lines[i].IsSection; ++i)
            if (Lines[i].IsKey)
                insertAt = i + 1;
        Lines.insert(insertAt, keyLine);
    }
    Reindex();
    if (Save())
        return true;
    // Lines and index are restored so memory matches the file left on disk.
    Lines = before;
    Reindex();
    return false;
}

bool IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    return WriteString(section, key, QString::number(value));
}

bool IniFile::SectionExists(const QString& section) const { return FindSection(section) >= 0; }

QStringList IniFile::ReadSection(const QString& section) const {
    // An unknown section gives the empty key list of a default entry.
    return Sections.value(section.toLower()).Order;
}

QStringList IniFile::ReadSections() const {
    QStringList sections;
    // Taken from Lines, so every section, including a repeated one, is listed once under its first
    // spelling.
    for (const Line& line : Lines)
        if (line.IsSection && !sections.contains(line.Section, Qt::CaseInsensitive))
            sections.append(line.Section);
    return sections;
}

QByteArray IniFile::Encoded(const Line& line) const {
    switch (TextEncoding) {
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        QStringEncoder encoder(TextEncoding == Encoding::Utf16LE ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
        return encoder.encode(line.Text + (CrLf ? QStringLiteral("\r\n") : QStringLiteral("\n")));
    }
    case Encoding::Cp1251: {
        const QByteArray cp1251 = ToCp1251(line.Text);
        // a value Windows-1251 cannot hold goes in UTF-8, which this line's reader takes as it is: nothing is lost
        const QByteArray bytes = FromCp1251(cp1251) == line.Text ? cp1251 : line.Text.toUtf8();
        return bytes + (CrLf ? "\r\n" : "\n");
    }
    case Encoding::Utf8: break;
    }
    return line.Text.toUtf8() + (CrLf ? "\r\n" : "\n");
}

bool IniFile::Save() const {
    QByteArray bytes;
    if (Bom && TextEncoding == Encoding::Utf16LE)
        bytes += "\xFF\xFE";
    else if (Bom && TextEncoding == Encoding::Utf16BE)
        bytes += "\xFE\xFF";
    else if (Bom && (Lines.isEmpty() || !Lines.first().Read))
        bytes += "\xEF\xBB\xBF"; // a first line that is kept carries its own
    for (const Line& line : Lines)
        bytes += line.Read ? line.Bytes + '\n' : Encoded(line);
    // QSaveFile writes to a temporary file and replaces the original only at commit, so a failed
    // write leaves the old file as it was.
    QSaveFile file(Name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}
