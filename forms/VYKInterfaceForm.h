#pragma once

#include <QMainWindow>
#include <QString>

class IReporter;

// The services through which the program's windows reach each other without knowing each other: the
// configuration folder, error reporting, the reporter, and docking of forms into
// the workspace. The main window implements them; everything else calls them through InterfaceForm.
class TVYKInterfaceForm : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;

    // The configuration folder as configured (config.ini, database/, dicts/, reports/ are appended to it).
    virtual QString GetConfigDir() const = 0;
    // Logs text, a line feed and info; a non-empty text is also shown in the abnormal-situation window.
    // info: the details followed by "\n@ " and the reporting Class::Method.
    virtual void ReportError(const QString& info, const QString& text) = 0;
    virtual void DockForm(QWidget* form, bool topLevel) = 0;
    // The program's one reporter (report variables, previews and prints); null while there is none.
    virtual IReporter* GetReporter() const = 0;
    virtual void UndockForm(QWidget* form) = 0;
};

// The main window's form services; null before it is created and after it is destroyed.
extern TVYKInterfaceForm* InterfaceForm;

// ReportError of the form services; without a main window (tools, tests) the report only goes to the log.
void ReportError(const QString& info, const QString& text);
