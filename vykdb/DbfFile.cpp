#include "DbfFile.h"

#include "Exception.h"
#include "ReadAheadFile.h"

#include <QFile>
#include <QFileInfo>
#include <shapefil.h>
#include <string>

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

} // namespace

namespace {
DBFHandle Dbf(void* handle) {
    return static_cast<DBFHandle>(handle);
}
} // namespace

TDbfFile::TDbfFile(const QString& path) : FilePath(path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(path, file.errorString());
    const QByteArray head = file.read(32);
    file.close();
    if (head.size() < 32)
        Fail(path, QStringLiteral("too short for a dBase header (%1 bytes)").arg(head.size()));
    const uint8_t version = uint8_t(head[0]);
    if (!KnownVersion(version))
        Fail(path, QStringLiteral("not a dBase III/IV table (version byte 0x%1)").arg(version, 2, 16, QLatin1Char('0')));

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

    // the rows follow the header; a copy cut short loses rows at the end, which no row could tell
    const qint64 expected = qint64(Dbf(Handle)->nHeaderLength) + qint64(Dbf(Handle)->nRecords) * Dbf(Handle)->nRecordLength;
    const qint64 size = QFileInfo(path).size();
    if (Dbf(Handle)->nRecords < 0 || size < expected) {
        const qint64 whole = Dbf(Handle)->nRecordLength > 0 ? qMax<qint64>(0, size - Dbf(Handle)->nHeaderLength) / Dbf(Handle)->nRecordLength : 0;
        const QString promised = QString::number(Dbf(Handle)->nRecords);
        DBFClose(Dbf(Handle));
        Handle = nullptr;
        Fail(path, QStringLiteral("truncated: the header promises %1 rows, the file holds %2 whole rows (%3 of %4 bytes)")
                       .arg(promised).arg(whole).arg(size).arg(expected));
    }

    char name[XBASE_FLDNAME_LEN_READ + 1];
    for (int i = 0; i < DBFGetFieldCount(Dbf(Handle)); ++i) {
        TDbfField field;
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(Dbf(Handle), i, name, &width, &decimals);
        field.Name = QString::fromLatin1(name).toUpper();
        field.Type = DBFGetNativeFieldType(Dbf(Handle), i);
        field.Offset = Dbf(Handle)->panFieldOffset[i];
        field.Width = width;
        field.Decimals = decimals;
        FieldList.append(field);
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
