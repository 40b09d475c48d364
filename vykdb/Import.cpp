#include "Import.h"

#include "AnswerBound.h"

#include "AuditBaseline.h"
#include "AuditTrail.h"
#include "BatchInsert.h"
#include "StorageServices.h"
#include "DbfFile.h"
#include "Exception.h"
#include "IdSet.h"
#include "ImportColumns.h"
#include "Leftovers.h"
#include "Output.h"
#include "Progress.h"
#include "Schema.h"
#include "Sql.h"
#include "SqlDialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <memory>

namespace {

const QString kConnection = QStringLiteral("vykdb");

// Why the import stops with nothing written, and with which exit status.
struct TStop {
    int Status;
};

// One old table opened for the import, with where each of our columns comes from.
struct TSource {
    const TImportTable* Table = nullptr;
    std::unique_ptr<TDbfFile> File;
    std::unique_ptr<TSingleByteCodec> Codec;
    std::vector<int> FieldOf; // per column of ours: the dBase field
    QString FileName() const { return QFileInfo(File->Path()).fileName(); }
};

// The file of a table in folder, whatever case DOS gave its name. A FIFO, a device or a folder of that name is found
// too, so that it is refused as what it is rather than reported missing.
QString TableFile(const QString& folder, const QString& table) {
    const QString wanted = table + QStringLiteral(".dbf");
    const QDir::Filters any = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    const QStringList found = QDir(folder).entryList({wanted}, any | QDir::CaseSensitive) + QDir(folder).entryList(any);
    for (const QString& name : found)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(name);
    return QDir(folder).filePath(wanted);
}

// The dBase types a column of ours is read from: texts hold anything (a number, a date as the old program wrote
// them); a memo or a binary type would be read as the block number or the bytes it stores.
bool TypeFits(TImportKind kind, char type) {
    switch (kind) {
    case TImportKind::Id:
    case TImportKind::Integer:
    case TImportKind::Reference:
        return type == 'N' || type == 'F' || type == 'C';
    case TImportKind::Flag:
        return type == 'L' || type == 'N' || type == 'C';
    case TImportKind::TimeStamp:
        return type == 'C' || type == 'D';
    case TImportKind::Text:
        return type == 'C';
    }
    return false;
}

QString KindName(TImportKind kind) {
    switch (kind) {
    case TImportKind::Flag:
        return QStringLiteral("logical value");
    case TImportKind::TimeStamp:
        return QStringLiteral("time stamp");
    case TImportKind::Text:
        return QStringLiteral("text");
    default:
        return QStringLiteral("integer");
    }
}

std::vector<TSource> OpenSources(const TImportOptions& options) {
    const char* forced = nullptr;
    if (!options.Encoding.isEmpty() && !(forced = TSingleByteCodec::ForName(options.Encoding))) {
        Print(stderr, QStringLiteral("vykdb: the code page %1 is not known; give 1251 or 866").arg(options.Encoding));
        throw TStop{kImportFailed};
    }
    std::vector<TSource> sources;
    QStringList faults;
    for (const TImportTable& table : ImportTables()) {
        TSource source;
        source.Table = &table;
        try {
            source.File = std::make_unique<TDbfFile>(TableFile(options.Folder, QString::fromLatin1(table.Name)));
        } catch (const Exception& error) {
            faults.append(QString::fromUtf8(error.what()));
            continue;
        }
        const char* codePage = forced ? forced : TSingleByteCodec::ForLanguageDriver(source.File->LanguageDriver());
        if (!codePage) {
            codePage = "CP1251"; // what the Windows program wrote
            Print(stdout, QStringLiteral("%1: the header names no code page we know (language driver 0x%2); its texts "
                                         "are read as Windows-1251 (--encoding 866 reads them as DOS 866)")
                              .arg(source.FileName())
                              .arg(source.File->LanguageDriver(), 2, 16, QLatin1Char('0')));
        }
        source.Codec = std::make_unique<TSingleByteCodec>(codePage);
        // every column of ours: the old program made them all, so one missing is a damaged name (written as 0 or
        // empty, a weight or a plate would be lost on every row); the list shows what the damage made of it
        QStringList names;
        for (const TDbfField& field : source.File->Fields())
            names.append(field.Name);
        for (const TImportColumn& column : table.Columns) {
            const int field = source.File->FieldIndex(QString::fromLatin1(column.Name));
            source.FieldOf.push_back(field);
            if (field < 0)
                faults.append(
                    QStringLiteral("%1: has no column %2 (its columns are %3)")
                        .arg(source.File->Path(), QLatin1String(column.Name), names.join(QStringLiteral(", "))));
            else if (!TypeFits(column.Kind, source.File->Fields()[field].Type))
                faults.append(QStringLiteral("%1: the column %2 is of the dBase type %3, which holds no %4")
                                  .arg(source.File->Path(), QLatin1String(column.Name),
                                       QChar::fromLatin1(source.File->Fields()[field].Type), KindName(column.Kind)));
        }
        sources.push_back(std::move(source));
    }
    if (!faults.isEmpty()) {
        for (const QString& fault : faults)
            Print(stderr, QStringLiteral("vykdb: ") + fault);
        Print(stderr, QStringLiteral("vykdb: nothing was imported."));
        throw TStop{kImportFailed};
    }
    return sources;
}

// Makes the tables of a new installation when the database has none; refuses one that has only some.
void EnsureTables(const QSqlDatabase& db, const TDatabaseSettings& settings) {
    const QStringList existing = ExistingTables(db);
    if (existing.size() == SchemaTables().size())
        return;
    if (!existing.isEmpty()) {
        Print(stderr, QStringLiteral("vykdb: %1 %2 holds only the tables %3; nothing was imported.")
                          .arg(settings.Driver, settings.Location(), existing.join(QStringLiteral(", "))));
        throw TStop{kImportFailed};
    }
    CreateSchema(db, BuiltInSchema());
    Print(stdout, QStringLiteral("vykdb: created the tables in %1 %2.").arg(settings.Driver, settings.Location()));
}

void RefuseNonEmpty(const QSqlDatabase& db) {
    QStringList filled;
    for (const QString& table : SchemaTables()) {
        const qint64 rows = Rows(db, QStringLiteral("select count(*) from %1").arg(table)).value(0).value(0).toLongLong();
        if (rows > 0)
            filled.append(QStringLiteral("%1 %2 rows").arg(table).arg(rows));
    }
    if (filled.isEmpty())
        return;
    Print(stderr, QStringLiteral("vykdb: the database is not empty (%1); nothing was imported. --append adds the "
                                 "tables to it when no id collides.")
                      .arg(filled.join(QStringLiteral(", "))));
    throw TStop{kImportRefused};
}

// The ids of a table's rows that the database holds already (--append), read before anything is written. The ids
// are kept as bits, so memory stays flat whatever the size of the table.
QStringList CollidingIds(const QSqlDatabase& db, const TSource& source) {
    const int idField = source.FieldOf[0];
    const TDbfField& field = source.File->Fields()[idField];
    TIdSet ids;
    TProgress progress(source.FileName() + QStringLiteral(" ids"), source.File->RowCount());
    for (int row = 0; row < source.File->RowCount(); ++row) {
        progress.Step(row);
        int id = 0;
        if (!source.File->ReadRow(row) && ReadId(field, source.File->Raw(idField), id))
            ids.Insert(id);
    }

    QSqlQuery query = Exec(db, QStringLiteral("select id from %1 where id is not null order by id")
                                   .arg(QLatin1String(source.Table->Name)));
    QStringList collisions;
    qint64 count = 0;
    int previous = 0;
    while (query.next()) {
        const int existing = query.value(0).toInt();
        if (existing == previous || !ids.Contains(existing))
            continue;
        previous = existing;
        if (++count <= 10)
            collisions.append(QString::number(existing));
    }
    if (count == 0)
        return {};
    return {QStringLiteral("%1: %2 ids are in the database already (%3%4)")
                .arg(QLatin1String(source.Table->Name))
                .arg(count)
                .arg(collisions.join(QStringLiteral(", ")), count > 10 ? QStringLiteral(", …") : QString())};
}

// The rows left out. A damaged table can make millions of them: the screen gets the first thousand, and a count of
// the rest; the file --rejected-list names gets every one.
class TLeftOutList {
public:
    // The list is written beside path under a name of its own and takes path's name only once the import is done:
    // a mistyped path never empties a file before the import has even begun. Never one of the files read or
    // written: a table of the old station, the database.
    TLeftOutList(const QString& path, const QStringList& untouchable) : Path(path), File(path.isEmpty() ? QString() : UnfinishedName(path)) {
        if (path.isEmpty())
            return;
        const QFileInfo target(path);
        QString refusal;
        if (target.exists() && !target.isFile())
            refusal = QStringLiteral("it is not a regular file");
        // the database may not exist yet: its name is compared too, not only the file
        for (const QString& file : untouchable)
            if (target.absoluteFilePath() == QFileInfo(file).absoluteFilePath() ||
                (target.exists() && target.canonicalFilePath() == QFileInfo(file).canonicalFilePath()))
                refusal = QStringLiteral("it is a file the import reads or writes");
        if (refusal.isEmpty() && !File.open(QIODevice::WriteOnly | QIODevice::Truncate))
            refusal = File.errorString();
        if (!refusal.isEmpty()) {
            Print(stderr, QStringLiteral("vykdb: cannot write the list of rows left out to %1: %2; nothing was imported.")
                              .arg(path, refusal));
            throw TStop{kImportFailed};
        }
    }

    ~TLeftOutList() {
        if (!Path.isEmpty())
            QFile::remove(File.fileName());
    }

    // After the commit: the list takes its name.
    void Keep() {
        if (Path.isEmpty())
            return;
        QFile::remove(Path);
        if (!QFile::rename(File.fileName(), Path))
            Print(stderr, QStringLiteral("vykdb: the list of rows left out stays in %1 (%2 cannot be written)")
                              .arg(File.fileName(), Path));
    }

    void Add(TProgress& progress, const QString& line) {
        ++Total;
        if (File.isOpen())
            File.write(line.toUtf8() + '\n');
        if (Total > kListed) {
            ++UnlistedInTable;
            return;
        }
        progress.Clear();
        Print(stdout, line);
    }

    // Counts the rows of the table not listed on the screen, where they would have been.
    void EndTable(const QString& fileName) {
        if (UnlistedInTable > 0)
            Print(stdout,
                  QStringLiteral("%1: … and %2 more rows left out, %3")
                      .arg(fileName)
                      .arg(UnlistedInTable)
                      .arg(File.isOpen() ? QStringLiteral("listed only in %1").arg(Path)
                                         : QStringLiteral("not listed (--rejected-list FILE lists every one)")));
        UnlistedInTable = 0;
    }

    // Throws when the file could not take every row: the import would then be left with rows no list names.
    void Close() {
        if (File.isOpen() && (!File.flush() || File.error() != QFileDevice::NoError))
            throw Exception(QStringLiteral("cannot write the list of rows left out to %1: %2")
                                .arg(File.fileName(), File.errorString())
                                .toStdString());
        File.close();
    }

    qint64 Count() const { return Total; }

    // How the closing line of the import says where the rows left out are listed.
    QString Where() const {
        if (!Path.isEmpty())
            return QStringLiteral("each listed in %1").arg(Path);
        if (Total > kListed)
            return QStringLiteral("the first %1 listed above").arg(kListed);
        return QStringLiteral("each listed above");
    }

private:
    static constexpr qint64 kListed = 1000;
    QString Path;
    QFile File;
    qint64 Total = 0;
    qint64 UnlistedInTable = 0;
};

struct TCounts {
    qint64 Deleted = 0, Written = 0, LeftOut = 0;
};

TCounts WriteTable(const QSqlDatabase& db, const TSource& source, bool strict, TLeftOutList& leftOut) {
    const TImportTable& table = *source.Table;
    QStringList columns;
    for (const TImportColumn& column : table.Columns)
        columns.append(QString::fromLatin1(column.Name));
    TBatchInsert insert(db, QString::fromLatin1(table.Name), columns);
    TCounts counts;
    std::vector<QVariant> values(table.Columns.size());
    const TDbfFile& file = *source.File;
    const int idField = source.FieldOf[0];
    TIdSet ids; // of the rows written: the first row taken with an id keeps it, a row left out holds none
    TProgress progress(source.FileName(), file.RowCount());
    for (int row = 0; row < file.RowCount(); ++row) {
        progress.Step(row);
        if (source.File->ReadRow(row)) {
            ++counts.Deleted;
            continue;
        }
        QStringList faults;
        for (size_t c = 0; c < table.Columns.size(); ++c) {
            const TImportColumn& column = table.Columns[c];
            const int field = source.FieldOf[c];
            QString why;
            if (!ConvertValue(column, file.Fields()[field], file.Raw(field), *source.Codec, values[c], why))
                faults.append(QStringLiteral("%1 %2").arg(QLatin1String(column.Name), why));
        }
        // the id is the first column, and converted when nothing else is wrong with the row
        if (faults.isEmpty() && !ids.Insert(values[0].toInt()))
            faults.append(QStringLiteral("id %1 is taken by an earlier row").arg(values[0].toInt()));
        if (!faults.isEmpty()) {
            ++counts.LeftOut;
            const QString storedId = QString::fromLatin1(file.Raw(idField)).trimmed();
            leftOut.Add(progress, QStringLiteral("%1 row %2 (id %3): %4")
                                      .arg(source.FileName())
                                      .arg(row + 1)
                                      .arg(storedId.isEmpty() ? QStringLiteral("none") : storedId,
                                           faults.join(QStringLiteral("; "))));
            if (strict) {
                Print(stderr, QStringLiteral("vykdb: stopped at the first row that cannot be taken (--strict); "
                                             "nothing was imported."));
                throw TStop{kImportFailed};
            }
            continue;
        }
        insert.Add(values);
        ++counts.Written;
    }
    insert.Flush();
    leftOut.EndTable(source.FileName());
    const QString announce = TSqlDialect::Of(db).AnnounceStatement();
    if (!announce.isEmpty() && counts.Written > 0) {
        // the other stations read the tables again; one message for the whole table
        TAnswerBound bound(db);
        QSqlQuery query(db);
        query.prepare(announce);
        query.bindValue(QStringLiteral(":payload"), QStringLiteral("%1 0").arg(QLatin1String(table.Name)));
        if (!query.exec())
            throw Exception(query.lastError().text().toStdString());
    }
    return counts;
}

int Run(const TDatabaseSettings& settings, const TImportOptions& options) {
    std::vector<TSource> sources = OpenSources(options);
    QStringList readOrWritten;
    for (const TSource& source : sources)
        readOrWritten.append(source.File->Path());
    if (settings.IsSqlite())
        readOrWritten.append(settings.SqliteFile());
    TLeftOutList leftOut(options.RejectedList, readOrWritten);
    if (settings.IsSqlite() && !QDir().mkpath(settings.Folder)) {
        Print(stderr, QStringLiteral("vykdb: cannot create the folder %1").arg(settings.Folder));
        return kImportFailed;
    }
    const QSqlDatabase db = OpenDatabase(settings, kConnection, true);
    EnsureTables(db, settings);
    if (settings.IsSqlite()) {
        // A transaction of millions of rows changes the same index pages again and again; a larger cache, still
        // bounded, keeps them between changes instead of writing each change anew (a million measurements: 30 s
        // instead of 40).
        Exec(db, QStringLiteral("PRAGMA cache_size = -65536"));
    }

    // stations that save meanwhile must not take an id the import is about to write
    TTransactionScope importing = BeginWritingEveryTable(db);
    if (!options.Append)
        RefuseNonEmpty(db);
    QStringList collisions;
    if (options.Append)
        for (const TSource& source : sources)
            collisions += CollidingIds(db, source);
    if (!collisions.isEmpty()) {
        for (const QString& collision : collisions)
            Print(stderr, QStringLiteral("vykdb: ") + collision);
        Print(stderr, QStringLiteral("vykdb: ids would collide; nothing was imported."));
        throw TStop{kImportRefused};
    }
    for (const TSource& source : sources) {
        const TCounts counts = WriteTable(db, source, options.Strict, leftOut);
        Print(stdout, QStringLiteral("%1: %2 rows read, %3 deleted (skipped), %4 written, %5 left out")
                          .arg(source.FileName())
                          .arg(source.File->RowCount())
                          .arg(counts.Deleted)
                          .arg(counts.Written)
                          .arg(counts.LeftOut));
    }
    leftOut.Close();
    if (HasAuditTables(db)) { // what was imported is taken on record with the import, in its transaction
        const qint64 taken = AppendBaseline(db, SystemUserName());
        QList<TAuditRecord> act(1);
        act[0].At = AuditMoment();
        act[0].Station = AuditActor().Station;
        act[0].Operator = SystemUserName();
        act[0].Act = AuditAct::Import;
        act[0].After = QStringLiteral("папка=%1\nстрок=%2\n").arg(QDir(options.Folder).absolutePath()).arg(taken);
        AppendAudit(db, act);
    }
    importing.Commit();
    leftOut.Keep();
    Print(stdout,
          QStringLiteral("vykdb: imported the six tables of %1 into %2 %3 in one transaction%4.")
              .arg(QDir(options.Folder).absolutePath(), settings.Driver, settings.Location(),
                   leftOut.Count() > 0
                       ? QStringLiteral("; %1 rows were left out, %2").arg(leftOut.Count()).arg(leftOut.Where())
                       : QString()));
    return leftOut.Count() > 0 ? kImportPartly : kImportDone;
}

} // namespace

int Import(const TDatabaseSettings& settings, const TImportOptions& options) {
    int status = kImportFailed;
    try {
        status = Run(settings, options);
    } catch (const TStop& stop) {
        status = stop.Status;
    } catch (const std::exception& error) {
        Print(stderr, QStringLiteral("vykdb: %1").arg(QString::fromUtf8(error.what())));
        Print(stderr, QStringLiteral("vykdb: nothing was imported."));
    }
    CloseDatabase(kConnection);
    return status;
}
