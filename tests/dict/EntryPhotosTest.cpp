// The photos of an entry: its editor's page of thumbnails, the viewer that walks them at full size and saves one as
// stored, and the journal's camera on the rows of entries that have photos.
#include "CameraPictogram.h"
#include "DictForm.h"
#include "DictModel.h"
#include "EditFrameForm.h"
#include "EntryPhotosPage.h"
#include "JournalEntry.h"
#include "JournalView.h"
#include "Photos.h"
#include "PhotoViewer.h"
#include "Weighing.h"

#include "ModalWatcher.h"
#include "QtPrinters.h"
#include "ViewFixture.h"

#include <QBuffer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

namespace {

// A real JPEG of one colour, so that which photo is shown can be told by its size and colour.
QByteArray Jpeg(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

struct PhotoCase {
    int WeighId, Camera;
    const char* CameraName;
    QSize Size;
    QColor Colour;
    const char* Caption; // under its thumbnail
};

// Entry 5 weighed axle by axle: axle 1 (weighing 501), then its total (502), each photographed by both cameras; the
// stored order is by fixation, then camera.
const QList<PhotoCase> kPhotos = {
    {501, 1, "Въезд", {320, 180}, Qt::red, "ось 1\nкамера 1 «Въезд»\n08:00:01"},
    {501, 2, "", {400, 225}, Qt::green, "ось 1\nкамера 2\n08:00:01"},
    {502, 1, "Въезд", {480, 270}, Qt::blue, "полный вес\nкамера 1 «Въезд»\n08:00:02"},
    {502, 2, "", {560, 315}, Qt::yellow, "полный вес\nкамера 2\n08:00:02"},
};

class EntryPhotos : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        if (IsSkipped())
            return;
        Form.SetConfigDir(QStringLiteral(VYK_DIST_DIR "/config/"));
        Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (5, '2015.03.12 08:00:00', 3, 1, 0)"));
        Run(QStringLiteral("insert into weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\", msr_id) values "
                           "(501, '2015.03.12 08:00:01', 3, 1, 0, 0, 6000, 0, 0, 5), "
                           "(502, '2015.03.12 08:00:02', 1, 0, 1, 0, 6000, 0, 0, 5)"));
        InsertEntry(6, QStringLiteral("2015.03.12 09:00:00"), 15000, LOAD_EMPTY); // photographed by nobody
        for (const PhotoCase& photo : kPhotos) {
            TPhoto stored;
            stored.WeighId = photo.WeighId;
            stored.Camera = photo.Camera;
            stored.CameraName = QString::fromUtf8(photo.CameraName);
            stored.TakenAt = QDateTime(QDate(2015, 3, 12), QTime(8, 0, photo.WeighId - 500));
            stored.Width = photo.Size.width();
            stored.Height = photo.Size.height();
            stored.Jpeg = Jpeg(photo.Size, photo.Colour);
            stored.Thumb = Jpeg(photo.Size.scaled(240, 135, Qt::KeepAspectRatio), photo.Colour);
            Stored.push_back(stored);
        }
        StorePhotosOf(5, Stored);
        Record = std::make_unique<TJournalEntryImpl>();
        View = std::make_unique<TJournalView>(*Record);
    }
    void TearDown() override {
        View.reset(); // the windows go while the database is open
        Record.reset();
        ViewTest::TearDown();
    }

    // The page "Снимки" of entry id's editor, shown.
    TEntryPhotosPage* ShowPhotosPage(int id) {
        EXPECT_TRUE(Record->Load(id));
        View->ShowEditor();
        auto* tabs = View->EditFrame()->findChild<QTabWidget*>(QStringLiteral("EditorTabs"));
        if (!tabs)
            return nullptr;
        View->EditFrame()->show();
        for (int tab = 0; tab < tabs->count(); ++tab)
            if (tabs->tabText(tab) == QStringLiteral("Снимки"))
                tabs->setCurrentIndex(tab);
        auto* page = qobject_cast<TEntryPhotosPage*>(tabs->currentWidget());
        EXPECT_NE(page, nullptr) << "no page Снимки";
        return page;
    }

    // Which stored photo the viewer shows: by the image's size and colour, as a person tells them apart.
    static int ShownPhoto(const TPhotoViewer& viewer) {
        const QImage& image = viewer.Image();
        for (qsizetype i = 0; i < kPhotos.size(); ++i) {
            const QColor centre = image.pixelColor(image.rect().center());
            const QColor expected = kPhotos[i].Colour;
            if (image.size() == kPhotos[i].Size && std::abs(centre.red() - expected.red()) < 16 &&
                std::abs(centre.green() - expected.green()) < 16 && std::abs(centre.blue() - expected.blue()) < 16)
                return int(i);
        }
        return -1;
    }

    std::vector<TPhoto> Stored;
    std::unique_ptr<TJournalEntryImpl> Record;
    std::unique_ptr<TJournalView> View;
};
STORAGE_TEST_SUITE(EntryPhotos);

} // namespace

// The page lists the thumbnails by fixation, captioned; a click opens the viewer on that photo at full size, and its
// buttons and keys walk the entry's photos to either end and zoom.
TEST_P(EntryPhotos, ThumbnailsByFixationOpenTheViewerThatWalksThem) {
    TEntryPhotosPage* page = ShowPhotosPage(5);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->PhotoList->count(), kPhotos.size());
    EXPECT_FALSE(page->NoPhotosLbl->isVisible());
    for (int i = 0; i < page->PhotoList->count(); ++i) {
        EXPECT_EQ(page->PhotoList->item(i)->text(), QString::fromUtf8(kPhotos[i].Caption)) << i;
        EXPECT_FALSE(page->PhotoList->item(i)->icon().isNull()) << i;
    }

    struct Step {
        const char* What;
        std::function<void(TPhotoViewer&)> Act;
        int Shown; // the photo shown after it
    };
    const QList<Step> steps = {
        {"the photo clicked", [](TPhotoViewer&) {}, 1},
        {"next button", [](TPhotoViewer& viewer) { viewer.NextBtn->click(); }, 2},
        {"right arrow", [](TPhotoViewer& viewer) { QTest::keyClick(&viewer, Qt::Key_Right); }, 3},
        {"page down at the last", [](TPhotoViewer& viewer) { QTest::keyClick(&viewer, Qt::Key_PageDown); }, 3},
        {"page up", [](TPhotoViewer& viewer) { QTest::keyClick(&viewer, Qt::Key_PageUp); }, 2},
        {"left arrow", [](TPhotoViewer& viewer) { QTest::keyClick(&viewer, Qt::Key_Left); }, 1},
        {"previous button", [](TPhotoViewer& viewer) { viewer.PreviousBtn->click(); }, 0},
        {"left arrow at the first", [](TPhotoViewer& viewer) { QTest::keyClick(&viewer, Qt::Key_Left); }, 0},
    };
    int opened = 0;
    ModalWatcher watcher([&](QWidget* modal) {
        auto* viewer = qobject_cast<TPhotoViewer*>(modal);
        ASSERT_NE(viewer, nullptr);
        // its keys are the active window's; the editor's window may still be taking its own activation
        viewer->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([viewer] { return QApplication::activeWindow() == viewer; }));
        ++opened;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.What);
            step.Act(*viewer);
            EXPECT_EQ(viewer->Current(), step.Shown);
            EXPECT_EQ(ShownPhoto(*viewer), step.Shown);
            const PhotoCase& expected = kPhotos[step.Shown];
            const QString caption = viewer->CaptionLbl->text();
            for (const QString& part : QString::fromUtf8(expected.Caption).split(u'\n').mid(0, 2)) // fixation, camera
                EXPECT_TRUE(caption.contains(part)) << caption.toStdString();
            EXPECT_TRUE(caption.contains(QStringLiteral("%1×%2").arg(expected.Size.width()).arg(expected.Size.height())));
            EXPECT_TRUE(caption.contains(QStringLiteral("SHA-256 ") + QString::fromLatin1(Stored[size_t(step.Shown)].Sha256.left(16))));
            EXPECT_EQ(viewer->PreviousBtn->isEnabled(), step.Shown > 0);
            EXPECT_EQ(viewer->NextBtn->isEnabled(), step.Shown < 3);
        }

        // fitted at first; + and the button zoom in, − out, 0 fits again, Ctrl+wheel zooms too
        EXPECT_TRUE(viewer->Fitting());
        const double fitted = viewer->Zoom();
        QTest::keyClick(viewer, Qt::Key_Plus);
        EXPECT_DOUBLE_EQ(viewer->Zoom(), fitted * 1.25);
        EXPECT_FALSE(viewer->Fitting());
        EXPECT_EQ(viewer->PositionLbl->text(), QStringLiteral("Снимок 1 из 4 · масштаб %1%").arg(std::lround(fitted * 125)));
        viewer->ZoomInBtn->click();
        EXPECT_DOUBLE_EQ(viewer->Zoom(), fitted * 1.25 * 1.25);
        QTest::keyClick(viewer, Qt::Key_Minus);
        EXPECT_DOUBLE_EQ(viewer->Zoom(), fitted * 1.25);
        QTest::keyClick(viewer, Qt::Key_0);
        EXPECT_TRUE(viewer->Fitting());
        EXPECT_DOUBLE_EQ(viewer->Zoom(), fitted);
        QWidget* photoArea = viewer->Scroll->viewport();
        const QPointF middle = QRectF(photoArea->rect()).center();
        QWheelEvent wheel(middle, photoArea->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(photoArea, &wheel);
        EXPECT_DOUBLE_EQ(viewer->Zoom(), fitted * 1.25);
        // the next photo keeps the zoom the operator chose
        viewer->NextBtn->click();
        viewer->NextBtn->click();
        EXPECT_EQ(ShownPhoto(*viewer), 2);
        EXPECT_DOUBLE_EQ(viewer->Zoom(), fitted * 1.25);
    });
    QListWidgetItem* second = page->PhotoList->item(1);
    QTest::mouseClick(page->PhotoList->viewport(), Qt::LeftButton, {}, page->PhotoList->visualItemRect(second).center());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(page->PhotoList->currentRow(), 2) << "back on the photo last looked at";
}

// Enter on a thumbnail opens it too; "Сохранить как JPEG..." offers a name of the entry, the camera and the photo's
// place, and writes the bytes as stored, which the audit notes.
TEST_P(EntryPhotos, EnterOpensThePhotoAndSavingWritesTheStoredBytes) {
    TEntryPhotosPage* page = ShowPhotosPage(5);
    ASSERT_NE(page, nullptr);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("спор.jpg"));
    QString offered;
    int shown = -1;
    ModalWatcher watcher([&](QWidget* modal) {
        auto* viewer = qobject_cast<TPhotoViewer*>(modal);
        ASSERT_NE(viewer, nullptr);
        shown = ShownPhoto(*viewer);
        // the file dialog opens inside the viewer's: a watcher of its own answers it
        ModalWatcher files([&](QWidget* inner) {
            auto* dialog = qobject_cast<QFileDialog*>(inner);
            ASSERT_NE(dialog, nullptr);
            offered = dialog->selectedFiles().value(0);
            dialog->selectFile(target);
            static_cast<QDialog*>(dialog)->accept(); // the dialog's own check of the name runs
        });
        viewer->SaveBtn->click();
    });
    page->PhotoList->setCurrentRow(3);
    page->PhotoList->setFocus();
    QTest::keyClick(page->PhotoList, Qt::Key_Return);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(QFileInfo(offered).fileName(), QStringLiteral("снимок-5-2-4.jpg"));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), Stored[3].Jpeg);
    EXPECT_EQ(Count(QStringLiteral("audit"), QStringLiteral("act = 'экспорт' and after_text like '%спор.jpg%'")), 1);
}

// An entry without photos says so; a photo that comes late, while the page is open, shows without opening it anew.
TEST_P(EntryPhotos, NoPhotosIsSaidAndALatePhotoShowsUp) {
    TEntryPhotosPage* page = ShowPhotosPage(6);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->NoPhotosLbl->isVisible());
    EXPECT_EQ(page->NoPhotosLbl->text(), QStringLiteral("Снимков нет"));
    EXPECT_FALSE(page->PhotoList->isVisible());

    std::vector<TPhoto> late{Stored[0]};
    late[0].WeighId = 1006; // the entry's vehicle weighing
    StorePhotosOf(6, late);
    TableChanged(TYPE_ENTRY);
    ASSERT_EQ(page->PhotoList->count(), 1);
    EXPECT_EQ(page->PhotoList->item(0)->text(), QStringLiteral("полный вес\nкамера 1 «Въезд»\n08:00:01"));
    EXPECT_FALSE(page->NoPhotosLbl->isVisible());
}

// The journal's column "Фото" shows the camera, with its tool tip and no text, on the rows of entries that have
// photos, nothing on the others; a records.dict of an older installation, without the column, lists as before.
TEST_P(EntryPhotos, TheJournalMarksEntriesWithPhotos) {
    QFile shipped(QStringLiteral(VYK_DIST_DIR "/config/dicts/records.dict"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray current = shipped.readAll();
    const QByteArray older = current.left(current.indexOf("[column10]"));
    for (const bool withColumn : {true, false}) {
        SCOPED_TRACE(withColumn ? "shipped records.dict" : "records.dict without the column");
        QTemporaryDir config;
        QDir(config.path()).mkpath(QStringLiteral("dicts"));
        QFile dict(config.filePath(QStringLiteral("dicts/records.dict")));
        ASSERT_TRUE(dict.open(QIODevice::WriteOnly));
        dict.write(withColumn ? current : older);
        dict.close();
        Form.SetConfigDir(config.path() + QLatin1Char('/'));
        TJournalEntryImpl journal;
        TJournalView journalView(journal);
        TDictForm& view = ShowWholeJournal(journalView);
        const TDictModel& rows = *view.Rows;
        ASSERT_EQ(rows.rowCount(), 2);
        int photos = -1;
        for (int column = 0; column < rows.columnCount(); ++column)
            if (rows.headerData(column, Qt::Horizontal).toString().trimmed() == QStringLiteral("Фото"))
                photos = column;
        if (!withColumn) {
            EXPECT_EQ(photos, -1);
            EXPECT_EQ(rows.columnCount(), 10);
            EXPECT_EQ(rows.Id(rows.RowOf(5)), 5);
            continue;
        }
        ASSERT_GE(photos, 0);
        const QModelIndex with = rows.index(rows.RowOf(5), photos), without = rows.index(rows.RowOf(6), photos);
        const QIcon icon = rows.data(with, Qt::DecorationRole).value<QIcon>();
        EXPECT_FALSE(icon.isNull());
        EXPECT_EQ(icon.cacheKey(), CameraPictogram().cacheKey());
        EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 12)));
        EXPECT_TRUE(rows.data(with, Qt::DisplayRole).toString().isEmpty());
        EXPECT_EQ(rows.data(with, Qt::ToolTipRole).toString(), QStringLiteral("есть снимки"));
        EXPECT_FALSE(rows.data(without, Qt::DecorationRole).isValid());
        EXPECT_TRUE(rows.data(without, Qt::DisplayRole).toString().isEmpty());
        EXPECT_NE(rows.data(without, Qt::ToolTipRole).toString(), QStringLiteral("есть снимки"));
    }
}
