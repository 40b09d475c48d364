// A lorry of the books from the scales to the printed card with the keyboard only: the stand-in rolls a five-axle
// road train onto the platform with the swing of a real one, the operator's keys fix it once it has settled, save
// it, find the tractor by part of its plate, take the proposed trailer, driver and load state, type the waybill,
// and save and print the card. No mouse event is sent.
#include "CardPrints.h"
#include "DictForm.h"
#include "EditFrameForm.h"
#include "MainForm.h"
#include "MeasurerForm.h"
#include "JournalEntry.h"
#include "EntryEditForm.h"
#include "VehicleFinder.h"
#include "VykApplication.h"

#include "ModalWatcher.h"
#include "PrivateCups.h"
#include "ProgramFolder.h"
#include "QtPrinters.h"

#include <QApplication>
#include <QDirIterator>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString CupsFolder;
bool CupsRunning = false;

constexpr int kTrueWeight = 6000 + 7000 + 7500 + 8000 + 8000;

void CopyFolder(const QString& from, const QString& to) {
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

// The books of the site: the tractor А123ВС77 with its trailer АВ1234 77 and driver Иванов, who weighed empty
// together at 15,000 kg last week; another tractor whose plate has no "12".
void FillBooks(const QString& file) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("books"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery query(db);
        for (const char* statement :
             {"insert into models (id, name, printlabel, class, unladen_w) values (1, 'КАМАЗ', 'КАМАЗ 65115', 100, 0), "
              "(2, 'НЕФАЗ', 'НЕФАЗ 8560', 200, 0)",
              "insert into vehicles (id, model_id, regnum) values (1, 1, 'А123ВС77'), (2, 2, 'АВ123477'), (3, 1, 'В777КМ99')",
              "insert into drivers (id, name, surname, patronimyc) values (1, 'Иван', 'Иванов', 'Иванович')",
              "insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (1, '2026.12.05 08:00:00', 1, 0, 0)",
              "insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) values "
              "(1, '2026.12.05 08:00:00', 1, 0, 0, 0, 15000, 0, 0, 1)",
              "insert into records (id, base_id, tractor_id, trailer_id, driver_id, type, load, netto, brutto, document) "
              "values (1, 0, 1, 2, 1, 0, 1, 0, 15000, '')"})
            if (!query.exec(QString::fromUtf8(statement)))
                ADD_FAILURE() << query.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("books"));
}

QString PrintedText() {
    const QString output = CupsFolder + QStringLiteral("/out/job.pdf");
    if (!QTest::qWaitFor([&] { return QFile::exists(output) && QFileInfo(output).size() > 0; }, 30000))
        return {};
    QTest::qWait(300); // the filter closes the file
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), output, QStringLiteral("-")});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The text of the QR code on the printed card, read back from the page as a phone would read it.
QString PrintedQrText() {
    const QString output = CupsFolder + QStringLiteral("/out/job.pdf");
    QTemporaryDir pages;
    QProcess raster;
    raster.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), output,
                                              pages.filePath(QStringLiteral("card"))});
    raster.waitForFinished(30000);
    QProcess reader;
    reader.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), pages.filePath(QStringLiteral("card-1.png"))});
    reader.waitForFinished(30000);
    return QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
}

class KeyboardLoop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CupsRunning)
            GTEST_SKIP() << "no private CUPS scheduler (cupsd missing)";
        qputenv("ZUNA_SOCKET", (Sockets.path() + QStringLiteral("/zuna")).toUtf8());
        Folder.CreateDatabase();
        FillBooks(Folder.Path(QStringLiteral("config/database/vyk.sqlite")));
        CopyFolder(QStringLiteral(VYK_DIST_DIR "/config/dicts"), Folder.Path(QStringLiteral("config/dicts")));
        CopyFolder(QStringLiteral(VYK_DIST_DIR "/config/reports"), Folder.Path(QStringLiteral("config/reports")));
        // the whole vehicle on an 18 m platform, rolling at 5 m/s, standing 6 s after each axle while the
        // platform swings ±300 kg and settles within 1 s; the station opens on the whole-vehicle page it was left on
        Folder.WriteFile(QStringLiteral("config/config.ini"),
                         "[zuna]\nserver=" + QByteArray(ZUNASRV_PATH) +
                             "\nrunparam=-start --no-window --speed 5 --stop-seconds 6 --swing-kg 300 --swing-seconds 1\n"
                             "[station]\nmode=1\nname=Весовая №1\n");
    }
    void TearDown() override {
        Station.reset();
        MainForm.reset();
        TZunaLink control;
        if (control.Connect())
            control.Post(Zuna::ZT_QUIT);
        qunsetenv("ZUNA_SOCKET");
    }

    // A key pressed where the focus is (or on the list that has popped up), counted.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ++Presses;
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key(key), modifiers);
    }
    // Typing that is not counted: the waybill.
    static void TypeWaybill(const QString& text) {
        for (const QChar letter : text) {
            QWidget* focus = QApplication::focusWidget();
            if (letter.unicode() < 0x80) {
                QTest::keyClick(focus, letter.toLatin1());
            } else {
                QKeyEvent press(QEvent::KeyPress, letter.toUpper().unicode(), Qt::NoModifier, QString(letter));
                QApplication::sendEvent(focus, &press);
            }
        }
    }

    QTemporaryDir Sockets;
    ProgramFolder Folder;
    std::unique_ptr<TMainForm> MainForm;
    std::unique_ptr<TMeasurerForm> Station;
    int Presses = 0;
};

} // namespace

TEST_F(KeyboardLoop, ALorryOfTheBooksFromTheScalesToThePrintedCardInEightKeys) {
    ModalWatcher anything([](QWidget* modal) { ADD_FAILURE() << "unexpected window: " << modal->windowTitle().toStdString(); });
    MainForm = std::make_unique<TMainForm>(Folder.Path());
    Station = std::make_unique<TMeasurerForm>(*MainForm->ConfigIni, MainForm->MainMenuRef);
    MainForm->AttachStation(Station.get());
    MainForm->show();
    MainForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm.get()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return (Station->Scales.LinkState & LINK_SCALES) != 0; }, 10000));
    ASSERT_EQ(Station->FixPageControl->currentWidget(), Station->FixVehicleTabSheet);
    ASSERT_NE(QApplication::focusWidget(), nullptr);

    TZunaLink control;
    ASSERT_TRUE(control.Connect());
    control.Post(Zuna::ZT_ROLL_VEHICLE);
    // the last axle is on and the platform swings: a Space now fixes nothing
    ASSERT_TRUE(QTest::qWaitFor([this] { return Station->Scales.CurrentWeight > kTrueWeight - 350 && !Station->Scales.Stability.Stable(); },
                                30000));
    Press(Qt::Key_Space);
    EXPECT_EQ(Station->Session.Measurement->Type, 0) << "fixed while the weight was moving";
    // settled: now it fixes, at the vehicle's true weight
    ASSERT_TRUE(QTest::qWaitFor([this] { return Station->FixVehicleBtn->isEnabled(); }, 5000));
    Press(Qt::Key_Space);
    ASSERT_EQ(Station->Session.Measurement->Type, WEIGHING_VEHICLE);
    EXPECT_NEAR(Station->Session.Measurement->VehicleWeighing->Weight, kTrueWeight, 20);
    Press(Qt::Key_F2);

    // the entry's editor opened with the tractor box in focus
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<TVehicleFinder*>(QApplication::focusWidget()) != nullptr; }, 5000));
    Press(Qt::Key_1);
    Press(Qt::Key_2);
    Press(Qt::Key_Return); // the one tractor with "12" in its plate; its trailer, driver and load state proposed
    auto* editor = qobject_cast<TJournalEntryEditForm*>(QApplication::focusWidget()->parentWidget()->parentWidget());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), editor->DocumentEdit);
    TypeWaybill(QStringLiteral("ПЛ-15"));
    Press(Qt::Key_P, Qt::ControlModifier);

    const QString card = PrintedText();
    EXPECT_TRUE(card.contains(QStringLiteral("ПЛ-15"))) << card.toStdString();
    EXPECT_TRUE(card.contains(QStringLiteral("Иванов"))) << card.toStdString();
    QSqlQuery stored(QSqlDatabase::database());
    ASSERT_TRUE(stored.exec(QStringLiteral("select tractor_id, trailer_id, driver_id, load, netto, document from records where id = 2")));
    ASSERT_TRUE(stored.next());
    EXPECT_EQ(stored.value(0).toInt(), 1);
    EXPECT_EQ(stored.value(1).toInt(), 2);
    EXPECT_EQ(stored.value(2).toInt(), 1);
    EXPECT_EQ(stored.value(3).toInt(), 2); // loaded: 36,500 kg is far above the pair's 15,000
    EXPECT_NEAR(stored.value(4).toInt(), kTrueWeight - 15000, 20);
    EXPECT_EQ(stored.value(5).toString(), QStringLiteral("ПЛ-15"));

    // the card's QR code reads back as the entry, with the code printed beside it; the journal matches it
    TCardValues onCard;
    QString code;
    const QString qr = PrintedQrText();
    ASSERT_TRUE(CardCode::ParseQrText(qr, onCard, code)) << qr.toStdString();
    EXPECT_EQ(onCard.EntryId, 2);
    EXPECT_EQ(onCard.Site, QStringLiteral("Весовая №1"));
    EXPECT_EQ(onCard.Net, stored.value(4).toInt());
    EXPECT_TRUE(card.contains(code)) << card.toStdString();
    TCardPrint print;
    ASSERT_TRUE(FindCardPrint(QSqlDatabase::database(), code, print));
    TCardValues journal;
    ASSERT_TRUE(StoredCardValues(QSqlDatabase::database(), 2, journal));
    journal.Site = onCard.Site;
    EXPECT_EQ(onCard, print.Values);
    EXPECT_EQ(CardDifferences(onCard, journal), QStringList());
    EXPECT_LE(Presses, 8);
    RecordProperty("key_presses", Presses);
}

int main(int argc, char** argv) {
    return RunTestsWithPrivateCups(argc, argv, QStringLiteral(PRIVATE_CUPS), CupsFolder, CupsRunning);
}
