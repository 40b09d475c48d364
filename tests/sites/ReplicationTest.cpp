// Several sites, one office, on the real engine: two site clusters and an office cluster replicating by
// PostgreSQL's logical replication, set up and driven by vykdb as a site's administrator would.
#include "ChangeWatcher.h"
#include "PgRelay.h"
#include "SiteClusters.h"

#include <QSignalSpy>

namespace {

// Each test gives its sites numbers of their own: a number is the site's for good, also in the office.
class Replication : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Clusters().IsReady())
            GTEST_SKIP() << "PostgreSQL clusters could not be started";
        First = std::make_unique<TInstallation>(Backend::Postgres, Clusters().FirstSite.Keywords());
        Second = std::make_unique<TInstallation>(Backend::Postgres, Clusters().SecondSite.Keywords());
        Office = std::make_unique<TInstallation>(Backend::Postgres, Clusters().Office.Keywords());
        ASSERT_EQ(First->Run({QStringLiteral("init")}).ExitCode, 0);
        ASSERT_EQ(Second->Run({QStringLiteral("init")}).ExitCode, 0);
        const TVykdbResult office = Office->Run({QStringLiteral("central"), QStringLiteral("init")});
        ASSERT_EQ(office.ExitCode, 0) << office.Output.toStdString();
    }
    void TearDown() override {
        // the subscriptions and their slots go before the databases can
        if (Office)
            for (const QString& site : Added)
                Office->Run({QStringLiteral("central"), QStringLiteral("remove-site"), site});
    }

    void MakeSite(const TInstallation& site, int number, const QString& name) {
        const TVykdbResult made = site.Run({QStringLiteral("site"), QStringLiteral("init"), QStringLiteral("--number"),
                                            QString::number(number), QStringLiteral("--name"), name});
        ASSERT_EQ(made.ExitCode, 0) << made.Output.toStdString();
    }
    TVykdbResult AddSite(const QString& name, const QString& conninfo) {
        const TVykdbResult added = Office->Run({QStringLiteral("central"), QStringLiteral("add-site"), name, conninfo});
        if (added.ExitCode == 0)
            Added.append(name);
        return added;
    }
    TVykdbResult Status() const { return Office->Run({QStringLiteral("central"), QStringLiteral("status")}); }
    // The office's journal: "site|id|document|brutto", in that order.
    QStringList OfficeJournal() const {
        return Select(Office->Settings, QStringLiteral("select site, id, coalesce(document, ''), brutto from central_journal order by site, id"));
    }
    bool OfficeHas(const QStringList& rows, int ms = 20000) const {
        return WaitFor([&] { return OfficeJournal() == rows; }, ms);
    }

    std::unique_ptr<TInstallation> First, Second, Office;
    QStringList Added;
};

TEST_F(Replication, WeighingsAtTwoSitesReachTheOfficeWithTheirSiteAndEditsAndDeletesFollow) {
    MakeSite(*First, 1, QStringLiteral("Карьер Северный"));
    MakeSite(*Second, 2, QStringLiteral("Завод"));
    {
        TSiteStation station(*First);
        EXPECT_EQ(station.Weigh(41000, QStringLiteral("К-1")), 1); // saved before the office knew the site
    }
    ASSERT_EQ(AddSite(QStringLiteral("Карьер Северный"), Conninfo(*First)).ExitCode, 0);
    ASSERT_EQ(AddSite(QStringLiteral("Завод"), Conninfo(*Second)).ExitCode, 0);

    // the office's stations hear of what arrives, though no station of the office wrote it
    OpenDatabase(Office->Settings, QStringLiteral("office-station"));
    TChangeWatcher watcher(QStringLiteral("office-station"));
    QSignalSpy changed(&watcher, &TChangeWatcher::Changed);
    ASSERT_TRUE(WaitFor([&] { return watcher.Listening(); }, 10000));

    {
        TSiteStation station(*First);
        EXPECT_EQ(station.Weigh(38500, QStringLiteral("К-2")), 2);
    }
    {
        TSiteStation station(*Second); // the same ids at another site: both kept, told apart by their site
        EXPECT_EQ(station.Weigh(15200, QStringLiteral("З-1")), 1);
        EXPECT_EQ(station.Weigh(16300, QStringLiteral("З-2")), 2);
    }
    EXPECT_TRUE(OfficeHas({QStringLiteral("1|1|К-1|41000"), QStringLiteral("1|2|К-2|38500"), QStringLiteral("2|1|З-1|15200"),
                           QStringLiteral("2|2|З-2|16300")}))
        << OfficeJournal().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Select(Office->Settings, QStringLiteral("select distinct site, site_name from central_journal order by site")),
              (QStringList{QStringLiteral("1|Карьер Северный"), QStringLiteral("2|Завод")}));
    EXPECT_TRUE(WaitFor([&] { return !changed.isEmpty(); }, 5000)) << "no refresh reached the office's station";

    {
        TSiteStation station(*First);
        station.ChangeDocument(2, QStringLiteral("К-2 исправлен"));
    }
    {
        TSiteStation station(*Second);
        station.Delete(1);
    }
    EXPECT_TRUE(OfficeHas({QStringLiteral("1|1|К-1|41000"), QStringLiteral("1|2|К-2 исправлен|38500"), QStringLiteral("2|2|З-2|16300")}))
        << OfficeJournal().join(QLatin1Char('\n')).toStdString();
    // the weighings and the audit came too, and the site's operators did not
    EXPECT_EQ(Select(Office->Settings, QStringLiteral("select count(*) from site_002.weighs")), QStringList{QStringLiteral("1")});
    EXPECT_FALSE(Select(Office->Settings, QStringLiteral("select count(*) from site_001.audit")).value(0).startsWith(QLatin1Char('0')));
    EXPECT_EQ(Select(Office->Settings, QStringLiteral("select count(*) from pg_tables where tablename = 'operators' and schemaname like 'site_%'")),
              QStringList{QStringLiteral("0")});

    const TVykdbResult status = Status();
    EXPECT_EQ(status.ExitCode, 0) << status.Output.toStdString();
    EXPECT_TRUE(status.Output.contains(QStringLiteral("№1 «Карьер Северный»: принимается"))) << status.Output.toStdString();
    EXPECT_TRUE(status.Output.contains(QStringLiteral("№2 «Завод»: принимается"))) << status.Output.toStdString();
    CloseDatabase(QStringLiteral("office-station"));
}

}  // namespace

namespace {

// The site's line to the office cut while the site weighs on: the office says since when it has nothing from the
// site, and everything saved meanwhile arrives once the line is back, nothing lost or doubled.
TEST_F(Replication, ASiteCutOffCatchesUpWhenItsLineIsBackAndTheOfficeSaysSinceWhenItIsBehind) {
    MakeSite(*First, 3, QStringLiteral("Порт"));
    TPgRelay line(Clusters().FirstSite.SocketFolder(), Clusters().FirstSite.ServerPort());
    ASSERT_EQ(AddSite(QStringLiteral("Порт"), QStringLiteral("host=127.0.0.1 port=%1 user=postgres dbname=%2")
                                                  .arg(line.ListeningPort())
                                                  .arg(First->Settings.Name))
                  .ExitCode,
              0);
    {
        TSiteStation station(*First);
        station.Weigh(20000, QStringLiteral("П-1"));
    }
    ASSERT_TRUE(OfficeHas({QStringLiteral("3|1|П-1|20000")}));
    ASSERT_TRUE(WaitFor([&] { return OfficeInSync(Office->Settings); }, 30000)); // the first copy is whole
    const QString lastHeard = QTime::currentTime().toString(QStringLiteral("HH:mm"));

    line.SetMode(TPgRelay::TMode::Down);
    {
        TSiteStation station(*First); // the site weighs on, at its own pace
        for (int i = 2; i <= 30; ++i)
            station.Weigh(20000 + i, QStringLiteral("П-%1").arg(i));
    }
    TVykdbResult status;
    EXPECT_TRUE(WaitFor([&] { return (status = Status()).ExitCode == 1; }, 30000)) << status.Output.toStdString();
    EXPECT_TRUE(status.Output.contains(QStringLiteral("Площадка «Порт»: нет данных с ")) &&
                (status.Output.contains(lastHeard) ||
                 status.Output.contains(QTime::currentTime().addSecs(-60).toString(QStringLiteral("HH:mm")))))
        << status.Output.toStdString();
    EXPECT_EQ(OfficeJournal().size(), 1);

    line.SetMode(TPgRelay::TMode::Forward);
    QStringList all;
    for (int i = 1; i <= 30; ++i)
        all.append(QStringLiteral("3|%1|П-%1|%2").arg(i).arg(i == 1 ? 20000 : 20000 + i));
    EXPECT_TRUE(OfficeHas(all, 30000)) << OfficeJournal().join(QLatin1Char('\n')).toStdString() << Clusters().Office.LogTail()
                                       << Clusters().FirstSite.LogTail();
    EXPECT_TRUE(WaitFor([&] { return (status = Status()).ExitCode == 0; }, 20000)) << status.Output.toStdString();
}

// A site's server stopped and started again, and the office's server stopped while the sites weigh on: each
// side catches up by itself; a site never waits for its office.
TEST_F(Replication, ServersStoppedAndStartedAgainCatchUpAndTheOfficeAwayNeverStopsASite) {
    MakeSite(*First, 4, QStringLiteral("Склад"));
    ASSERT_EQ(AddSite(QStringLiteral("Склад"), Conninfo(*First)).ExitCode, 0);
    {
        TSiteStation station(*First);
        station.Weigh(10100, QStringLiteral("С-1"));
    }
    ASSERT_TRUE(OfficeHas({QStringLiteral("4|1|С-1|10100")}));
    ASSERT_TRUE(WaitFor([&] { return OfficeInSync(Office->Settings); }, 30000)); // the first copy is whole

    ASSERT_TRUE(Clusters().FirstSite.Stop());
    TVykdbResult status;
    EXPECT_TRUE(WaitFor([&] { return (status = Status()).ExitCode == 1; }, 30000)) << status.Output.toStdString();
    EXPECT_TRUE(status.Output.contains(QStringLiteral("Площадка «Склад»: нет данных с "))) << status.Output.toStdString();
    EXPECT_TRUE(status.Output.contains(QStringLiteral("площадка недоступна"))) << status.Output.toStdString();
    ASSERT_TRUE(Clusters().FirstSite.Start());

    ASSERT_TRUE(Clusters().Office.Stop());
    QElapsedTimer weighing;
    weighing.start();
    {
        TSiteStation station(*First);
        for (int i = 2; i <= 20; ++i)
            station.Weigh(10100 + i, QStringLiteral("С-%1").arg(i));
    }
    // twenty saves on a site whose office is away take what they take without it, not a connection time-out each
    EXPECT_LT(weighing.elapsed(), 10000);
    ASSERT_TRUE(Clusters().Office.Start());

    QStringList all;
    for (int i = 1; i <= 20; ++i)
        all.append(QStringLiteral("4|%1|С-%1|%2").arg(i).arg(10100 + (i == 1 ? 0 : i)));
    EXPECT_TRUE(OfficeHas(all, 30000)) << OfficeJournal().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(WaitFor([&] { return (status = Status()).ExitCode == 0; }, 20000)) << status.Output.toStdString();
}

}  // namespace

namespace {

// A site added twice, under a name it does not have, or put back from an older copy of its database: refused or
// said, and never a row doubled in the office.
TEST_F(Replication, ASiteAddedTwiceOrPutBackFromAnOlderCopyIsRefusedOrSaidAndNothingIsDoubled) {
    MakeSite(*Second, 5, QStringLiteral("Элеватор"));
    ASSERT_EQ(AddSite(QStringLiteral("Элеватор"), Conninfo(*Second)).ExitCode, 0);
    {
        TSiteStation station(*Second);
        station.Weigh(30100, QStringLiteral("Э-1"));
    }
    ASSERT_TRUE(OfficeHas({QStringLiteral("5|1|Э-1|30100")}));

    TVykdbResult again = Office->Run({QStringLiteral("central"), QStringLiteral("add-site"), QStringLiteral("Элеватор"), Conninfo(*Second)});
    EXPECT_EQ(again.ExitCode, 2);
    EXPECT_TRUE(again.Output.contains(QLatin1String("is added already"))) << again.Output.toStdString();
    again = Office->Run({QStringLiteral("central"), QStringLiteral("add-site"), QStringLiteral("Мельница"), Conninfo(*Second)});
    EXPECT_EQ(again.ExitCode, 2);
    EXPECT_TRUE(again.Output.contains(QStringLiteral("is site №5 «Элеватор», not «Мельница»"))) << again.Output.toStdString();

    // a second office over the same site would share its slot: refused with the reason, nothing left behind
    {
        TInstallation otherOffice(Backend::Postgres, Clusters().Office.Keywords());
        ASSERT_EQ(otherOffice.Run({QStringLiteral("central"), QStringLiteral("init")}).ExitCode, 0);
        again = otherOffice.Run({QStringLiteral("central"), QStringLiteral("add-site"), QStringLiteral("Элеватор"), Conninfo(*Second)});
        EXPECT_EQ(again.ExitCode, 1);
        EXPECT_TRUE(again.Output.contains(QLatin1String("has a replication slot tarvis_site_005 already"))) << again.Output.toStdString();
        EXPECT_EQ(Select(otherOffice.Settings, QStringLiteral("select count(*) from central_sites")), QStringList{QStringLiteral("0")});
        EXPECT_EQ(Select(otherOffice.Settings, QStringLiteral("select count(*) from pg_namespace where nspname = 'site_005'")),
                  QStringList{QStringLiteral("0")});
    }

    const QString copy = Second->Path(QStringLiteral("site.dump"));
    ASSERT_EQ(Second->Run({QStringLiteral("backup"), copy}).ExitCode, 0);
    {
        TSiteStation station(*Second);
        station.Weigh(30200, QStringLiteral("Э-2"));
    }
    ASSERT_TRUE(OfficeHas({QStringLiteral("5|1|Э-1|30100"), QStringLiteral("5|2|Э-2|30200")}));
    const TVykdbResult restored = Second->Run({QStringLiteral("restore"), copy, QStringLiteral("--yes")});
    ASSERT_EQ(restored.ExitCode, 0) << restored.Output.toStdString();
    {
        TSiteStation station(*Second); // the id 2 again, for another vehicle
        EXPECT_EQ(station.Weigh(30300, QStringLiteral("Э-2 после копии")), 2);
    }
    TVykdbResult status;
    EXPECT_TRUE(WaitFor([&] { return (status = Status()).Output.contains(QStringLiteral("вернулась к более старой копии")); }, 20000))
        << status.Output.toStdString();
    EXPECT_EQ(status.ExitCode, 1);
    EXPECT_EQ(Select(Office->Settings, QStringLiteral("select count(*) - count(distinct id) from central_journal where site = 5")),
              QStringList{QStringLiteral("0")});

    // connected anew, the office holds what the site holds now
    const TVykdbResult removed = Office->Run({QStringLiteral("central"), QStringLiteral("remove-site"), QStringLiteral("Элеватор"), QStringLiteral("--drop-rows")});
    ASSERT_EQ(removed.ExitCode, 0) << removed.Output.toStdString();
    Added.removeAll(QStringLiteral("Элеватор"));
    ASSERT_EQ(AddSite(QStringLiteral("Элеватор"), Conninfo(*Second)).ExitCode, 0);
    EXPECT_TRUE(OfficeHas({QStringLiteral("5|1|Э-1|30100"), QStringLiteral("5|2|Э-2 после копии|30300")}))
        << OfficeJournal().join(QLatin1Char('\n')).toStdString();
}

// A site removed: its rows stay, marked as no longer replicated, and nothing more arrives; its number stays its
// own, so another site's database cannot be added under it.
TEST_F(Replication, ARemovedSiteKeepsItsRowsMarkedAndItsNumber) {
    MakeSite(*First, 6, QStringLiteral("Карьер Южный"));
    MakeSite(*Second, 6, QStringLiteral("Карьер Южный")); // a second database given the same number by mistake
    ASSERT_EQ(AddSite(QStringLiteral("Карьер Южный"), Conninfo(*First)).ExitCode, 0);
    {
        TSiteStation station(*First);
        station.Weigh(25000, QStringLiteral("Ю-1"));
    }
    ASSERT_TRUE(OfficeHas({QStringLiteral("6|1|Ю-1|25000")}));
    const TVykdbResult removed = Office->Run({QStringLiteral("central"), QStringLiteral("remove-site"), QStringLiteral("Карьер Южный")});
    ASSERT_EQ(removed.ExitCode, 0) << removed.Output.toStdString();
    Added.clear();
    EXPECT_TRUE(removed.Output.contains(QLatin1String("its 1 measurement(s) stay in the office"))) << removed.Output.toStdString();
    EXPECT_EQ(Select(Office->Settings, QStringLiteral("select site, id, replicated from central_journal")), QStringList{QStringLiteral("6|1|false")});
    // its slot went with it: nothing holds the site's log any more
    EXPECT_EQ(Select(First->Settings, QStringLiteral("select count(*) from pg_replication_slots")), QStringList{QStringLiteral("0")});
    {
        TSiteStation station(*First);
        station.Weigh(26000, QStringLiteral("Ю-2"));
    }
    QThread::msleep(1000);
    EXPECT_EQ(OfficeJournal(), QStringList{QStringLiteral("6|1|Ю-1|25000")});

    TVykdbResult refused = Office->Run({QStringLiteral("central"), QStringLiteral("add-site"), QStringLiteral("Карьер Южный"), Conninfo(*First)});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_TRUE(refused.Output.contains(QLatin1String("--drop-rows"))) << refused.Output.toStdString();
    ASSERT_EQ(Office->Run({QStringLiteral("central"), QStringLiteral("remove-site"), QStringLiteral("Карьер Южный"), QStringLiteral("--drop-rows")}).ExitCode, 0);
    refused = Office->Run({QStringLiteral("central"), QStringLiteral("add-site"), QStringLiteral("Карьер Южный"), Conninfo(*Second)});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_TRUE(refused.Output.contains(QLatin1String("a number is never given to a second site"))) << refused.Output.toStdString();
    EXPECT_TRUE(Select(Office->Settings, QStringLiteral("select count(*) from pg_namespace where nspname = 'site_006'")) == QStringList{QStringLiteral("0")});
}

// What site init refuses, and what it keeps.
TEST_F(Replication, SiteInitRefusesWhatWouldBreakASiteAndKeepsTheStationsWorking) {
    MakeSite(*First, 7, QStringLiteral("База"));
    // a site keeps its number; its name may change
    TVykdbResult again = First->Run({QStringLiteral("site"), QStringLiteral("init"), QStringLiteral("--number"), QStringLiteral("8"),
                                     QStringLiteral("--name"), QStringLiteral("База")});
    EXPECT_EQ(again.ExitCode, 2);
    EXPECT_TRUE(again.Output.contains(QStringLiteral("site №7 «База» already"))) << again.Output.toStdString();
    again = First->Run({QStringLiteral("site"), QStringLiteral("init"), QStringLiteral("--number"), QStringLiteral("7"),
                        QStringLiteral("--name"), QStringLiteral("База Центральная")});
    EXPECT_EQ(again.ExitCode, 0) << again.Output.toStdString();
    EXPECT_EQ(Select(First->Settings, QStringLiteral("select number, name from site")), QStringList{QStringLiteral("7|База Центральная")});
    for (const QString& number : {QStringLiteral("0"), QStringLiteral("1000"), QStringLiteral("x")})
        EXPECT_EQ(Second->Run({QStringLiteral("site"), QStringLiteral("init"), QStringLiteral("--number"), number, QStringLiteral("--name"),
                               QStringLiteral("Н")})
                      .ExitCode,
                  64)
            << number.toStdString();

    // the stations and tools read the site's tables by their old names
    {
        TSiteStation station(*First);
        EXPECT_EQ(station.Weigh(12000, QStringLiteral("Б-1")), 1);
    }
    EXPECT_EQ(Select(First->Settings, QStringLiteral("select current_schema(), count(*) from measure group by 1")),
              QStringList{QStringLiteral("site_007|1")});
    EXPECT_EQ(First->Run({QStringLiteral("verify")}).ExitCode, 0);
    EXPECT_EQ(First->Run({QStringLiteral("check")}).ExitCode, 0);

    // a station still connected would lose its tables under it
    {
        const QSqlDatabase station = OpenDatabase(Second->Settings, QStringLiteral("station-open"));
        const TVykdbResult refused = Second->Run({QStringLiteral("site"), QStringLiteral("init"), QStringLiteral("--number"),
                                                  QStringLiteral("9"), QStringLiteral("--name"), QStringLiteral("Н")});
        EXPECT_EQ(refused.ExitCode, 2);
        EXPECT_TRUE(refused.Output.contains(QLatin1String("other connection(s) to the database are open"))) << refused.Output.toStdString();
    }
    CloseDatabase(QStringLiteral("station-open"));

    // a server without logical decoding is told the line its postgresql.conf needs
    if (!qEnvironmentVariableIsEmpty("VYK_TEST_PG")) {
        TInstallation plain(Backend::Postgres);
        ASSERT_EQ(plain.Run({QStringLiteral("init")}).ExitCode, 0);
        if (Select(plain.Settings, QStringLiteral("show wal_level")) != QStringList{QStringLiteral("logical")}) {
            const TVykdbResult refused = plain.Run({QStringLiteral("site"), QStringLiteral("init"), QStringLiteral("--number"),
                                                    QStringLiteral("9"), QStringLiteral("--name"), QStringLiteral("Н")});
            EXPECT_EQ(refused.ExitCode, 2);
            EXPECT_TRUE(refused.Output.contains(QLatin1String("    wal_level = logical\n"))) << refused.Output.toStdString();
            EXPECT_EQ(Select(plain.Settings, QStringLiteral("select current_schema()")), QStringList{QStringLiteral("public")});
        }
    }
}

}  // namespace
