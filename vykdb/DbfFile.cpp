#include "DbfFile.h"

#include "Exception.h"
#include "ReadAheadFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <shapefil.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// shapelib reports through a hook; what it says goes into the exception instead of onto the terminal
thread_local std::string LastShapelibError;

void KeepShapelibError(const char* message) {
    LastShapelibError = message ? message : "";
}

[[noreturn]] void Fail(const QString& path, const QString& why) {
    throw Exception(QStringLiteral("%1: %2").arg(path, why).toStdString());
}

// dBase III and IV with or without memo, and FoxPro's, share the header shapelib reads. dBase 7 (0x04) has a
// longer field descriptor and would be misread; Visual FoxPro's binary column types mean nothing to us.
bool KnownVersion(uint8_t version) {
    switch (version) {
    case 0x03: case 0x83: case 0x7B: case 0x8B: case 0xCB: case 0xF5:
        return true;
    default:
        return false;
    }
}

constexpr qsizetype kHeaderSize = 32;     // before the column descriptors
constexpr qsizetype kDescriptorSize = 32; // one a column
constexpr uint8_t kColumnsEnd = 0x0D;     // after the last descriptor
constexpr uint8_t kFileEnd = 0x1A;        // after the last row; dBase writes it, some writers do not

// A FIFO's open waits for a writer and a device may never end: neither is a table, nor a code page file.
void RefuseIrregular(const QString& path, mode_t mode) {
    if (S_ISREG(mode))
        return;
    const QString kind = S_ISFIFO(mode)                   ? QStringLiteral("a FIFO")
                         : S_ISDIR(mode)                  ? QStringLiteral("a folder")
                         : S_ISCHR(mode) || S_ISBLK(mode) ? QStringLiteral("a device")
                         : S_ISSOCK(mode)                 ? QStringLiteral("a socket")
                                                          : QStringLiteral("of an unknown kind");
    Fail(path, QStringLiteral("not a regular file (%1)").arg(kind));
}

// shapelib opens the code page file beside a table too (its name with .cpg, any case through our hooks); the hooks
// would refuse one that is no regular file without a word, and it is named here instead.
void RefuseIrregularCodePageFile(const QString& tablePath) {
    const QFileInfo table(tablePath);
    const QString wanted = table.completeBaseName() + QStringLiteral(".cpg");
    const QDir folder = table.absoluteDir();
    for (const QString& name :
         folder.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (name.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        const QString path = table.dir().filePath(name);
        struct stat status {};
        if (stat(QFile::encodeName(path).constData(), &status) == 0) // a dangling link is no file: shapelib finds none
            RefuseIrregular(path, status.st_mode);
    }
}

// A descriptor closed however the constructor ends.
struct TDescriptor {
    int Value = -1;
    ~TDescriptor() {
        if (Value >= 0)
            close(Value);
    }
};

QByteArray ReadAt(int descriptor, qint64 offset, qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = pread(descriptor, bytes.data() + done, size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

// The bytes of a damaged name as they can be read in a message: control bytes as \xNN.
QString Shown(QByteArrayView name) {
    QString shown;
    for (const char c : name)
        shown += uint8_t(c) < 0x20 || uint8_t(c) == 0x7F
                     ? QStringLiteral("\\x%1").arg(uint8_t(c), 2, 16, QLatin1Char('0'))
                     : QString(QLatin1Char(c));
    return shown;
}

} // namespace

namespace {
DBFHandle Dbf(void* handle) {
    return static_cast<DBFHandle>(handle);
}
} // namespace

// shapelib takes a header at its word: a row count one byte off leaves rows out or reads beyond them, a column one
// byte narrower shifts every column after it, a damaged name makes a column of ours missing. Each would import
// wrong values without a word, so the header is read here first and must describe the file exactly.
TDbfFile::TDbfFile(const QString& path) : FilePath(path) {
    TDescriptor file;
    file.Value = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.Value < 0)
        Fail(path, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status {};
    if (fstat(file.Value, &status) != 0)
        Fail(path, QString::fromLocal8Bit(std::strerror(errno)));
    RefuseIrregular(path, status.st_mode);
    RefuseIrregularCodePageFile(path);
    const qint64 size = status.st_size;

    const QByteArray head = ReadAt(file.Value, 0, kHeaderSize);
    if (head.size() < kHeaderSize)
        Fail(path, QStringLiteral("too short for a dBase header (%1 bytes)").arg(head.size()));
    const uint8_t version = uint8_t(head[0]);
    if (!KnownVersion(version))
        Fail(path, QStringLiteral("not a dBase III/IV table (version byte 0x%1)").arg(version, 2, 16, QLatin1Char('0')));
    const quint32 rows = qFromLittleEndian<quint32>(head.constData() + 4);
    const int headerLength = qFromLittleEndian<quint16>(head.constData() + 8);
    const int recordLength = qFromLittleEndian<quint16>(head.constData() + 10);
    const QByteArray header = ReadAt(file.Value, 0, headerLength);
    if (header.size() < headerLength)
        Fail(path, QStringLiteral("truncated in its header (%1 of %2 bytes)").arg(size).arg(headerLength));

    // the descriptors, each 32 bytes, end with a mark where the header length says
    qsizetype at = kHeaderSize;
    int rowBytes = 1; // the deletion mark
    for (; at < headerLength && uint8_t(header[at]) != kColumnsEnd; at += kDescriptorSize) {
        if (at + kDescriptorSize > headerLength)
            break;
        const QByteArrayView descriptor(header.constData() + at, kDescriptorSize);
        const int number = int(FieldList.size()) + 1;
        // a name ends at its NUL; a writer may pad it with blanks before that
        QByteArrayView stored = descriptor.first(XBASE_FLDNAME_LEN_READ);
        if (const qsizetype nul = stored.indexOf('\0'); nul >= 0)
            stored = stored.first(nul);
        while (!stored.isEmpty() && stored.back() == ' ')
            stored = stored.first(stored.size() - 1);
        bool damaged = stored.isEmpty();
        for (const char c : stored)
            damaged = damaged || uint8_t(c) <= 0x20 || uint8_t(c) == 0x7F;
        if (damaged)
            Fail(path, QStringLiteral("the name of column %1 is damaged (\"%2\")").arg(number).arg(Shown(stored)));

        TDbfField field;
        field.Name = QString::fromLatin1(stored).toUpper();
        field.Type = descriptor[11];
        field.Offset = rowBytes;
        field.Width = uint8_t(descriptor[16]);
        // as shapelib reads them: a text's decimals byte is no part of its width
        field.Decimals = field.Type == 'N' || field.Type == 'F' ? uint8_t(descriptor[17]) : 0;
        if (field.Width == 0)
            Fail(path, QStringLiteral("the column %1 has the width 0").arg(field.Name));
        if (FieldIndex(field.Name) >= 0)
            Fail(path, QStringLiteral("two columns are named %1").arg(field.Name));
        rowBytes += field.Width;
        FieldList.append(field);
    }
    if (at >= headerLength || uint8_t(header[at]) != kColumnsEnd)
        Fail(path,
             QStringLiteral("the list of columns has no end mark 0x0D within the header's %1 bytes").arg(headerLength));
    const qsizetype room = (headerLength - kHeaderSize - 1) / kDescriptorSize;
    if (FieldList.size() != room)
        Fail(path,
             QStringLiteral("the list of columns ends after %1 columns, but the header's length leaves room for %2")
                 .arg(FieldList.size())
                 .arg(room));
    if (FieldList.isEmpty())
        Fail(path, QStringLiteral("the header describes no columns"));
    if (rowBytes != recordLength)
        Fail(path, QStringLiteral("the record length in the header is %1 bytes, but its columns take %2 (with the "
                                  "deletion mark)")
                       .arg(recordLength)
                       .arg(rowBytes));

    // the rows follow the header: a copy cut short loses rows at the end, which no row could tell; bytes beyond the
    // rows the header promises are rows a damaged count leaves out
    const qint64 expected = qint64(headerLength) + qint64(rows) * recordLength;
    if (size < expected)
        Fail(path,
             QStringLiteral("truncated: the header promises %1 rows, the file holds %2 whole rows (%3 of %4 bytes)")
                 .arg(rows)
                 .arg((size - headerLength) / recordLength)
                 .arg(size)
                 .arg(expected));
    const qint64 beyond = size - expected;
    if (beyond > 1 || (beyond == 1 && ReadAt(file.Value, expected, 1) != QByteArray(1, char(kFileEnd))))
        Fail(path, QStringLiteral("the header promises %1 rows, but %2 byte(s) follow them (%3 whole rows), where only "
                                  "the end-of-file mark 0x1A belongs")
                       .arg(rows)
                       .arg(beyond)
                       .arg(beyond / recordLength));
    if (rows > quint32(std::numeric_limits<int>::max()))
        Fail(path, QStringLiteral("the header promises %1 rows, more than can be read").arg(rows));

    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    SetupReadAheadHooks(hooks);
    hooks.Error = KeepShapelibError;
    LastShapelibError.clear();
    Handle = DBFOpenLL(QFile::encodeName(path).constData(), "rb", &hooks);
    if (!Handle)
        Fail(path, QStringLiteral("not readable as a dBase table%1")
                       .arg(LastShapelibError.empty() ? QString()
                                                      : QStringLiteral(" (%1)").arg(QString::fromStdString(LastShapelibError))));
    // shapelib read the same header; it reads otherwise only when the file changed meanwhile
    if (Dbf(Handle)->nRecords != int(rows) || Dbf(Handle)->nHeaderLength != headerLength ||
        Dbf(Handle)->nRecordLength != recordLength || DBFGetFieldCount(Dbf(Handle)) != FieldList.size()) {
        DBFClose(Dbf(Handle));
        Handle = nullptr;
        Fail(path, QStringLiteral("changed while it was opened"));
    }
}

TDbfFile::~TDbfFile() {
    if (Handle)
        DBFClose(Dbf(Handle));
}

int TDbfFile::RowCount() const {
    return DBFGetRecordCount(Dbf(Handle));
}

int TDbfFile::FieldIndex(const QString& name) const {
    for (qsizetype i = 0; i < FieldList.size(); ++i)
        if (FieldList[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

uint8_t TDbfFile::LanguageDriver() const {
    return uint8_t(Dbf(Handle)->iLanguageDriver);
}

bool TDbfFile::ReadRow(int row) {
    LastShapelibError.clear();
    Row = DBFReadTuple(Dbf(Handle), row);
    if (!Row)
        Fail(FilePath, QStringLiteral("row %1 cannot be read%2")
                           .arg(row + 1)
                           .arg(LastShapelibError.empty() ? QString()
                                                          : QStringLiteral(" (%1)").arg(QString::fromStdString(LastShapelibError))));
    return Row[0] == '*';
}

QByteArrayView TDbfFile::Raw(int field) const {
    const TDbfField& f = FieldList[field];
    return QByteArrayView(Row + f.Offset, f.Width);
}
