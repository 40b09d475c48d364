#include "Exception.h"
#include "ReportPainter.h"
#include "MemoText.h"
#include "ReportFunctions.h"
#include "ReportPreparer.h"
#include "ReportTemplate.h"

#include "QtPrinters.h"

#include <QLocale>
#include <QHash>
#include <QFontMetricsF>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

TReportObject Memo(const QString& text, const QRectF& rect) {
    TReportObject memo;
    memo.Rect = rect;
    memo.Memo = text.split(u'\n');
    return memo;
}

// A record set of numbered rows the band walks through.
struct Records {
    int Count = 0;
    int Current = 0;
    int Firsts = 0;
    TReportEvents Events() {
        TReportEvents events;
        events.First = [this] { ++Firsts, Current = 0; };
        events.Next = [this] { ++Current; };
        events.Eof = [this] { return Current >= Count; };
        events.GetValue = [this](const QString& name, QVariant& value) {
            if (name == u"НОМЕР")
                value = Current + 1;
        };
        return events;
    }
};

TReportTemplate BandTemplate() {
    TReportTemplate report;
    TReportPage page;
    page.Paper = QSizeF(100, 100);
    page.MarginBottom = 10;
    page.Objects.append(Memo(QStringLiteral("Заголовок"), QRectF(10, 5, 80, 5)));
    page.HasBand = true;
    page.Band.Top = 20;
    page.Band.Height = 10; // rows at 20, 30, … 80: seven rows on a sheet ending at 90 mm
    page.Band.Objects.append(Memo(QStringLiteral("Строка [НОМЕР]"), QRectF(10, 1, 80, 8)));
    report.Pages.append(page);
    return report;
}

QStringList Texts(const TPreparedPage& page) {
    QStringList texts;
    for (const TPreparedObject& placed : page.Objects)
        texts.append(placed.Text);
    return texts;
}

} // namespace

TEST(ReportPreparer, TheBandRepeatsPerRecordAndFlowsOntoNewSheets) {
    Records records{15};
    QList<int> progress;
    TReportEvents events = records.Events();
    events.Progress = [&progress](int page) { progress.append(page); };
    const TPreparedReport prepared = PrepareReport(BandTemplate(), events);
    EXPECT_EQ(records.Firsts, 1);
    ASSERT_EQ(prepared.Pages.size(), 3); // 7 + 7 + 1
    EXPECT_EQ(progress, (QList<int>{1, 2, 3}));
    EXPECT_EQ(Texts(prepared.Pages[0]).first(), QStringLiteral("Заголовок")); // the page's objects on every sheet
    EXPECT_EQ(Texts(prepared.Pages[2]), (QStringList{QStringLiteral("Заголовок"), QStringLiteral("Строка 15")}));
    EXPECT_EQ(Texts(prepared.Pages[0]).size(), 8);
    EXPECT_EQ(prepared.Pages[0].Objects[7].Object.Rect.top(), 81); // seventh row: 20 + 6 × 10 + 1
    EXPECT_EQ(prepared.Pages[1].Objects[1].Object.Rect.top(), 21);
}

TEST(ReportPreparer, WithoutARecordSetTheVariablesAreOneRecord) {
    TReportEvents events;
    events.GetValue = [](const QString& name, QVariant& value) {
        if (name == u"НОМЕР")
            value = 7;
    };
    const TPreparedReport prepared = PrepareReport(BandTemplate(), events);
    ASSERT_EQ(prepared.Pages.size(), 1);
    EXPECT_EQ(Texts(prepared.Pages[0]), (QStringList{QStringLiteral("Заголовок"), QStringLiteral("Строка 7")}));
    // an empty record set leaves the band out
    Records none{0};
    EXPECT_EQ(Texts(PrepareReport(BandTemplate(), none.Events()).Pages[0]), QStringList{QStringLiteral("Заголовок")});
}

TEST(ReportPreparer, TemplateVariablesInvisibleObjectsAndCheckBoxes) {
    TReportTemplate report;
    report.Variables = {{QStringLiteral("Карточка"), {}, true},
                        {QStringLiteral("тонны"), QStringLiteral("FORMATFLOAT('0.00', БРУТТО / 1000)"), false},
                        {QStringLiteral("БРУТТО"), {}, false}};
    TReportPage page;
    page.Objects.append(Memo(QStringLiteral("[ТОННЫ] т"), QRectF(0, 0, 50, 5)));
    TReportObject hidden = Memo(QStringLiteral("[1/0]"), QRectF(0, 10, 50, 5));
    hidden.Visible = false; // never worked out, so its error never shows
    page.Objects.append(hidden);
    TReportObject check;
    check.Kind = TObjectKind::CheckBox;
    check.Rect = QRectF(0, 20, 5, 5);
    check.Memo = {QStringLiteral("ТИП_ЗАГРУЗКИ = 2")};
    page.Objects.append(check);
    report.Pages.append(page);
    QHash<QString, QVariant> values{{QStringLiteral("БРУТТО"), 40000}, {QStringLiteral("ТИП_ЗАГРУЗКИ"), 2}};
    TReportEvents events;
    events.GetValue = [&values](const QString& name, QVariant& value) { value = values.value(name); };
    TPreparedReport prepared = PrepareReport(report, events);
    ASSERT_EQ(prepared.Pages[0].Objects.size(), 2);
    EXPECT_EQ(prepared.Pages[0].Objects[0].Text, QStringLiteral("40.00 т"));
    EXPECT_TRUE(prepared.Pages[0].Objects[1].Checked);
    values[QStringLiteral("ТИП_ЗАГРУЗКИ")] = 1;
    EXPECT_FALSE(PrepareReport(report, events).Pages[0].Objects[1].Checked);
}

// Variables that use each other are worked out once per record: a chain of 30, each link using the one before
// twice, is prepared (without the cache it takes 2^30 steps); a value depends on its own record, and a sheet knows its
// number and how many there are.
TEST(ReportPreparer, VariablesAreWorkedOutOncePerRecordAndSheetsAreNumbered) {
    TReportTemplate report = BandTemplate();
    report.Variables.append({QStringLiteral("V0"), QStringLiteral("НОМЕР"), false});
    for (int link = 1; link <= 30; ++link)
        report.Variables.append({QStringLiteral("V%1").arg(link), QStringLiteral("V%1 + V%1").arg(link - 1), false});
    report.Pages[0].Band.Objects[0].Memo = {QStringLiteral("[V30]")};
    report.Pages[0].Band.Objects.append(Memo(QStringLiteral("на листе [PAGE]"), QRectF(60, 1, 30, 8)));
    report.Pages[0].Objects.append(Memo(QStringLiteral("лист [PAGE] из [TOTALPAGES]"), QRectF(10, 12, 80, 5)));
    Records records{15};
    const TPreparedReport prepared = PrepareReport(report, records.Events());
    ASSERT_EQ(prepared.Pages.size(), 3);
    const qint64 twoTo30 = qint64(1) << 30;
    EXPECT_EQ(Texts(prepared.Pages[0]).value(2), QString::number(twoTo30));      // record 1
    EXPECT_EQ(Texts(prepared.Pages[2]).value(2), QString::number(15 * twoTo30)); // record 15, not 1 again
    for (int sheet = 0; sheet < 3; ++sheet) {
        EXPECT_EQ(Texts(prepared.Pages[sheet]).value(1), QStringLiteral("лист %1 из 3").arg(sheet + 1));
        EXPECT_EQ(Texts(prepared.Pages[sheet]).value(3), QStringLiteral("на листе %1").arg(sheet + 1)); // its first row's
    }
}

TEST(ReportPreparer, FaultsEndThePreparationWithAMessage) {
    TReportTemplate selfReferring;
    selfReferring.Variables = {{QStringLiteral("А"), QStringLiteral("Б"), false}, {QStringLiteral("Б"), QStringLiteral("А + 1"), false}};
    selfReferring.Pages.append(TReportPage());
    selfReferring.Pages[0].Objects.append(Memo(QStringLiteral("[А]"), QRectF(0, 0, 10, 10)));
    EXPECT_THROW(PrepareReport(selfReferring, {}), Exception);

    // a record set that never ends is stopped, not followed until memory runs out
    TReportEvents endless;
    endless.Eof = [] { return false; };
    try {
        PrepareReport(BandTemplate(), endless);
        ADD_FAILURE();
    } catch (const Exception& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("набор записей не кончается")));
    }
}

TEST(ReportPainter, SheetsAreDrawnToScaleWithFillsFramesAndText) {
    TPreparedPage page;
    page.Paper = QSizeF(100, 50);
    TPreparedObject box;
    box.Object.Kind = TObjectKind::Memo;
    box.Object.Rect = QRectF(10, 10, 30, 20);
    box.Object.Fill = QColor(255, 0, 0);
    box.Object.Frame = {true, true, true, true};
    box.Object.FrameWidth = 1;
    box.Text = QStringLiteral("ТЕКСТ");
    box.Object.Font.Size = 20;
    box.Object.Color = QColor(0, 0, 255);
    page.Objects.append(box);
    TPreparedObject line;
    line.Object.Kind = TObjectKind::Line;
    line.Object.Rect = QRectF(50, 40, 40, 0);
    line.Object.FrameWidth = 1;
    page.Objects.append(line);

    const QImage image = RenderPageImage(page, 254); // 10 pixels a millimetre
    ASSERT_EQ(image.size(), QSize(1000, 500));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(350, 250), QColor(255, 0, 0)); // inside the fill, clear of the text
    EXPECT_EQ(image.pixelColor(100, 200), QColor(0, 0, 255)); // the left frame at 10 mm, in the object's colour
    EXPECT_EQ(image.pixelColor(700, 400), QColor(Qt::black)); // the line at 40 mm
    EXPECT_EQ(image.pixelColor(700, 380), QColor(Qt::white));
    bool blueText = false; // the text is drawn inside its box, in its colour
    for (int y = 100; y < 300 && !blueText; ++y)
        for (int x = 100; x < 400 && !blueText; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            blueText = pixel.blue() > 200 && pixel.red() < 60;
        }
    EXPECT_TRUE(blueText);
}

namespace {

// The columns of a page image, between left and right, in which text ink (dark pixels) lies within rows top…bottom.
std::pair<int, int> InkColumns(const QImage& image, int left, int right, int top, int bottom) {
    int first = -1, last = -1;
    for (int x = left; x < right; ++x)
        for (int y = top; y < bottom; ++y)
            if (image.pixelColor(x, y).lightness() < 100) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

// A memo that shrinks sets a long value whole inside its box (its ink as wide as the text at the font it is drawn
// with); one that does not is cut at the box's edge.
TEST(ReportPainter, AShrinkingMemoSetsALongValueWhole) {
    for (const bool shrink : {false, true}) {
        SCOPED_TRACE(shrink ? "shrinks" : "does not shrink");
        TPreparedPage page;
        page.Paper = QSizeF(100, 30);
        TPreparedObject box;
        box.Object.Rect = QRectF(10, 10, 40, 7);
        box.Object.WordWrap = false;
        box.Object.Shrink = shrink;
        box.Text = QStringLiteral("Константинопольский Александр Владимирович");
        page.Objects.append(box);
        const QImage image = RenderPageImage(page, 254); // 10 pixels a millimetre
        const auto [first, last] = InkColumns(image, 100, 500, 100, 170);
        ASSERT_GE(first, 0);
        const QFont font = MemoFont(box.Object, box.Text);
        const double textPixels = QFontMetricsF(font).horizontalAdvance(box.Text) / kUnitsPerMm * 10;
        EXPECT_LE(last, 491); // inside the 1 mm inset
        if (shrink) {
            EXPECT_LT(font.pixelSize(), FontOf(box.Object.Font).pixelSize());
            EXPECT_NEAR(last - first, textPixels, textPixels * 0.05); // all of it
        } else {
            EXPECT_LT(last - first, textPixels * 0.9); // a part of it
        }
    }
}

// A band row whose memo stretches grows to the height of its wrapped text, and the cells that reach the band's foot
// grow with it; the next row starts below.
TEST(ReportPreparer, AStretchingMemoMakesItsRowTaller) {
    TReportTemplate report = BandTemplate();
    TReportBand& band = report.Pages[0].Band;
    band.Objects[0].Rect = QRectF(10, 0, 30, 10);
    band.Objects[0].Stretch = true;
    band.Objects[0].Memo = {QStringLiteral("[ИМЯ]")};
    TReportObject cell = Memo(QStringLiteral("[НОМЕР]"), QRectF(40, 0, 20, 10));
    band.Objects.append(cell);
    Records records{2};
    TReportEvents events = records.Events();
    events.GetValue = [&records](const QString& name, QVariant& value) {
        if (name == u"ИМЯ")
            value = records.Current == 0 ? QStringLiteral("Константинопольский Александр Владимирович") : QStringLiteral("Иванов");
        else if (name == u"НОМЕР")
            value = records.Current + 1;
    };
    const TPreparedReport prepared = PrepareReport(report, events);
    ASSERT_EQ(prepared.Pages.size(), 1);
    const QList<TPreparedObject>& objects = prepared.Pages[0].Objects;
    ASSERT_EQ(objects.size(), 5); // the heading, two cells a row
    const QRectF tall = objects[1].Object.Rect, beside = objects[2].Object.Rect, next = objects[3].Object.Rect;
    EXPECT_GT(tall.height(), 10); // three lines of 10 points in 30 mm
    EXPECT_DOUBLE_EQ(beside.height(), tall.height()); // the cell beside grows with the row
    EXPECT_DOUBLE_EQ(next.top(), tall.bottom());       // the next row starts below
    EXPECT_DOUBLE_EQ(next.height(), 10);                // a short value keeps the band's height
}

// The installed card and journal report with values as long as real ones get: every value box of the card sets its
// text whole, and the journal's row grows for a long driver's name.
TEST(ReportPreparer, TheShippedTemplatesFitRealValues) {
    const QHash<QString, QVariant> values{
        {QStringLiteral("СТАНЦИЯ"), QStringLiteral("Весовая станция открытого акционерного общества «Константинопольский комбинат»")},
        {QStringLiteral("СТАНЦИЯ_АДРЕС"), QStringLiteral("Российская Федерация, Тверская область, г. Конаково, промышленная зона, ул. Складская, д. 117, стр. 4")},
        {QStringLiteral("ВОДИТЕЛЬ"), QStringLiteral("Константинопольский Александр Владимирович")},
        {QStringLiteral("ТЯГАЧ_МОДЕЛЬ"), QStringLiteral("МЕРСЕДЕС-БЕНЦ АКТРОС 1844 LS 4X2 ДЛИННЫЙ")},
        {QStringLiteral("ДОКУМЕНТ"), QStringLiteral("ПЛ-2015/03/07-000054")},
        {QStringLiteral("DRIVER"), QStringLiteral("Константинопольский-Щедринский Александр-Бенедикт")},
        {QStringLiteral("DOCUMENT"), QStringLiteral("ПЛ-2015/03/07-000054")},
        {QStringLiteral("БРУТТО"), 40025}, {QStringLiteral("НЕТТО"), 25500}, {QStringLiteral("ТИП_ЗАГРУЗКИ"), 2},
        {QStringLiteral("OVERLOAD"), 1200}};
    TReportEvents events;
    events.GetValue = [&values](const QString& name, QVariant& value) { value = values.value(name); };
    events.UserFunction = [&values](const QString& name, const QStringList& arguments, QVariant& result) {
        return CallReportFunction(name, arguments, [&values](const QString& variable) { return values.value(variable); }, result);
    };
    const TPreparedReport card = PrepareReport(ReportTemplateFile::Load(QStringLiteral(REPORTS_DIR "/card.frf")), events);
    int shrunk = 0;
    for (const TPreparedObject& placed : card.Pages.value(0).Objects) {
        if (!placed.Object.Shrink || placed.Text.isEmpty())
            continue;
        SCOPED_TRACE(placed.Object.Name.toStdString());
        const QFont font = MemoFont(placed.Object, placed.Text);
        const QRectF box = TextBox(Units(placed.Object.Rect));
        const QRectF needed = QFontMetricsF(font).boundingRect(QRectF(box.topLeft(), QSizeF(box.width(), 1e7)),
                                                               TextFlags(placed.Object), placed.Text);
        EXPECT_LE(needed.height(), box.height() + 1);
        EXPECT_LE(needed.width(), box.width() + 1);
        shrunk += font.pixelSize() < FontOf(placed.Object.Font).pixelSize();
    }
    EXPECT_GE(shrunk, 3); // the station, the driver, the model at least

    int records = 0;
    events.First = [&records] { records = 0; };
    events.Next = [&records] { ++records; };
    events.Eof = [&records] { return records >= 2; };
    const TPreparedReport journal = PrepareReport(ReportTemplateFile::Load(QStringLiteral(REPORTS_DIR "/journal.frf")), events);
    double driverHeight = 0;
    QStringList overloads;
    for (const TPreparedObject& placed : journal.Pages.value(0).Objects) {
        if (placed.Object.Name == u"RowDriver")
            driverHeight = placed.Object.Rect.height();
        if (placed.Object.Name == u"RowOverload" || placed.Object.Name == u"HeadOverload")
            overloads << placed.Text;
        EXPECT_LE(placed.Object.Rect.right(), 287.01) << placed.Object.Name.toStdString(); // inside the sheet's margin
    }
    EXPECT_GT(driverHeight, 6.5); // two lines, not one cut off
    // the overload column, grouped as the report's other kilograms
    const QString grouped = QLocale().toString(1200);
    EXPECT_EQ(overloads, (QStringList{QStringLiteral("Перегруз, кг"), grouped, grouped}));
}

// The card says why a loaded lorry has no net weight in the words of its own case: a lorry that came without a
// trailer is not told of "this trailer".
TEST(ReportPreparer, TheCardSaysWhichEmptyWeighingIsMissing) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "нет порожнего взвешивания этого тягача без прицепа."},
        {"АА1234 77", "нет порожнего взвешивания этого тягача с этим прицепом."}};
    for (const auto& [trailer, said] : cases) {
        const QHash<QString, QVariant> values{{QStringLiteral("ТИП_ЗАГРУЗКИ"), 2},
                                              {QStringLiteral("БРУТТО"), 30000},
                                              {QStringLiteral("НЕТТО"), -1},
                                              {QStringLiteral("ПРИЦЕП_НОМЕР"), QString::fromUtf8(trailer)}};
        TReportEvents events;
        events.GetValue = [&values](const QString& name, QVariant& value) { value = values.value(name); };
        events.UserFunction = [&values](const QString& name, const QStringList& arguments, QVariant& result) {
            return CallReportFunction(name, arguments, [&values](const QString& variable) { return values.value(variable); }, result);
        };
        const TPreparedReport card = PrepareReport(ReportTemplateFile::Load(QStringLiteral(REPORTS_DIR "/card.frf")), events);
        QString text;
        for (const TPreparedObject& placed : card.Pages.value(0).Objects)
            text += placed.Text + u'\n';
        EXPECT_TRUE(text.contains(QString::fromUtf8(said))) << trailer << ": " << text.toStdString();
    }
}
