// The office's station over its sites: the program started with [station] office=1 on the office's database,
// fed by two site clusters through the real replication.
#include "SiteClusters.h"

#include "../dict/RecordingReporter.h"
#include "ColumnIndex.h"
#include "DBGridFit.h"
#include "DictConfig.h"
#include "DictForm.h"
#include "DictModel.h"
#include "JournalView.h"
#include "MainForm.h"
#include "ModalWatcher.h"
#include "OfficeCard.h"
#include "ProgramFolder.h"
#include "RowsReport.h"
#include "ViewFixture.h"

#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

namespace {

QByteArray Shipped(const QString& name) {
    QFile file(QStringLiteral(VYK_DIST_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two sites and their office, each site with its own entry 1: the office must never mix them up.
class Office : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Clusters().IsReady())
            GTEST_SKIP() << "PostgreSQL clusters could not be started";
        Quarry = std::make_unique<TInstallation>(Backend::Postgres, Clusters().FirstSite.Keywords());
        Plant = std::make_unique<TInstallation>(Backend::Postgres, Clusters().SecondSite.Keywords());
        Central = std::make_unique<TInstallation>(Backend::Postgres, Clusters().Office.Keywords());
        for (auto [site, number, name] : {std::tuple{Quarry.get(), 21, QStringLiteral("Карьер")}, std::tuple{Plant.get(), 22, QStringLiteral("Завод")}}) {
            ASSERT_EQ(site->Run({QStringLiteral("init")}).ExitCode, 0);
            ASSERT_EQ(site->Run({QStringLiteral("site"), QStringLiteral("init"), QStringLiteral("--number"), QString::number(number),
                                 QStringLiteral("--name"), name})
                          .ExitCode,
                      0);
        }
        ASSERT_EQ(Central->Run({QStringLiteral("central"), QStringLiteral("init")}).ExitCode, 0);
        {
            TSiteStation quarry(*Quarry);
            quarry.WeighAxles({12000, 9000}, QStringLiteral("К-1")); // its first axle 2 t over a 10 t limit
        }
        {
            TSiteStation plant(*Plant);
            plant.Weigh(15500, QStringLiteral("З-1"));
            plant.Weigh(16500, QStringLiteral("З-2"));
        }
        for (auto [site, name] : {std::pair{Quarry.get(), QStringLiteral("Карьер")}, std::pair{Plant.get(), QStringLiteral("Завод")}}) {
            ASSERT_EQ(Central->Run({QStringLiteral("central"), QStringLiteral("add-site"), name, Conninfo(*site)}).ExitCode, 0);
            Added.append(name);
        }
        ASSERT_TRUE(WaitFor([&] { return OfficeInSync(Central->Settings); }, 30000));
        // the office's program folder, as its administrator sets it up
        Folder.WriteFile(QStringLiteral("config/config.ini"),
                         QStringLiteral("[database]\ndriver=QPSQL\nname=%1\nhost=%2\nport=%3\nuser=%4\n[station]\noffice=1\n")
                             .arg(Central->Settings.Name, Central->Settings.Host)
                             .arg(Central->Settings.Port)
                             .arg(Central->Settings.User)
                             .toUtf8());
        for (const char* name : {"dicts/office.dict", "reports/card.frf", "reports/office/journal.frf", "reports/office/journal_csv.frf", "limits.ini"})
            Folder.WriteFile(QStringLiteral("config/") + QLatin1String(name), Shipped(QStringLiteral("config/") + QLatin1String(name)));
    }
    void TearDown() override {
        for (const QString& site : Added)
            Central->Run({QStringLiteral("central"), QStringLiteral("remove-site"), site});
    }

    // "site name|id|gross|overload" of the journal's rows as shown, in their order.
    static QStringList Shown(const TDictForm& journal) {
        QStringList rows;
        const QStringList& columns = journal.Rows->Columns();
        const auto column = [&columns](const char* name) { return ColumnIndex(columns, name); };
        for (int row = 0; row < journal.Rows->rowCount(); ++row)
            rows.append(QStringLiteral("%1|%2|%3|%4")
                            .arg(journal.Rows->Value(row, column("SITE_NAME")).toString(), journal.Rows->Value(row, column("id")).toString(),
                                 journal.Rows->Value(row, column("BRUTTO")).toString(), journal.Rows->Value(row, column("OVERLOAD")).toString()));
        rows.sort();
        return rows;
    }

    std::unique_ptr<TInstallation> Quarry, Plant, Central;
    QStringList Added;
    ProgramFolder Folder;
};

TEST_F(Office, TheOfficeStationListsEverySiteRefusesEditsAndFollowsWhatArrives) {
    QStringList boxes;
    ModalWatcher watcher([&boxes](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            boxes.append(box->text());
    });
    TMainForm office(Folder.Path());
    ASSERT_TRUE(office.IsOffice());
    office.show();
    QTest::qWait(100);
    auto* journal = office.findChild<TDictForm*>();
    ASSERT_NE(journal, nullptr);
    // today's entries of both sites, each with its site, the same id twice, the overload judged by the office's
    // limits (the quarry's two axles: 21 t on a two-axle lorry of 18 t)
    EXPECT_EQ(Shown(*journal), (QStringList{QStringLiteral("Завод|1|15500|"), QStringLiteral("Завод|2|16500|"),
                                            QStringLiteral("Карьер|1|21000|3000")}));
    EXPECT_FALSE(journal->EditBtn->isEnabled());
    EXPECT_FALSE(journal->DelBtn->isEnabled());
    EXPECT_FALSE(journal->AddBtn->isEnabled());
    // no scales, no reference books, no operators: an office only looks
    for (QAction* menu : office.menuBar()->actions())
        EXPECT_TRUE(!menu->isVisible() || menu->text() == QStringLiteral("О&кно") || menu->text() == QStringLiteral("&Помощь"))
            << menu->text().toStdString();

    journal->DBGrid->setFocus();
    journal->DBGrid->setCurrentIndex(journal->Rows->index(0, 0));
    QTest::keyClick(journal->DBGrid, Qt::Key_Return);
    QTest::qWait(300);
    EXPECT_EQ(boxes, QStringList{kOfficeReadOnly});

    // the filter "Площадка" keeps one site's entries
    TFilter* site = journal->Config->FindFilter(QStringLiteral("site"));
    ASSERT_NE(site, nullptr);
    journal->AddFilterBar(site);
    site->Value = QStringLiteral("завод");
    journal->ApplyLocalFilters();
    EXPECT_EQ(Shown(*journal), (QStringList{QStringLiteral("Завод|1|15500|"), QStringLiteral("Завод|2|16500|")}));
    journal->RemoveFilterBar(site);
    journal->ApplyLocalFilters();

    // an entry saved at a site shows in the office by itself
    Select(Quarry->Settings, QStringLiteral("insert into measure values (2, to_char(now(), 'YYYY.MM.DD HH24:MI:SS'), 1, 2, 0); "
                                            "insert into weighs values (20, to_char(now(), 'YYYY.MM.DD HH24:MI:SS'), 1, 0, 0, 2, 17700, 0, 0, 2)"));
    EXPECT_TRUE(WaitFor([&] { return journal->Rows->rowCount() == 4; }, 15000)) << Shown(*journal).join(QLatin1Char('\n')).toStdString();

    // a site not heard of is said in the status bar, with since when
    auto* sites = office.statusBar()->findChild<QLabel*>(QStringLiteral("SitesLabel"));
    ASSERT_NE(sites, nullptr);
    EXPECT_TRUE(sites->text().isEmpty()) << sites->text().toStdString();
    ASSERT_TRUE(Clusters().SecondSite.Stop());
    EXPECT_TRUE(WaitFor([&] { return sites->text().startsWith(QStringLiteral("Площадка «Завод»: нет данных с ")); }, 40000))
        << sites->text().toStdString();
    ASSERT_TRUE(Clusters().SecondSite.Start());
    office.close();
}

// A reporter that keeps each record a report walks, as "SITE_NAME|BRUTTO|NETTO".
class WalkingReporter : public RecordingReporter {
public:
    void Make(TReportData* data, TReportResult* result) override {
        if (data->OnFirst) {
            data->OnFirst.Call(data->OnFirst.User);
            while (!data->OnEof.Call(data->OnEof.User)) {
                QVariant site, gross, net;
                GetVariable(QStringLiteral("SITE_NAME"), site);
                GetVariable(QStringLiteral("BRUTTO"), gross);
                GetVariable(QStringLiteral("NETTO"), net);
                Records.append(QStringLiteral("%1|%2|%3").arg(site.toString(), gross.toString(), net.toString()));
                data->OnNext.Call(data->OnNext.User);
            }
        }
        RecordingReporter::Make(data, result);
    }
    QStringList Records;
};

TEST_F(Office, ACardComesFromItsOwnSiteAndAReportTotalsEachSite) {
    RecordingInterfaceForm form;
    form.SetConfigDir(Folder.Path(QStringLiteral("config/")));
    WalkingReporter reporter;
    form.Reporter = &reporter;
    OpenDatabase(Central->Settings);
    // the plant's entry 1, not the quarry's
    QString printed;
    ASSERT_TRUE(MakeOfficeCard(22, QStringLiteral("Завод"), 1, REPORT_PREVIEW, printed));
    QVariant gross, station, copy;
    reporter.GetVariable(QStringLiteral("БРУТТО"), gross);
    reporter.GetVariable(QStringLiteral("СТАНЦИЯ"), station);
    reporter.GetVariable(QStringLiteral("ДУБЛИКАТ"), copy);
    EXPECT_EQ(gross.toInt(), 15500);
    EXPECT_EQ(station.toString(), QStringLiteral("Завод"));
    EXPECT_EQ(copy.toString(), QStringLiteral("Копия офиса"));
    EXPECT_EQ(reporter.Codes, QStringList{QString()}); // a card's code is the site's to give
    EXPECT_FALSE(MakeOfficeCard(22, QStringLiteral("Завод"), 9, REPORT_PREVIEW, printed)); // no such entry there
    // nothing was written at the office: its tables are the sites'
    EXPECT_EQ(Select(Central->Settings, QStringLiteral("select count(*) from site_022.audit where act like '%card%' or act like '%карт%'")),
              QStringList{QStringLiteral("0")});

    {
        auto journal = TJournalView::Office();
        journal->ShowDictionary();
        TDictForm& list = *journal->DictForm();
        reporter.Records.clear();
        list.MakeReport(Folder.Path(QStringLiteral("config/reports/office/journal.frf")));
        EXPECT_EQ(reporter.Records, (QStringList{QStringLiteral("Завод|16500|0"), QStringLiteral("Завод|15500|0"),
                                                 QStringLiteral("Итого «Завод»: записей 2|32000|0"), QStringLiteral("Карьер|21000|0"),
                                                 QStringLiteral("Итого «Карьер»: записей 1|21000|0")}))
            << reporter.Records.join(QLatin1Char('\n')).toStdString();
    }
    CloseDatabase();
}

}  // namespace
