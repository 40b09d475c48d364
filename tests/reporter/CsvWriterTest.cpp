/*
 * Tests the CSV report writer. WriteCsvFile walks a TReportData record set through its OnEof,
 * OnGetValue and OnNext callbacks and writes a title line, then one line per record, with quoted
 * fields separated by semicolons, in Windows-1251 and with CRLF endings. WriteCsvReport first asks
 * for a file name in a QFileDialog, which ModalWatcher answers from inside the call by cancelling
 * or choosing a file. Rows plays the record set.
 */
#include "CsvWriter.h"
#include "Exception.h"
#include "TextCodec.h"

#include "ModalWatcher.h"
#include "QtPrinters.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>

namespace {

// A record set of rows of variables, as a caller of a CSV report walks it.
struct Rows {
    // Each record maps a variable name to its value. Current is the index of the record being
    // read.
    QList<QHash<QString, QVariant>> Records;
    int Current = 0;
    // Every callback receives this Rows as its user pointer, so the returned data is only usable
    // while this Rows lives at the same address.
    TReportData Request() {
        TReportData data;
        data.OnGetValue = {[](void* user, const QString& name, QVariant& value) {
                               auto* rows = static_cast<Rows*>(user);
                               // Past the last record, value() gives an empty hash and so an
                               // invalid QVariant.
                               value = rows->Records.value(rows->Current).value(name);
                           },
                           this};
        data.OnEof = {[](void* user) {
                          auto* rows = static_cast<Rows*>(user);
                          // End of data is reached once Current equals the record count, so an
                          // empty list yields no data lines.
                          return rows->Current >= rows->Records.size();
                      },
                      this};
        data.OnNext = {[](void* user) { ++static_cast<Rows*>(user)->Current; }, this};
        return data;
    }
};

// Decodes the whole file from Windows-1251 so that the expected text can be written in Unicode.
QString ReadCp1251(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return FromCp1251(file.readAll());
}

} // namespace

TEST(CsvWriter, TitlesThenOneLineARecordInWindows1251WithCrLf) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("report.csv"));
    Rows rows;
    rows.Records = {{{QStringLiteral("ДАТА"), QStringLiteral("07.03.2015")}, {QStringLiteral("БРУТТО"), 40000}},
                    {{QStringLiteral("ДАТА"), QStringLiteral("08.03.2015")}, {QStringLiteral("БРУТТО"), QStringLiteral("a\"b;c")}}};
    const TReportData data = rows.Request();
    // Each spec line is "Title = Variable" with the spaces trimmed. Inner quotes are doubled, so
    // a"b;c is written as "a""b;c".
    ASSERT_TRUE(WriteCsvFile(path, data, QStringLiteral(" Дата = ДАТА \nБрутто=БРУТТО")));
    EXPECT_EQ(ReadCp1251(path), QStringLiteral("\"Дата\";\"Брутто\"\r\n\"07.03.2015\";\"40000\"\r\n\"08.03.2015\";\"a\"\"b;c\"\r\n"));
}

TEST(CsvWriter, ColumnListsAndRecordSetsAtTheirEdges) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("report.csv"));
    Rows two;
    two.Records = {{}, {}};
    TReportData data = two.Request();
    // An empty column list gives an empty title line plus one empty line per record: three CRLFs.
    ASSERT_TRUE(WriteCsvFile(path, data, QString()));
    EXPECT_EQ(ReadCp1251(path), QStringLiteral("\r\n\r\n\r\n")); // no columns: empty lines

    Rows none;
    data = none.Request();
    ASSERT_TRUE(WriteCsvFile(path, data, QStringLiteral("Дата=ДАТА")));
    EXPECT_EQ(ReadCp1251(path), QStringLiteral("\"Дата\"\r\n"));

    // without a record set the variables are one record
    TReportData single;
    // With no OnEof or OnNext set, the variables are written as one record. Each value here is the
    // lower-cased variable name.
    single.OnGetValue = {[](void*, const QString& name, QVariant& value) { value = name.toLower(); }, nullptr};
    // A line without '=' has an empty title and names the variable itself, giving "номер". The
    // empty line becomes a column that is empty in both places. "А=Б=В" splits at the first '=',
    // giving the title А and the variable "Б=В", whose value is "б=в".
    ASSERT_TRUE(WriteCsvFile(path, single, QStringLiteral("НОМЕР\n\nА=Б=В")));
    EXPECT_EQ(ReadCp1251(path), QStringLiteral("\"\";\"\";\"А\"\r\n\"номер\";\"\";\"б=в\"\r\n"));

    // A path inside a missing folder makes the write fail.
    EXPECT_FALSE(WriteCsvFile(folder.filePath(QStringLiteral("нет/report.csv")), single, QString()));
}

TEST(CsvWriter, TheSaveDialogProposesTheTitleAndTheMomentAndCancelWritesNothing) {
    const QDateTime moment(QDate(2026, 12, 12), QTime(17, 32, 5));
    // The proposed name adds the time as yyyy-MM-dd HH-mm without seconds. A blank title becomes
    // Отчёт, and '/', ':' and '?' become '_', while « and » stay.
    const std::tuple<const char*, const char*, const char*> names[] = {
        {"Карточка взвешивания", "pdf", "Карточка взвешивания 2026-12-12 17-32.pdf"},
        {"Журнал взвешиваний для таблицы (CSV)", "csv", "Журнал взвешиваний для таблицы (CSV) 2026-12-12 17-32.csv"},
        {"  ", "csv", "Отчёт 2026-12-12 17-32.csv"},
        {"Приход/расход: «сырьё»?", "pdf", "Приход_расход_ «сырьё»_ 2026-12-12 17-32.pdf"},
    };
    for (const auto& [title, suffix, expected] : names)
        EXPECT_EQ(ProposedReportFileName(QString::fromUtf8(title), moment, QString::fromLatin1(suffix)), QString::fromUtf8(expected));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chosen.csv"));
    Rows rows;
    rows.Records = {{{QStringLiteral("А"), 1}}};
    TReportData data = rows.Request();
    TReportResult result;
    {
        ModalWatcher cancel([](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Укажите имя файла для сохранения отчёта"));
            // The proposed file name is built from the title Журнал and lies in ReportSaveFolder.
            EXPECT_TRUE(dialog->selectedFiles().value(0).contains(QStringLiteral("Журнал ")));
            EXPECT_TRUE(dialog->selectedFiles().value(0).startsWith(ReportSaveFolder()));
            EXPECT_TRUE(dialog->nameFilters().value(0).startsWith(QStringLiteral("Таблица CSV")));
        });
        WriteCsvReport(data, result, QStringLiteral("А"), QStringLiteral("Журнал"));
    }
    // The watcher never accepted, so the dialog was cancelled and no report is marked as made.
    EXPECT_FALSE(result.Made);
    {
        ModalWatcher choose([&path](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        WriteCsvReport(data, result, QStringLiteral("А"), QStringLiteral("Журнал"));
    }
    EXPECT_TRUE(result.Made);

    // a full disk is said, never passed for a saved file
    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
        // /dev/full opens, but every write to it fails with no space left, so WriteCsvFile returns
        // false.
        EXPECT_FALSE(WriteCsvFile(QStringLiteral("/dev/full"), data, QStringLiteral("А")));
        ModalWatcher full([](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            dialog->setDefaultSuffix(QString()); // the device itself, not a file beside it
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
            dialog->selectFile(QStringLiteral("/dev/full"));
            static_cast<QDialog*>(dialog)->accept();
        });
        // Through the dialog, the failed write is raised as an Exception and Made stays false.
        EXPECT_THROW(WriteCsvReport(data, result, QStringLiteral("А"), QStringLiteral("Журнал")), Exception);
        EXPECT_FALSE(result.Made);
    }
    // Only the accepted save wrote the file. The spec "А" has an empty title, and its value is 1.
    EXPECT_EQ(ReadCp1251(path), QStringLiteral("\"\"\r\n\"1\"\r\n"));
}
