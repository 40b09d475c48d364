#pragma once

#include "StorageFixture.h"
#include "VYKInterfaceForm.h"

// Stands in for the main window: keeps what is reported instead of showing it.
class RecordingInterfaceForm : public TVYKInterfaceForm {
public:
    struct Report {
        QString Info, Text;
    };
    // Storage's errors come here too, as in the program.
    RecordingInterfaceForm() {
        InterfaceForm = this;
        SetStorageErrorSink([this](const QString& info, const QString& text) { ReportError(info, text); });
    }
    ~RecordingInterfaceForm() override {
        SetStorageErrorSink({});
        SetStorageConfigDir(QString());
        InterfaceForm = nullptr;
    }
    // The configuration folder of the views and of storage alike.
    void SetConfigDir(const QString& folder) {
        ConfigDir = folder;
        SetStorageConfigDir(folder);
    }

    QString GetConfigDir() const override { return ConfigDir; }
    void Subscribe(QObject*, qint16) override {}
    void Unsubscribe(QObject*, qint16) override {}
    void ReplaceSubscriber(QObject*, QObject*) override {}
    void PostEvent(const TMessage& event) override { Events.append(event.WParam); }
    void ReportError(const QString& info, const QString& text) override {
        Reports.append({info, text});
        if (OnReport) // a test's stand-in for the message window and the event loop it runs
            OnReport();
    }
    void DockForm(QWidget*, bool) override {}
    void UndockForm(QWidget*) override {}
    IReporter* GetReporter() const override { return Reporter; }

    QString ConfigDir;
    QList<Report> Reports;
    QList<quintptr> Events; // the event words posted
    IReporter* Reporter = nullptr;
    std::function<void()> OnReport;
};

// A storage test with the windows of the program: a stand-in for the main window that keeps what is reported
// and posted.
class ViewTest : public StorageTest {
protected:
    RecordingInterfaceForm Form;
};

#ifdef VYK_DIST_DIR
// A storage test whose views and reports read the configuration the program ships (dist/config).
class ShippedConfigTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        if (!IsSkipped())
            Form.SetConfigDir(QStringLiteral(VYK_DIST_DIR "/config/"));
    }
};
#endif
