#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QImage;
class TFreeReportForm;

// A callback of a report request: a plain function and the user pointer passed back to it as its first argument.
// A callback whose function is null is absent.
template <typename Function> struct TReportCallback {
    Function Call = nullptr;
    void* User = nullptr;
    explicit operator bool() const { return Call != nullptr; }
};

using TGetValueFunction = void (*)(void* user, const QString& name, QVariant& value);
using TGetPictureFunction = void (*)(void* user, const QString& text, QImage& picture);
using TRecordFunction = void (*)(void* user);
using TEofFunction = bool (*)(void* user);

enum : quint8 { REPORT_PREVIEW = 0, REPORT_PRINT = 1, REPORT_DESIGN = 2 };

// A report request, filled by the caller.
struct TReportData {
    QString Template;               // "file://path" or "res://name"
    quint8 Action = REPORT_PREVIEW; // REPORT_PREVIEW, REPORT_PRINT, REPORT_DESIGN
    bool AllowEdit = false;         // the prepared report may be edited in the preview
    qint32 Copies = 1;
    TReportCallback<TGetValueFunction> OnGetValue;
    TReportCallback<TGetPictureFunction> OnGetPicture; // a picture object whose text is not a file address
    TReportCallback<TRecordFunction> OnFirst;
    TReportCallback<TRecordFunction> OnNext;
    TReportCallback<TEofFunction> OnEof;
};

// The answer to a request.
struct TReportResult {
    bool Made = false;
    bool Printed = false; // the job reached a printer's queue (or the file printed to)
    QString Text;
    QString PrintQueue; // where it went: the queue's name
    int PrintJob = 0;   // the job the queue took; 0 when not known
    bool PrintToFile = false; // printed to the file PrintQueue names
};

// "Карточка: передано в очередь «tarvis» (задание 12)": what the operator is told of a printed report; empty when
// nothing was printed.
QString PrintedStatus(const QString& what, const TReportResult& result);

// The one front through which the program asks for reports. Variable names compare in upper case, Cyrillic
// included ("нетто" and "НЕТТО" are one name).
class IReporter {
public:
    virtual void ClearVariables() = 0;
    // Appends, even when a variable of that name exists.
    virtual void AddVariable(const QString& name, const QVariant& value) = 0;
    // Replaces the value of the first variable of that name, or appends one.
    virtual void SetVariable(const QString& name, const QVariant& value) = 0;
    // The value of the first variable of that name; false (value untouched) when there is none.
    virtual bool GetVariable(const QString& name, QVariant& value) = 0;
    // Removes every variable of that name.
    virtual void DeleteVariable(const QString& name) = 0;
    // Runs the request. Never raises: a failure is logged, shown in a message box and leaves Made false.
    virtual void Make(TReportData* data, TReportResult* result) = 0;
    // The template's title into title when it has one; every failure is swallowed.
    virtual void GetTemplateTitle(const QString& address, QString& title) = 0;
    virtual ~IReporter() = default;
};

class TReporter : public IReporter {
public:
    struct TParam {
        QString Name; // upper case
        QVariant Value;
    };

    TReporter();
    ~TReporter() override;
    TReporter(const TReporter&) = delete;
    TReporter& operator=(const TReporter&) = delete;

    void ClearVariables() override;
    void AddVariable(const QString& name, const QVariant& value) override;
    void SetVariable(const QString& name, const QVariant& value) override;
    bool GetVariable(const QString& name, QVariant& value) override;
    void DeleteVariable(const QString& name) override;
    void Make(TReportData* data, TReportResult* result) override;
    void GetTemplateTitle(const QString& address, QString& title) override;

    const std::vector<TParam>& Variables() const { return Params; }
    // Asked for a name that is not in the variable set while a report runs (the station's name and address);
    // ClearVariables leaves it in place.
    std::function<bool(const QString& name, QVariant& value)> FallbackValue;
    TFreeReportForm* Host() const { return ReportForm.get(); }

private:
    static void LookUpVariable(void* reporter, const QString& name, QVariant& value);

    std::vector<TParam> Params;
    std::unique_ptr<TFreeReportForm> ReportForm;
};
