#include "CsvWriter.h"

#include "Expression.h"
#include "SpecialFolders.h"
#include "TextCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>

QList<TCsvColumn> ParseCsvColumns(const QString& columnList) {
    QList<TCsvColumn> columns;
    if (columnList.isEmpty())
        return columns;
    for (QString line : columnList.split(u'\n')) {
        line.remove(u'\r');
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            columns.append({QString(), line.trimmed()});
        else
            columns.append({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }
    return columns;
}

QString ProposedCsvFileName(const QDateTime& now) {
    return QStringLiteral("report_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".csv");
}

bool WriteCsvFile(const QString& path, const TReportData& data, const QString& columnList) {
    const QList<TCsvColumn> columns = ParseCsvColumns(columnList);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const auto writeLine = [&file](const QString& line) { file.write(ToCp1251(line) + "\r\n"); };
    QString header;
    for (const TCsvColumn& column : columns)
        header += u'"' + column.Title + QStringLiteral("\";");
    writeLine(header);
    // Without a record set the variables are one record.
    bool single = !data.OnEof;
    while (single || !data.OnEof.Call(data.OnEof.User)) {
        QString row;
        for (const TCsvColumn& column : columns) {
            QVariant value;
            if (data.OnGetValue)
                data.OnGetValue.Call(data.OnGetValue.User, column.Variable, value);
            row += u'"' + ValueText(value) + QStringLiteral("\";");
        }
        writeLine(row);
        if (single)
            break;
        if (data.OnNext)
            data.OnNext.Call(data.OnNext.User);
    }
    return file.flush();
}

void WriteCsvReport(TReportData& data, TReportResult& result, const QString& columnList) {
    QFileDialog dialog(nullptr, QStringLiteral("Укажите имя файла для сохранения отчёта"), GetDesktopPath());
    dialog.setObjectName(QStringLiteral("CsvSaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("Comma Separated Values (*.csv *.CSV)"));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(ProposedCsvFileName(QDateTime::currentDateTime()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    if (WriteCsvFile(dialog.selectedFiles().constFirst(), data, columnList))
        result.Made = true;
}
