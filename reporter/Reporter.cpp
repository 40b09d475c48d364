/*
 * Keeps a list of named report variables and runs report requests through one owned report form.
 * Make loads the request's template and reads its properties, then either hands the request to the
 * form or writes a CSV report. Before any run that is not a design run, it points the request's
 * value callback at LookUpVariable, so the form's questions reach the variable list first and
 * FallbackValue second. Names are stored and compared upper-cased through Folded. Make logs its
 * std::exception failures and shows them in a modal box.
 */
#include "Reporter.h"

#include "CsvWriter.h"
#include "FreeReportForm.h"
#include "Logger.h"
#include "ReportDesignerForm.h"
#include "ReportOutput.h"
#include "ReportPainter.h"
#include "TemplateProperties.h"

#include <QApplication>
#include <QMessageBox>

namespace {
// QString::toUpper folds Unicode, so Cyrillic names fold too: "нетто" and "Нетто" both become
// "НЕТТО".
QString Folded(const QString& name) { return name.toUpper(); }
} // namespace

TReporter::TReporter() : ReportForm(std::make_unique<TFreeReportForm>()) {
    // The form's designer hook opens a modal designer on the form's own template and file name;
    // exec blocks until the designer closes.
    ReportForm->OpenDesigner = [](TFreeReportForm& host) {
        TReportDesignerForm designer(host.Template, host.TemplateFileName, QApplication::activeWindow());
        designer.exec();
    };
}

TReporter::~TReporter() = default;

// FallbackValue is a separate member and stays set.
void TReporter::ClearVariables() { Params.clear(); }

// No duplicate check: AddVariable("a", 1) then AddVariable("A", 2) leaves two entries, and
// GetVariable and SetVariable only ever see the first.
void TReporter::AddVariable(const QString& name, const QVariant& value) { Params.push_back({Folded(name), value}); }

// Only the first match is replaced; later duplicates left by AddVariable keep their old values.
void TReporter::SetVariable(const QString& name, const QVariant& value) {
    const QString folded = Folded(name);
    for (TParam& param : Params)
        if (param.Name == folded) {
            param.Name = folded;
            param.Value = value;
            return;
        }
    Params.push_back({folded, value});
}

bool TReporter::GetVariable(const QString& name, QVariant& value) {
    const QString folded = Folded(name);
    for (const TParam& param : Params)
        if (param.Name == folded) {
            value = param.Value;
            return true;
        }
    return false;
}

void TReporter::DeleteVariable(const QString& name) {
    const QString folded = Folded(name);
    // Removes every match, duplicates included; an unknown name changes nothing.
    std::erase_if(Params, [&folded](const TParam& param) { return param.Name == folded; });
}

// Static so that its address fits TGetValueFunction; reporter is the user pointer that Make
// stores. The variable list wins. FallbackValue is asked only for a missing name, and its bool
// result is ignored. When neither knows the name, value stays as the caller passed it.
void TReporter::LookUpVariable(void* reporter, const QString& name, QVariant& value) {
    auto* self = static_cast<TReporter*>(reporter);
    if (!self->GetVariable(name, value) && self->FallbackValue)
        self->FallbackValue(name, value);
}

namespace {

void ShowError(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ReporterErrorBox"));
    box.exec();
}

} // namespace

// The template is loaded and parsed before the action is checked, so a bad template address lands
// in the handlers below for every action, design included.
void TReporter::Make(TReportData* data, TReportResult* result) {
    try {
        ReportForm->LoadTemplate(data->Template);
        const TReportTemplateProperties properties = TemplatePropertiesOf(ReportForm->Template);
        // A design run keeps whatever OnGetValue the caller set.
        if (data->Action == REPORT_DESIGN) {
            ReportForm->RunReport(data, result);
            return;
        }
        // Replaces the caller's OnGetValue, with this as the user pointer, so the reporter must
        // outlive the run.
        data->OnGetValue = {&TReporter::LookUpVariable, this};
        if (properties.OutputFormat == OUTPUT_FREEREPORT)
            ReportForm->RunReport(data, result);
        else if (properties.OutputFormat == OUTPUT_CSV)
            WriteCsvReport(*data, *result, properties.Csv, properties.Title);
    } catch (const TPrintFailure& error) {
        // the report itself is sound: only the printer is to be seen to
        result->Made = false;
        // Printed is cleared as well, so the result never reports a print for this request.
        result->Printed = false;
        Logger().LogError("Reporter::Make print error: %s", error.what());
        ShowError(QStringLiteral("Печать"), QStringLiteral("Отчёт сформирован, но не напечатан.\r\n") + QString::fromUtf8(error.what()));
    } catch (const std::exception& error) {
        // Only std::exception failures are caught here; Printed keeps whatever the run left in it.
        result->Made = false;
        Logger().LogError("Reporter::Make error: %s", error.what());
        ShowError(QStringLiteral("Формирование отчёта"),
                  QStringLiteral("Произошёл сбой при формировании отчёта.\r\n") + QString::fromUtf8(error.what()));
    }
}

// Loads into the same form that Make uses, replacing the form's current template. An empty title,
// or any failure, leaves title as the caller filled it.
void TReporter::GetTemplateTitle(const QString& address, QString& title) {
    try {
        ReportForm->LoadTemplate(address);
        const TReportTemplateProperties properties = TemplatePropertiesOf(ReportForm->Template);
        if (!properties.Title.isEmpty())
            title = properties.Title;
    } catch (...) {
    }
}

// Checks run in order: not printed gives an empty string, then a file print, then a queue with no
// known job (0), then a queue with its job. For example, "Карточка", queue "tarvis" and job 12
// give "Карточка: передано в очередь «tarvis» (задание 12)". The first arg fills %1 and %2, and
// the second fills %3.
QString PrintedStatus(const QString& what, const TReportResult& result) {
    if (!result.Printed)
        return {};
    if (result.PrintToFile)
        return QStringLiteral("%1: напечатано в файл %2").arg(what, result.PrintQueue);
    if (result.PrintJob == 0)
        return QStringLiteral("%1: передано в очередь «%2»").arg(what, result.PrintQueue);
    return QStringLiteral("%1: передано в очередь «%2» (задание %3)").arg(what, result.PrintQueue).arg(result.PrintJob);
}
