// vykreport: renders a report template from the command line, for scripts and for checking templates.
//   vykreport TEMPLATE [NAME=VALUE ...] [NAME=@PICTURE ...] (--pdf FILE | --png PREFIX | --csv FILE | --printer QUEUE)
//             [options]
#include "CsvWriter.h"
#include "Exception.h"
#include "IniFile.h"
#include "PictureFiles.h"
#include "ReportFunctions.h"
#include "ReportOutput.h"
#include "ReportPainter.h"
#include "ReportPreparer.h"
#include "ReportTemplate.h"
#include "Reporter.h"
#include "StationVariables.h"
#include "TemplateProperties.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QHash>
#include <QPrinter>
#include <QTextStream>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <cstdio>
#include <memory>

namespace {

// Every value the report asks for is looked up here. Command-line values come first, then the
// station's variables from the config file when one is given. If neither has the name, Get returns
// an invalid QVariant.
struct Values {
    QHash<QString, QVariant> Given; // upper-case names
    std::unique_ptr<IniFile> Config;

    QVariant Get(const QString& name) const {
        // Given is keyed in upper case, so "foto_1" and "FOTO_1" find the same value.
        const auto found = Given.constFind(name.toUpper());
        if (found != Given.constEnd())
            return *found;
        QVariant value;
        if (Config)
            StationVariable(*Config, name, value);
        return value;
    }
};

// "40000" is a number, "07.03.2015" and "А123ВС" are texts.
QVariant TypedValue(const QString& text) {
    // At most 18 digits, so the value always fits a qlonglong. "-40000" gives -40000, and "0123"
    // gives 123. Both sides of the point need digits, so "3,5", "3." and ".5" stay texts.
    static const QRegularExpression kInteger(QStringLiteral("^-?[0-9]{1,18}$"));
    static const QRegularExpression kNumber(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
    if (kInteger.match(text).hasMatch())
        return text.toLongLong();
    if (kNumber.match(text).hasMatch())
        return text.toDouble();
    return text;
}

// The plain-function form of Values::Get for TReportData, which passes the context back as void*.
// That context must point to a Values.
void GetValue(void* values, const QString& name, QVariant& value) { value = static_cast<Values*>(values)->Get(name); }

int Fail(const QString& message) {
    // Returns 1 so that main can return it as the exit code after the message on stderr.
    std::fprintf(stderr, "vykreport: %s\n", message.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Only when no platform was chosen and no X11 or Wayland display is set. A caller's own
    // QT_QPA_PLATFORM is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // it draws into files and printers, never onto a screen
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vykreport"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Готовит отчёт по шаблону Тарвиса и пишет его в PDF, PNG или CSV или печатает его.\n"
        "Значения переменных: ИМЯ=значение (целые и десятичные числа с точкой становятся числами).\n"
        "Рисунок: ИМЯ=@файл (JPEG, PNG, BMP) для переменной, которую показывает объект-рисунок шаблона\n"
        "с текстом [ИМЯ], например ФОТО_1=@снимок.jpg или QR=@код.png; нет файла или он не читается\n"
        "как рисунок — ошибка. Другим переменным значение «@…» достаётся как текст."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("template"), QStringLiteral("шаблон: путь к файлу .frf или адрес file://…"));
    parser.addPositionalArgument(QStringLiteral("ИМЯ=значение"), QStringLiteral("переменные отчёта; ИМЯ=@файл — рисунок из файла"),
                                 QStringLiteral("[ИМЯ=значение...]"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("записать отчёт в PDF"), QStringLiteral("файл"));
    const QCommandLineOption png(QStringLiteral("png"), QStringLiteral("записать страницы в PNG: начало-1.png, начало-2.png, …"), QStringLiteral("начало"));
    const QCommandLineOption csv(QStringLiteral("csv"), QStringLiteral("записать CSV по списку столбцов шаблона"), QStringLiteral("файл"));
    const QCommandLineOption printer(QStringLiteral("printer"), QStringLiteral("напечатать в очередь CUPS"), QStringLiteral("очередь"));
    const QCommandLineOption copies(QStringLiteral("copies"), QStringLiteral("число экземпляров при печати (1)"), QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption dpi(QStringLiteral("dpi"), QStringLiteral("разрешение PNG в точках на дюйм (150)"), QStringLiteral("N"), QStringLiteral("150"));
    const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("config.ini, из которого берутся СТАНЦИЯ и СТАНЦИЯ_АДРЕС"), QStringLiteral("файл"));
    for (const QCommandLineOption& option : {pdf, png, csv, printer, copies, dpi, config})
        parser.addOption(option);
    // Handles --help itself and stops the program on an unknown option.
    parser.process(application);

    QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty())
        return Fail(QStringLiteral("не указан шаблон (vykreport --help)"));
    // Exactly one output must be chosen. --pdf with --png, or none at all, is refused.
    if (int(parser.isSet(pdf)) + int(parser.isSet(png)) + int(parser.isSet(csv)) + int(parser.isSet(printer)) != 1)
        return Fail(QStringLiteral("укажите ровно одно из --pdf, --png, --csv, --printer"));
    bool copiesOk = false, dpiOk = false;
    const int copyCount = parser.value(copies).toInt(&copiesOk);
    const int resolution = parser.value(dpi).toInt(&dpiOk);
    // Both numbers are checked even when they are not used: a bad --dpi stops a PDF run too. The
    // defaults are 1 copy and 150 dpi.
    if (!copiesOk || copyCount < 1 || copyCount > 999)
        return Fail(QStringLiteral("--copies: число от 1 до 999"));
    if (!dpiOk || resolution < 10 || resolution > 1200)
        return Fail(QStringLiteral("--dpi: число от 10 до 1200"));

    QString templatePath = arguments.takeFirst();
    if (templatePath.startsWith(QStringLiteral("file://")))
        templatePath = templatePath.mid(7).trimmed();
    Values values;
    for (const QString& argument : arguments) {
        // Splits at the first '=', so "A=b=c" gives A the text "b=c" and "A=" gives an empty text.
        // A missing '=' (-1) or an empty name like "=5" (0) is refused.
        const qsizetype equals = argument.indexOf(u'=');
        if (equals <= 0)
            return Fail(QStringLiteral("«%1»: ожидается ИМЯ=значение").arg(argument));
        // A name given twice keeps its later value, as insert replaces.
        values.Given.insert(argument.left(equals).trimmed().toUpper(), TypedValue(argument.mid(equals + 1)));
    }
    if (parser.isSet(config)) {
        // A missing config file stops the run before the template is loaded.
        if (!QFileInfo::exists(parser.value(config)))
            return Fail(QStringLiteral("нет файла %1").arg(parser.value(config)));
        values.Config = std::make_unique<IniFile>(parser.value(config));
    }

    // Any std::exception from loading, preparing or writing ends the run with its message and exit
    // code 1.
    try {
        const TReportTemplate report = ReportTemplateFile::Load(templatePath);
        // Only values that are texts beginning with '@' become pictures. "FOTO_1=@shot.jpg" reads
        // "shot.jpg", and an unset name (invalid QVariant) is skipped. A variable no picture
        // object shows keeps "@…" as text.
        for (const QString& name : PictureVariables(report)) {
            const QVariant given = values.Given.value(name);
            if (given.typeId() != QMetaType::QString || !given.toString().startsWith(u'@'))
                continue;
            QImage picture;
            if (QString error; !ReadPictureFile(given.toString().mid(1), picture, error))
                return Fail(QStringLiteral("%1: %2").arg(name, error));
            values.Given.insert(name, picture);
        }
        // CSV skips report preparation altogether: its columns take values only through the
        // GetValue callback.
        if (parser.isSet(csv)) {
            QString columns = TemplatePropertiesOf(report).Csv;
            if (columns.isEmpty()) // no column list: every variable of the template, under its own name
                for (const TTemplateVariable& variable : report.Variables)
                    if (!variable.Heading)
                        columns += variable.Name + u'=' + variable.Name + u'\n';
            TReportData data;
            data.OnGetValue = {&GetValue, &values};
            if (!WriteCsvFile(parser.value(csv), data, columns.trimmed()))
                return Fail(QStringLiteral("не удалось записать %1").arg(parser.value(csv)));
            return 0;
        }
        TReportEvents events;
        // The callbacks capture values by reference. This holds because PrepareReport runs to the
        // end within this scope.
        events.GetValue = [&values](const QString& name, QVariant& value) { value = values.Get(name); };
        events.UserFunction = [&values](const QString& name, const QStringList& functionArguments, QVariant& result) {
            return CallReportFunction(name, functionArguments, [&values](const QString& variable) { return values.Get(variable); },
                                      result);
        };
        // Tries the text as a picture variable first and only if that fails as a picture address.
        events.EnterPicture = [&values](const QString& line, QImage& picture) {
            if (!LoadPictureVariable(line, [&values](const QString& name) { return values.Get(name); }, picture))
                LoadPictureAddress(line, picture);
        };
        const TPreparedReport prepared = PrepareReport(report, events);

        if (parser.isSet(pdf)) {
            WritePdf(prepared, parser.value(pdf));
        } else if (parser.isSet(png)) {
            for (qsizetype i = 0; i < prepared.Pages.size(); ++i) {
                // Pages are numbered from 1: prefix "out" gives out-1.png, out-2.png, and so on. A
                // failed save stops the run with the earlier pages already written.
                const QString path = QStringLiteral("%1-%2.png").arg(parser.value(png)).arg(i + 1);
                if (!RenderPageImage(prepared.Pages[i], resolution).save(path, "PNG"))
                    return Fail(QStringLiteral("не удалось записать %1").arg(path));
            }
        } else {
            const QString queue = parser.value(printer);
            // An unknown queue name is refused before anything is sent to the printer.
            if (QPrinterInfo::printerInfo(queue).isNull())
                return Fail(QStringLiteral("принтер «%1» не найден (lpstat -p покажет очереди CUPS)").arg(queue));
            QPrinter device(QPrinter::HighResolution);
            device.setPrinterName(queue);
            device.setCopyCount(copyCount);
            // The job is named after the template: "/x/act.v2.frf" gives "act.v2", as
            // completeBaseName cuts at the last dot.
            device.setDocName(QFileInfo(templatePath).completeBaseName());
            const int job = PrintPreparedReport(prepared, device);
            // The job number goes to stdout, and the errors go to stderr.
            QTextStream(stdout) << QStringLiteral("задание %1 передано в очередь «%2»\n").arg(job).arg(queue);
        }
    } catch (const std::exception& error) {
        return Fail(QString::fromUtf8(error.what()));
    }
    return 0;
}
