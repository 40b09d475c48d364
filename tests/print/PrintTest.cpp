// The weighing card through vykreport and the reporter into PDF, PNG, CSV and a CUPS queue of the tests' own.
#include "FreeReportForm.h"
#include "Reporter.h"

#include "ModalWatcher.h"
#include "PrivateCups.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPrintDialog>
#include <QTimer>
#include <QToolButton>
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The scheduler this program started before anything asked for printers (see main below).
QString CupsFolder;
// Set together with CupsFolder in main; every Printing test checks it first and skips when it is
// false, so a machine without the scheduler skips those tests instead of failing them. The
// Vykreport tests do not depend on it.
bool CupsRunning = false;

// The card's NAME=value pairs. They are passed to vykreport as arguments after the template, and
// to TReporter split at the first '='. ExpectCardText looks for what the card should make of them:
// БРУТТО=40000 and НЕТТО=25500 are expected as "40 000" and "25 500", their difference 40000 −
// 25500 = 14500 as "14 500", and the same three divided by 1000 as "40,00", "25,50" and "14,50".
const QStringList kCardValues = {
    QStringLiteral("ТИП_ЗАГРУЗКИ=2"),          QStringLiteral("БРУТТО=40000"),
    QStringLiteral("НЕТТО=25500"),             QStringLiteral("ДАТА=07.03.2015"),
    QStringLiteral("ВРЕМЯ=09:05"),             QStringLiteral("ТЯГАЧ_МОДЕЛЬ=КАМАЗ 65115"),
    QStringLiteral("ТЯГАЧ_НОМЕР=А123ВС 77"),   QStringLiteral("ПРИЦЕП_МОДЕЛЬ=НЕФАЗ 8560"),
    QStringLiteral("ПРИЦЕП_НОМЕР=АВ 1234 77"), QStringLiteral("ДОКУМЕНТ=ПЛ-000123"),
    QStringLiteral("ВОДИТЕЛЬ=Иванов Иван Иванович"), QStringLiteral("ВЕСОВЩИК=Петров П. П."),
    QStringLiteral("КОД_КАРТОЧКИ=7KQ2M9XD4F"), QStringLiteral("ДУБЛИКАТ=Дубликат №1"),
    QStringLiteral("ЖУРНАЛ_ИЗМЕНЕНИЙ=журнал изменений №1234 a1b2c3d4")};

// Starts from the caller's environment and overrides only two entries. LANG gives the children a
// Russian UTF-8 locale, which the message checks below expect. QT_QPA_PLATFORM=offscreen lets a Qt
// child program run without any display.
QProcessEnvironment RussianEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Code is the exit code, or -1 when the process did not end normally (a crash, or the kill after a
// timeout). Output is standard output followed by standard error, so a check can find a message in
// either.
struct TRun {
    int Code = -1;
    QString Output;
};

// Every external tool and vykreport itself are run through here, each with the environment above.
TRun RunProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(RussianEnvironment());
    process.start(program, arguments);
    // A hung child is killed after 60 s. The second wait lets the kill take effect before the
    // QProcess goes out of scope.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    // Both streams are decoded as UTF-8 and joined with stdout first, so their interleaving in
    // time is not kept.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
}

TRun Vykreport(const QStringList& arguments) { return RunProgram(QStringLiteral(VYKREPORT_PATH), arguments); }

// Waits until the queue has no unfinished job and its output file is there; the output's path.
QString WaitForPrintedJob() {
    // The private queue's output file. Each printing test deletes it before sending a job, so an
    // earlier job's file cannot satisfy the wait.
    const QString output = CupsFolder + QStringLiteral("/out/job.pdf");
    // Polls for up to 30 s. The file must exist, and the scheduler must also list no unfinished
    // jobs, since the file can appear before the filter has finished writing it.
    const bool done = QTest::qWaitFor(
        [&] {
            if (!QFile::exists(output))
                return false;
            QProcess lpstat;
            // Run against the private scheduler's socket, `lpstat -o` prints one line per job
            // still queued or printing; empty output means all jobs are done.
            lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-h"), CupsFolder + QStringLiteral("/cups.sock"), QStringLiteral("-o")});
            lpstat.waitForFinished(5000);
            return lpstat.readAllStandardOutput().trimmed().isEmpty();
        },
        30000);
    // An empty path on timeout; every caller asserts against it before reading the file.
    return done ? output : QString();
}

// Takes the number after "Pages:" in pdfinfo's output (mid(6) skips those six characters). Returns
// -1 when no such line exists, for instance when pdfinfo could not read the file.
int PdfPages(const QString& path) {
    const TRun info = RunProgram(QStringLiteral("pdfinfo"), {path});
    for (const QString& line : info.Output.split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// With -layout the text keeps its columns, so numbers such as "40 000" stay whole on their lines.
// "-" sends the text to standard output, where RunProgram captures it.
QString PdfText(const QString& path) { return RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}).Output; }

// Share of pixels that differ by more than a shade: tolerates anti-aliasing, not a moved or missing text.
double DifferentPixels(const QImage& a, const QImage& b) {
    // Images of different sizes count as different in every pixel, which fails any bound.
    if (a.size() != b.size())
        return 1;
    qint64 different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            // A pixel counts only when some channel differs by more than 64 of 255. Anti-aliased
            // greys of 200 against 230 pass, while black text (0) against white paper (255)
            // counts.
            if (std::abs(p.red() - q.red()) > 64 || std::abs(p.green() - q.green()) > 64 || std::abs(p.blue() - q.blue()) > 64)
                ++different;
        }
    // The result is a share of all pixels, from 0 to 1.
    return double(different) / (qint64(a.width()) * a.height());
}

// Each expected fragment is checked on its own, and a failure prints the whole extracted text so
// the missing piece can be seen in context.
void ExpectCardText(const QString& text) {
    for (const char* expected : {"КАРТОЧКА ВЗВЕШИВАНИЯ", "Дата 07.03.2015", "время 09:05", "КАМАЗ 65115", "А123ВС 77",
                                 "НЕФАЗ 8560", "АВ 1234 77", "Иванов Иван Иванович", "ПЛ-000123", "40 000", "25 500",
                                 "14 500", "40,00", "25,50", "14,50", "Весовая станция"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " not in:\n" << text.toStdString();
}

} // namespace

// The full card rendered to PDF must be a single A5 page, as pdfinfo reports it, carrying every
// value.
TEST(Vykreport, TheCardAsPdfCarriesEveryValue) {
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("card.pdf"));
    // Argument order as vykreport takes it: the template, then the NAME=value pairs, then the
    // options.
    const TRun run = Vykreport(QStringList{QStringLiteral(CARD_FRF)} + kCardValues +
                              QStringList{QStringLiteral("--config"), QStringLiteral(CONFIG_INI), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(run.Code, 0) << run.Output.toStdString();
    EXPECT_EQ(PdfPages(pdf), 1);
    EXPECT_TRUE(RunProgram(QStringLiteral("pdfinfo"), {pdf}).Output.contains(QStringLiteral("420 x 595 pts (A5)")));
    ExpectCardText(PdfText(pdf));
}

// The axle loads of the card: the table of loads, limits and excesses, and the verdict line.
TEST(Vykreport, TheCardPrintsTheAxleLoadsAndTheVerdict) {
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("card.pdf"));
    // The whole table goes in as one multi-line value. In the row for the second axle, 11 200 − 10
    // 000 = 1 200, which is 12 % of the 10 000 limit.
    const QString table = QStringLiteral("                   нагрузка, кг  допустимо, кг  превышение\n"
                                         "Ось 1                     6 000         10 000  —\n"
                                         "Ось 2                    11 200         10 000  +1 200 (12 %)\n"
                                         "ТС                       17 200         18 000  —");
    const TRun run = Vykreport(QStringList{QStringLiteral(CARD_FRF)} + kCardValues +
                               QStringList{QStringLiteral("НАГРУЗКИ=") + table,
                                           QStringLiteral("НАГРУЗКИ_ВЕРДИКТ=Перегруз оси 2: +1 200 кг (12 %)"),
                                           QStringLiteral("--config"), QStringLiteral(CONFIG_INI), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(run.Code, 0) << run.Output.toStdString();
    EXPECT_EQ(PdfPages(pdf), 1);
    const QString text = PdfText(pdf);
    ExpectCardText(text);
    for (const char* expected : {"нагрузка, кг", "допустимо, кг", "Ось 2", "11 200", "+1 200 (12 %)", "17 200",
                                 "Перегруз оси 2: +1 200 кг (12 %)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " not in:\n" << text.toStdString();
}

// The card rendered at 100 dpi is compared with a stored reference image, with a tolerance for
// small rendering differences.
TEST(Vykreport, TheCardLooksAsItsGoldenImage) {
    QTemporaryDir folder;
    const TRun run = Vykreport(QStringList{QStringLiteral(CARD_FRF)} + kCardValues +
                              QStringList{QStringLiteral("--config"), QStringLiteral(CONFIG_INI), QStringLiteral("--dpi"),
                                          QStringLiteral("100"), QStringLiteral("--png"), folder.filePath(QStringLiteral("card"))});
    // With --png and the prefix "card", the first page is written as card-1.png, which is read
    // below.
    ASSERT_EQ(run.Code, 0) << run.Output.toStdString();
    const QImage image(folder.filePath(QStringLiteral("card-1.png")));
    const QImage golden(QStringLiteral(GOLDEN_CARD));
    ASSERT_FALSE(golden.isNull());
    // Both images are converted to RGB32, so the per-channel comparison works whatever format each
    // file was saved in.
    const double share = DifferentPixels(image.convertToFormat(QImage::Format_RGB32), golden.convertToFormat(QImage::Format_RGB32));
    // The bound is 0.2 %. On an A5 page at 100 dpi (about 583 × 827 pixels) that is roughly 960
    // pixels. Only a failing run saves its image, in the working directory.
    if (share > 0.002)
        image.save(QStringLiteral("card-actual.png"));
    EXPECT_LE(share, 0.002) << "the card differs from " << GOLDEN_CARD << " in " << share * 100
                            << " % of its pixels; this run's image is card-actual.png in the test's folder";
}

namespace {

// The images of a PDF: (width, height) of each, as pdfimages lists them.
QList<QSize> PdfImages(const QString& path) {
    // Each data row of `pdfimages -list` has the columns page, num, type, width, height and so on.
    QList<QSize> images;
    const QStringList lines = RunProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).Output.split(u'\n');
    // The first two lines are the heading and its rule.
    for (const QString& line : lines.mid(2)) { // below the heading and its rule
        const QStringList columns = line.simplified().split(u' ');
        // Rows of another type, such as masks, are skipped, and so are short or empty lines, such
        // as the trailing one.
        if (columns.size() > 4 && columns[2] == u"image")
            images.append(QSize(columns[3].toInt(), columns[4].toInt()));
    }
    return images;
}

} // namespace

// The first camera's photo given as a file: the card carries it where the template places it, its proportions kept,
// and is otherwise the card without it; a card without the photo carries no image at all. A text variable keeps
// its "@" as text.
TEST(Vykreport, TheCardPrintsTheFirstCamerasPhotoInItsPlaceKeepingItsProportions) {
    // The photo case and the case without it are compared both as PDF content and as rendered
    // pixels.
    QTemporaryDir folder;
    // a wide red photo (16:9): where it went on the sheet is plain to see
    QImage photo(1600, 900, QImage::Format_RGB32);
    photo.fill(QColor(220, 0, 0));
    const QString photoFile = folder.filePath(QStringLiteral("снимок.jpg"));
    ASSERT_TRUE(photo.save(photoFile, "JPEG"));
    const QStringList card = QStringList{QStringLiteral(CARD_FRF)} + kCardValues +
                             QStringList{QStringLiteral("--config"), QStringLiteral(CONFIG_INI)};
    // The "@" before the path makes ФОТО_1 a file to load.
    const QStringList withPhoto{QStringLiteral("ФОТО_1=@") + photoFile};

    const QString withPdf = folder.filePath(QStringLiteral("with.pdf")), withoutPdf = folder.filePath(QStringLiteral("without.pdf"));
    // ДОКУМЕНТ is given with a leading "@" as well; the check below expects it printed as text,
    // "@" included.
    TRun run = Vykreport(card + withPhoto + QStringList{QStringLiteral("ДОКУМЕНТ=@ПЛ-000123"), QStringLiteral("--pdf"), withPdf});
    ASSERT_EQ(run.Code, 0) << run.Output.toStdString();
    // Exactly one image, at the photo's own 1600 × 900 pixels.
    EXPECT_EQ(PdfImages(withPdf), QList<QSize>{QSize(1600, 900)});
    EXPECT_TRUE(PdfText(withPdf).contains(QStringLiteral("@ПЛ-000123")));
    // Without ФОТО_1 the PDF holds no image at all.
    run = Vykreport(card + QStringList{QStringLiteral("--pdf"), withoutPdf});
    ASSERT_EQ(run.Code, 0) << run.Output.toStdString();
    EXPECT_EQ(PdfImages(withoutPdf), QList<QSize>());

    // on the sheet at 100 dpi: the photo fitted into its 30 × 19 mm place at (108, 141), centred, 30 × 16.875 mm
    for (const auto& [arguments, prefix] : {std::pair{withPhoto, QStringLiteral("with")}, std::pair{QStringList(), QStringLiteral("without")}}) {
        // The prefixes "with" and "without" produce with-1.png and without-1.png for the pixel
        // comparison.
        run = Vykreport(card + arguments + QStringList{QStringLiteral("--dpi"), QStringLiteral("100"), QStringLiteral("--png"), folder.filePath(prefix)});
        ASSERT_EQ(run.Code, 0) << run.Output.toStdString();
    }
    const QImage with = QImage(folder.filePath(QStringLiteral("with-1.png"))).convertToFormat(QImage::Format_RGB32);
    const QImage without = QImage(folder.filePath(QStringLiteral("without-1.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(with.size(), without.size());
    // 100 / 25.4 ≈ 3.937 pixels per millimetre.
    const double pixelsPerMm = 100 / 25.4;
    // A 16:9 photo fitted to 30 mm of width is 30 × 9 / 16 = 16.875 mm tall, which is less than
    // the place's 19 mm. It is therefore centred (19 − 16.875) / 2 = 1.0625 mm down, giving a
    // top-left corner of (108, 142.06) mm. In pixels that is about (425.2, 559.3), with a size of
    // about 118.1 × 66.4.
    const QRectF fitted(QPointF(108, 141 + (19 - 30 * 9.0 / 16) / 2) * pixelsPerMm, QSizeF(30, 30 * 9.0 / 16) * pixelsPerMm);
    // A band 1.5 pixels wide on each side of the photo's border is left unchecked, because edge
    // pixels there may be partly covered or blurred.
    const QRectF edge = fitted.adjusted(-1.5, -1.5, 1.5, 1.5), inside = fitted.adjusted(1.5, 1.5, -1.5, -1.5);
    int changedElsewhere = 0, redInside = 0, pixelsInside = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            // A pixel is placed by its centre, so it falls wholly on one side of each rectangle's
            // border.
            const QPointF centre(x + 0.5, y + 0.5);
            const QColor pixel = with.pixelColor(x, y);
            if (inside.contains(centre)) {
                ++pixelsInside;
                // The photo's colour is (220, 0, 0). These loose bounds let JPEG rounding still
                // count as red.
                redInside += pixel.red() > 150 && pixel.green() < 80 && pixel.blue() < 80;
            } else if (!edge.contains(centre)) {
                // Outside the photo's place, the two renderings must match exactly. A stretched or
                // misplaced photo would change pixels here.
                changedElsewhere += pixel != without.pixelColor(x, y);
            }
        }
    // The inner rectangle measures about 115 × 63, roughly 7 200 pixels. More than 6 000 confirms
    // the photo was placed at about that size.
    EXPECT_GT(pixelsInside, 100 * 60);
    // Every pixel inside must be red, so no part of the place shows paper or other content instead
    // of the photo.
    EXPECT_EQ(redInside, pixelsInside);
    EXPECT_EQ(changedElsewhere, 0) << "the photo is drawn beyond its place, or stretched";
}

TEST(Vykreport, CsvAndWrongCallsSayWhatIsWrong) {
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("card.csv"));
    // Only БРУТТО is given, and no config, for the CSV output.
    ASSERT_EQ(Vykreport({QStringLiteral(CARD_FRF), QStringLiteral("БРУТТО=40000"), QStringLiteral("--csv"), csv}).Code, 0);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("\"\xD2\xC8\xCF_\xC7\xC0\xC3\xD0\xD3\xC7\xCA\xC8\";")); // "ТИП_ЗАГРУЗКИ" in Windows-1251
    // ТИП_ЗАГРУЗКИ is not given, so its field in the row is empty, and the next column holds the
    // БРУТТО that was given.
    EXPECT_TRUE(lines[1].startsWith("\"\";\"40000\";"));

    // A file with a picture's name but text content, for the case where the photo cannot be
    // decoded.
    const QString notAPicture = folder.filePath(QStringLiteral("снимок.jpg"));
    QFile text(notAPicture);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.write("not a picture\n") > 0);
    text.close();
    // Each call is wrong in one way: no arguments, no output option, two output options, a value
    // without "=", zero copies, a missing template, an unknown queue, an output folder that does
    // not exist, a photo file that does not exist, and a photo that is not a picture. Each is
    // paired with a fragment of the message expected for it.
    const std::pair<QStringList, const char*> cases[] = {
        {{}, "не указан шаблон"},
        {{QStringLiteral(CARD_FRF)}, "ровно одно из"},
        {{QStringLiteral(CARD_FRF), QStringLiteral("--pdf"), csv, QStringLiteral("--png"), csv}, "ровно одно из"},
        {{QStringLiteral(CARD_FRF), QStringLiteral("БРУТТО"), QStringLiteral("--pdf"), csv}, "ожидается ИМЯ=значение"},
        {{QStringLiteral(CARD_FRF), QStringLiteral("--copies=0"), QStringLiteral("--pdf"), csv}, "--copies"},
        {{QStringLiteral("/нет/card.frf"), QStringLiteral("--pdf"), csv}, "Файл шаблона не найден"},
        {{QStringLiteral(CARD_FRF), QStringLiteral("--printer"), QStringLiteral("нет-такой-очереди")}, "не найден"},
        {{QStringLiteral(CARD_FRF), QStringLiteral("--pdf"), folder.filePath(QStringLiteral("нет/card.pdf"))}, "Не удалось записать"},
        {{QStringLiteral(CARD_FRF), QStringLiteral("ФОТО_1=@") + folder.filePath(QStringLiteral("нет.jpg")), QStringLiteral("--pdf"), csv},
         "ФОТО_1: нет файла"},
        {{QStringLiteral(CARD_FRF), QStringLiteral("ФОТО_1=@") + notAPicture, QStringLiteral("--pdf"), csv}, "не читается как рисунок"},
    };
    for (const auto& [arguments, message] : cases) {
        const TRun run = Vykreport(arguments);
        // The exit code must be exactly 1, not just non-zero.
        EXPECT_EQ(run.Code, 1) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.Output.contains(QString::fromUtf8(message))) << run.Output.toStdString();
    }
}

TEST(Printing, VykreportPrintsTwoCopiesOnACupsQueue) {
    if (!CupsRunning)
        GTEST_SKIP() << "the private CUPS scheduler did not start";
    // The old output is removed so that WaitForPrintedJob waits for this job's file.
    QFile::remove(CupsFolder + QStringLiteral("/out/job.pdf"));
    const TRun run = Vykreport(QStringList{QStringLiteral(CARD_FRF)} + kCardValues +
                              QStringList{QStringLiteral("--config"), QStringLiteral(CONFIG_INI), QStringLiteral("--printer"),
                                          QStringLiteral("tarvis"), QStringLiteral("--copies"), QStringLiteral("2")});
    ASSERT_EQ(run.Code, 0) << run.Output.toStdString();
    const QString output = WaitForPrintedJob();
    ASSERT_FALSE(output.isEmpty()) << "the job did not finish";
    // Two copies arrive as one PDF of two pages, each with the card's title.
    EXPECT_EQ(PdfPages(output), 2);
    const QString text = PdfText(output);
    ExpectCardText(text);
    EXPECT_EQ(text.count(QStringLiteral("КАРТОЧКА ВЗВЕШИВАНИЯ")), 2);
}

// The reporter, given the same variables and no printer, prints to the scheduler's default queue
// without opening a dialog.
TEST(Printing, ThePrintRequestOfTheReporterGoesToTheDefaultPrinter) {
    if (!CupsRunning)
        GTEST_SKIP() << "the private CUPS scheduler did not start";
    QFile::remove(CupsFolder + QStringLiteral("/out/job.pdf"));
    TReporter reporter;
    // section(u'=', 1) keeps everything after the first '=', so a value containing '=' survives
    // intact.
    for (const QString& value : kCardValues)
        reporter.SetVariable(value.section(u'=', 0, 0), value.section(u'=', 1));
    TReportData data;
    data.Template = QStringLiteral("file://") + QStringLiteral(CARD_FRF);
    data.Action = REPORT_PRINT;
    data.Copies = 1;
    TReportResult result;
    {
        // The watcher lives only for the Make call, so any window it opens fails the test, while
        // later waiting is not watched.
        ModalWatcher watcher([](QWidget* modal) { ADD_FAILURE() << "a window opened: " << modal->windowTitle().toStdString(); });
        reporter.Make(&data, &result);
    }
    EXPECT_TRUE(result.Made);
    EXPECT_TRUE(result.Printed);
    const QString output = WaitForPrintedJob();
    ASSERT_FALSE(output.isEmpty()) << "the job did not finish";
    EXPECT_EQ(PdfPages(output), 1);
    EXPECT_TRUE(PdfText(output).contains(QStringLiteral("Иванов Иван Иванович")));
}

// The page size of the first page of a PDF in points, as pdfinfo gives it.
QSizeF PdfPageSize(const QString& path) {
    // pdfinfo prints a line like "Page size: W x H pts …". The split words are W, "x" and H, so
    // the width and height are words 0 and 2. An empty size is returned when the line is missing
    // or too short.
    const TRun info = RunProgram(QStringLiteral("pdfinfo"), {path});
    for (const QString& line : info.Output.split(u'\n'))
        if (line.startsWith(QStringLiteral("Page size:"))) {
            const QStringList words = line.mid(10).simplified().split(u' ');
            return words.size() >= 3 ? QSizeF(words[0].toDouble(), words[2].toDouble()) : QSizeF();
        }
    return {};
}

// The private scheduler's socket, passed with -h to the CUPS command-line tools.
QString CupsSocket() { return CupsFolder + QStringLiteral("/cups.sock"); }

// The queue's paper and orientation are the template's, on a printer whose description has margins: the card on A5
// portrait, the journal on A4 turned (the sheet upright, the page on it sideways, every column on it).
TEST(Printing, TheJobTakesTheTemplatesPaperOnAPrinterWithMargins) {
    // The card should come out on A5 at 419.5 × 595.3 pts, and the journal on an upright A4 sheet
    // at 595.3 × 841.9 pts.
    if (!CupsRunning)
        GTEST_SKIP() << "the private CUPS scheduler did not start";
    const struct {
        const char* Template;
        QSizeF Points;
        const char* LastText; // at the far end of the page: there only when nothing was cut off
    } cases[] = {{"card.frf", QSizeF(419.5, 595.3), "Весовщик"}, {"journal.frf", QSizeF(595.3, 841.9), "Нетто, кг"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Template);
        QFile::remove(CupsFolder + QStringLiteral("/out/job.pdf"));
        const TRun run = Vykreport(QStringList{QStringLiteral(REPORTS_DIR "/") + QString::fromLatin1(test.Template)} + kCardValues +
                                   QStringList{QStringLiteral("--config"), QStringLiteral(CONFIG_INI), QStringLiteral("--printer"),
                                               QStringLiteral("tarvis")});
        ASSERT_EQ(run.Code, 0) << run.Output.toStdString();
        // vykreport's own output must name the queue the job was handed to.
        EXPECT_TRUE(run.Output.contains(QStringLiteral("передано в очередь «tarvis»"))) << run.Output.toStdString();
        const QString output = WaitForPrintedJob();
        ASSERT_FALSE(output.isEmpty()) << "the job did not finish";
        const QSizeF size = PdfPageSize(output);
        // A tolerance of 1 pt allows for rounding in the page size that pdfinfo reports.
        EXPECT_NEAR(size.width(), test.Points.width(), 1.0);
        EXPECT_NEAR(size.height(), test.Points.height(), 1.0);
        EXPECT_TRUE(PdfText(output).contains(QString::fromUtf8(test.LastText))) << PdfText(output).toStdString();
        if (QString::fromLatin1(test.Template) == QStringLiteral("journal.frf")) { // turned: taller than wide on the sheet
            // A rough render at 20 dpi is enough to see where the ink lies. -singlefile writes
            // page.png with no page number in its name.
            const TRun render = RunProgram(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"),
                                                                       QStringLiteral("-singlefile"), output, CupsFolder + QStringLiteral("/page")});
            const QImage page(CupsFolder + QStringLiteral("/page.png"));
            ASSERT_FALSE(page.isNull()) << render.Output.toStdString();
            // The union of all dark pixels (lightness below 128) gives the bounding box of
            // everything printed on the sheet.
            QRect ink;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x)
                    if (page.pixelColor(x, y).lightness() < 128)
                        ink |= QRect(x, y, 1, 1);
            EXPECT_GT(ink.height(), ink.width());
        }
    }
}

// A queue that rejects jobs, one that is stopped and one that is not there: the reporter says why and leaves Printed
// false, vykreport ends with an error; never a silent success.
TEST(Printing, ARefusedJobIsReportedNeverSilent) {
    if (!CupsRunning)
        GTEST_SKIP() << "the private CUPS scheduler did not start";
    // Each case breaks the queue in one way and names the fragment the error message must contain.
    const struct {
        const char* Name;
        const char* Break;  // the command that makes the queue refuse, and the one that mends it
        const char* Mend;
        const char* Queue;
        const char* Said;
    } cases[] = {{"rejecting", "cupsreject", "cupsaccept", "tarvis", "не принимает задания"},
                 {"stopped", "cupsdisable", "cupsenable", "tarvis", "остановлена"},
                 {"missing", "", "", "nosuch", "не найден"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        // An empty Break marks the missing-queue case: there is nothing to break or mend, and the
        // reporter part is skipped.
        if (*test.Break) {
            // The tarvis queue is made to reject jobs, or is stopped, through the private
            // scheduler before printing.
            ASSERT_EQ(RunProgram(QString::fromLatin1(test.Break), {QStringLiteral("-h"), CupsSocket(), QStringLiteral("tarvis")}).Code, 0);
        }
        const TRun run = Vykreport(QStringList{QStringLiteral(CARD_FRF)} + kCardValues +
                                   QStringList{QStringLiteral("--config"), QStringLiteral(CONFIG_INI), QStringLiteral("--printer"),
                                               QString::fromLatin1(test.Queue)});
        // Any non-zero exit code will do here, so long as vykreport does not report success.
        EXPECT_NE(run.Code, 0);
        EXPECT_TRUE(run.Output.contains(QString::fromUtf8(test.Said))) << run.Output.toStdString();
        if (*test.Break) { // the reporter's request to the default queue
            TReporter reporter;
            TReportData data;
            // No printer is set, so the request goes to the default queue, the one just broken.
            data.Template = QStringLiteral("file://") + QStringLiteral(CARD_FRF);
            data.Action = REPORT_PRINT;
            TReportResult result;
            QString said;
            {
                // The reporter's message box is read in full (text, informative text and detailed
                // text) so the reason can be found wherever it appears.
                ModalWatcher watcher([&said](QWidget* modal) {
                    if (auto* box = qobject_cast<QMessageBox*>(modal))
                        said = box->text() + u' ' + box->informativeText() + u' ' + box->detailedText();
                });
                reporter.Make(&data, &result);
            }
            EXPECT_FALSE(result.Printed);
            EXPECT_TRUE(said.contains(QString::fromUtf8(test.Said))) << said.toStdString();
            // the report was sound: the printer is named as the fault, not the report
            EXPECT_TRUE(said.startsWith(QStringLiteral("Отчёт сформирован, но не напечатан."))) << said.toStdString();

            // printed from the preview: the failure is said and the preview stays open
            data.Action = REPORT_PREVIEW;
            // The same variable is reused for the preview round.
            said.clear();
            QTimer nested; // the print dialog and the message open inside the preview's own answer
            // Polling every 5 ms, the timer accepts the print dialog and records the text of the
            // message box before closing it.
            QObject::connect(&nested, &QTimer::timeout, [&said] {
                QWidget* modal = QApplication::activeModalWidget();
                if (auto* dialog = qobject_cast<QPrintDialog*>(modal))
                    dialog->accept();
                else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    said = box->text();
                    box->reject();
                }
            });
            nested.start(5);
            bool stayed = false;
            {
                // When the preview window opens as modal, its Print button is clicked. The dialogs
                // that this click opens are handled by the timer above, and the window must still
                // be visible once the click has returned.
                ModalWatcher watcher([&](QWidget* modal) {
                    // Other modal windows, such as the print dialog and the message, are left to
                    // the timer.
                    if (modal != reporter.Host())
                        return;
                    reporter.Host()->PrintBtn->click();
                    stayed = reporter.Host()->isVisible();
                });
                reporter.Make(&data, &result);
            }
            EXPECT_TRUE(stayed);
            EXPECT_FALSE(result.Printed);
            EXPECT_TRUE(said.contains(QString::fromUtf8(test.Said))) << said.toStdString();
            // The queue is restored so that the next case and the later tests find it working.
            ASSERT_EQ(RunProgram(QString::fromLatin1(test.Mend), {QStringLiteral("-h"), CupsSocket(), QStringLiteral("tarvis")}).Code, 0);
        }
    }
}

// Starts the private scheduler, fills CupsFolder and CupsRunning, runs the tests, and returns
// their result as the exit code.
int main(int argc, char** argv) {
    return RunTestsWithPrivateCups(argc, argv, QStringLiteral(PRIVATE_CUPS), CupsFolder, CupsRunning);
}
