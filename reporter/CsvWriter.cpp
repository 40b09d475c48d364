/*
 * Turns a column list and a record set into a CSV report file, and leads the user through choosing
 * where to save it. WriteCsvReport shows a save dialog that proposes a name and a folder, then
 * hands the chosen path to WriteCsvFile. WriteCsvFile parses the column list into titles and
 * variables, writes a header line, and reads each record through the callbacks in TReportData in a
 * fixed order: test OnEof, fetch every column with OnGetValue, then step with OnNext. Each value
 * is turned into text by ValueText and quoted by CsvField.
 */
#include "CsvWriter.h"

#include "Exception.h"

#include "Expression.h"
#include "SpecialFolders.h"
#include "TextCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

QList<TCsvColumn> ParseCsvColumns(const QString& columnList) {
    QList<TCsvColumn> columns;
    if (columnList.isEmpty())
        return columns;
    // Every line of the list becomes one column, empty lines included, so a list ending in a
    // newline adds a column with empty title and variable: "Нетто = NET" gives Title "Нетто",
    // Variable "NET"; "NET" alone gives an empty title.
    for (QString line : columnList.split(u'\n')) {
        // Dropping CR lets CRLF lists parse the same as LF ones.
        line.remove(u'\r');
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            columns.append({QString(), line.trimmed()});
        else
            columns.append({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }
    return columns;
}

QString ProposedReportFileName(const QString& title, const QDateTime& now, const QString& suffix) {
    // simplified() trims the title and collapses runs of blanks, so a title of only blanks also
    // falls back to the default name.
    QString name = title.simplified().isEmpty() ? QStringLiteral("Отчёт") : title.simplified();
    // Each forbidden or control character is replaced in place: "Вес: 12/3" becomes "Вес_ 12_3".
    for (QChar& c : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = u'_';
    return name + u' ' + now.toString(QStringLiteral("yyyy-MM-dd HH-mm")) + u'.' + suffix;
}

QString ReportSaveFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A documents location that is reported but does not exist as a folder also falls back to
    // home.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString CsvField(const QString& text) {
    // Every cell is quoted, even one with nothing to escape: ab"c becomes "ab""c", and an empty
    // value becomes "".
    return u'"' + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

bool WriteCsvFile(const QString& path, const TReportData& data, const QString& columnList) {
    const QList<TCsvColumn> columns = ParseCsvColumns(columnList);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool written = true; // every write is checked: a full disk must not pass for a saved report
    // Once one write fails, the && stops any later line from being written at all, and the result
    // stays false.
    const auto writeLine = [&file, &written](const QString& line) {
        const QByteArray bytes = ToCp1251(line) + "\r\n";
        written = written && file.write(bytes) == bytes.size();
    };
    QStringList header;
    for (const TCsvColumn& column : columns)
        header.append(CsvField(column.Title));
    writeLine(header.join(u';'));
    // Without a record set the variables are one record.
    bool single = !data.OnEof;
    // OnEof is tested before each row, so an empty record set yields a file holding only the
    // header line.
    while (single || !data.OnEof.Call(data.OnEof.User)) {
        QStringList row;
        for (const TCsvColumn& column : columns) {
            QVariant value;
            // Without OnGetValue the value stays invalid and the cell is written as "".
            if (data.OnGetValue)
                data.OnGetValue.Call(data.OnGetValue.User, column.Variable, value);
            row.append(CsvField(ValueText(value)));
        }
        writeLine(row.join(u';'));
        if (single)
            break;
        if (data.OnNext)
            data.OnNext.Call(data.OnNext.User);
    }
    // flush() pushes buffered bytes to the file, so a failure that only shows at that point still
    // makes the result false.
    return file.flush() && written && file.error() == QFileDevice::NoError;
}

void WriteCsvReport(TReportData& data, TReportResult& result, const QString& columnList, const QString& title) {
    QFileDialog dialog(nullptr, QStringLiteral("Укажите имя файла для сохранения отчёта"), ReportSaveFolder());
    dialog.setObjectName(QStringLiteral("CsvSaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("Таблица CSV (*.csv *.CSV)"));
    // The default suffix is appended when the typed name has none, so "report" is saved as
    // "report.csv".
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(ProposedReportFileName(title, QDateTime::currentDateTime(), QStringLiteral("csv")));
    // Made is cleared before the dialog, so both a cancel and a thrown write error leave it false.
    result.Made = false;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // The file may already hold a partial report when this throws.
    if (!WriteCsvFile(path, data, columnList))
        throw Exception(QStringLiteral("Не удалось записать файл %1 (нет места на диске или нет доступа)").arg(path).toStdString());
    result.Made = true;
}
