/*
 * Converts between a template's properties and the text held in the memo of its hidden properties
 * object. Reading is one pass: "Key=value" lines are read until the first section header, after
 * which raw lines go to whichever of [sql] or [csv] came last. Writing produces the same layout,
 * so written text reads back to the same properties apart from trimming and line breaks in the
 * title.
 */
#include "TemplateProperties.h"

#include <QStringList>

TReportTemplateProperties ReadTemplateProperties(const QString& text) {
    TReportTemplateProperties properties;
    // Null until a header is met; after that every line, even a "Title=" line, belongs to that
    // section.
    QStringList* section = nullptr;
    QStringList sql, csv;
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.compare(u"[sql]", Qt::CaseInsensitive) == 0) {
            section = &sql;
            continue;
        }
        if (trimmed.compare(u"[csv]", Qt::CaseInsensitive) == 0) {
            section = &csv;
            continue;
        }
        if (section) {
            // The untrimmed line is kept, with only '\r' removed, so indentation inside SQL
            // survives; only the header match tolerates surrounding spaces.
            section->append(QString(line).remove(u'\r'));
            continue;
        }
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = trimmed.left(equals).trimmed(), value = trimmed.mid(equals + 1).trimmed();
        bool ok = false;
        // One parse serves both numeric keys. A non-number or out-of-range value, such as
        // "DataSource=7", keeps the default. A repeated key overrides the earlier one.
        const uint number = value.toUInt(&ok);
        if (key.compare(u"Title", Qt::CaseInsensitive) == 0)
            properties.Title = value;
        else if (key.compare(u"DataSource", Qt::CaseInsensitive) == 0 && ok && number >= 1 && number <= 3)
            properties.DataSource = quint8(number);
        else if (key.compare(u"OutputFormat", Qt::CaseInsensitive) == 0 && ok && number >= 1 && number <= 2)
            properties.OutputFormat = quint8(number);
    }
    // An absent section becomes an empty string, which WriteTemplateProperties then omits.
    properties.Sql = sql.join(u'\n').trimmed();
    properties.Csv = csv.join(u'\n').trimmed();
    return properties;
}

QString WriteTemplateProperties(const TReportTemplateProperties& properties) {
    // Line breaks in the title become spaces; left in, they would start new key lines.
    QString text = QStringLiteral("Title=%1\nDataSource=%2\nOutputFormat=%3\n")
                       .arg(QString(properties.Title).replace(u'\n', u' '))
                       .arg(properties.DataSource)
                       .arg(properties.OutputFormat);
    if (!properties.Sql.isEmpty())
        text += QStringLiteral("[sql]\n") + properties.Sql + u'\n';
    if (!properties.Csv.isEmpty())
        text += QStringLiteral("[csv]\n") + properties.Csv + u'\n';
    return text;
}

TReportTemplateProperties TemplatePropertiesOf(const TReportTemplate& report) {
    // A template without the object gets the defaults: data source by variables and FreeReport
    // output.
    const TReportObject* object = report.FindObject(QString::fromLatin1(kTemplatePropertiesObject));
    return object ? ReadTemplateProperties(object->Memo.join(u'\n')) : TReportTemplateProperties();
}
