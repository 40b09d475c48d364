#pragma once

#include "StorageServices.h"
#include "VYKInterfaceForm.h"

#include <cstdio>

// The form services of a program without a main window: the shipped configuration, nothing docked or shown, what
// is reported written to the error stream.
class BenchInterfaceForm : public TVYKInterfaceForm {
public:
    BenchInterfaceForm() {
        InterfaceForm = this;
        SetStorageConfigDir(GetConfigDir());
        SetStorageErrorSink([this](const QString& info, const QString& text) { ReportError(info, text); });
    }
    ~BenchInterfaceForm() override {
        SetStorageErrorSink({});
        SetStorageConfigDir(QString());
        InterfaceForm = nullptr;
    }
    QString GetConfigDir() const override { return QStringLiteral(VYK_DIST_DIR "/config/"); }
    void ReportError(const QString& info, const QString& text) override {
        std::fprintf(stderr, "%s\n%s\n", text.toUtf8().constData(), info.toUtf8().constData());
    }
    void DockForm(QWidget*, bool) override {}
    void UndockForm(QWidget*) override {}
    IReporter* GetReporter() const override { return nullptr; }
};
