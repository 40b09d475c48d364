#pragma once

#include "DictConfig.h"
#include "DictForm.h"
#include "JournalView.h"
#include "OpenEditors.h"
#include "StorageFixture.h"
#include "TableChanges.h"
#include "VYKInterfaceForm.h"

// Stands in for the main window: keeps what is reported instead of showing it.
class RecordingInterfaceForm : public TVYKInterfaceForm {
public:
    TOpenEditors Editors; // the program's open editors, as the main window keeps them
    struct Report {
        QString Info, Text;
    };
    // Storage's errors come here too, as in the program.
    RecordingInterfaceForm() {
        InterfaceForm = this;
        connect(&TTableChanges::Instance(), &TTableChanges::Changed, this, [this](int kind) { TablesChanged.append(kind); });
        SetStorageErrorSink([this](const QString& info, const QString& text) { ReportError(info, text); });
        SetOpenEditors(&Editors);
    }
    ~RecordingInterfaceForm() override {
        SetOpenEditors(nullptr);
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
    QList<int> TablesChanged; // the kinds announced changed, in order
    IReporter* Reporter = nullptr;
    std::function<void()> OnReport;
};

// A storage test with the windows of the program: a stand-in for the main window that keeps what is reported
// and which tables were said changed.
class ViewTest : public StorageTest {
protected:
    // Announces that kind's table changed and lets the lists hear of it.
    static void TableChanged(int kind) {
        TTableChanges::Instance().Announce(kind);
        QCoreApplication::sendPostedEvents();
    }

    // The whole journal, not today's only, shown in its list window as an operator opens it.
    static TDictForm& ShowWholeJournal(TJournalView& journal) {
        journal.DictConfig()->FindFilter(QStringLiteral("today"))->Active = false;
        journal.ShowDictionary();
        return *journal.DictForm();
    }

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
