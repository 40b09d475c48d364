#pragma once

#include "PreparedReport.h"
#include "ReportTemplate.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPrinter;
class QToolButton;
class TFreeReportProgressForm;
class TReportPreview;
struct TReportData;
struct TReportResult;

// The report host: loads a template from its address, prepares it behind the progress window, and shows the
// sheets in its preview window (this dialog), prints them, or hands a design request on.
class TFreeReportForm : public QDialog {
    Q_OBJECT
public:
    explicit TFreeReportForm(QWidget* parent = nullptr);
    ~TFreeReportForm() override;

    // "file://path" (blanks around the path ignored) or "res://name" (a Qt resource ":/FRF/name"). Raises.
    void LoadTemplate(const QString& address);
    // Runs one request of the reporter. Raises when the template cannot be loaded or prepared.
    void RunReport(TReportData* request, TReportResult* answer);

    // The last loaded template and the last prepared report.
    TReportTemplate Template;
    TPreparedReport Prepared;
    QString TemplateFileName; // the file the template was loaded from; "temp.frf" once prepared
    // Opens the loaded template in the report designer; a design request fails with a message while it is empty.
    std::function<void(TFreeReportForm&)> OpenDesigner;

    // Controls.
    QWidget* ButtonPanel = nullptr;
    QToolButton* PrintBtn = nullptr;
    QToolButton* EditBtn = nullptr;
    QToolButton* SaveBtn = nullptr;
    QToolButton* ExitBtn = nullptr;
    QLabel* ScaleLbl = nullptr;
    QComboBox* ScaleComboBox = nullptr;
    TReportPreview* frPreview = nullptr;
    TFreeReportProgressForm* ProgressForm() const { return Progress.get(); }

    void PrintBtnClick();
    void EditBtnClick();
    void SaveBtnClick();
    void ExitBtnClick();
    void ScaleComboBoxClick();
    // The save of the preview: by the file's extension PDF, text, CSV or HTML. Raises when it cannot be written.
    void SaveTo(const QString& path);
    // Prints the prepared sheets on a set-up printer; true when something went to it.
    bool PrintOn(QPrinter& printer);

    // A variable's value as the request's OnGetValue gives it.
    void frReportGetValue(const QString& name, QVariant& value);
    bool frReportUserFunction(const QString& name, const QStringList& arguments, QVariant& value);
    void frReportEnterRect(const QString& line, QImage& picture);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool PrepareReport();
    void FormKeyDown(QKeyEvent* event, bool& handled);

    TReportData* Data = nullptr;
    TReportResult* Result = nullptr;
    std::unique_ptr<TFreeReportProgressForm> Progress;
    QString PrepareError;
};
