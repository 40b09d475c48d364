#pragma once

#include "ReportTemplate.h"

#include <QString>

enum : quint8 { DATA_SOURCE_VARIABLES = 1, DATA_SOURCE_SQL = 2, DATA_SOURCE_JOURNAL = 3 };
enum : quint8 { OUTPUT_FREEREPORT = 1, OUTPUT_CSV = 2 };

// The properties of one template, kept as the memo text of the invisible object "$TEMPLATE_PROPERTIES" on its
// first page.
struct TReportTemplateProperties {
    QString Title;
    QString Sql;
    QString Csv; // the column list of a CSV report: "title = VARIABLE" per line
    quint8 DataSource = DATA_SOURCE_VARIABLES;
    quint8 OutputFormat = OUTPUT_FREEREPORT;
    bool operator==(const TReportTemplateProperties&) const = default;
};

inline constexpr char kTemplatePropertiesObject[] = "$TEMPLATE_PROPERTIES";

// The text is "Key=value" lines (Title, DataSource, OutputFormat) followed by the sections "[sql]" and "[csv]"
// whose lines are taken as they are. Anything unreadable, an empty text included, gives the defaults for what it
// would have said.
TReportTemplateProperties ReadTemplateProperties(const QString& text);
QString WriteTemplateProperties(const TReportTemplateProperties& properties);

// The properties of a template: its "$TEMPLATE_PROPERTIES" object, or the defaults without one.
TReportTemplateProperties TemplatePropertiesOf(const TReportTemplate& report);
