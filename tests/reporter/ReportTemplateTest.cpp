/*
 * Checks that report templates survive writing and reading, that damaged files are refused with a
 * clear message, and that template properties survive being stored as text. SampleTemplate builds
 * a two-page template covering variables, a memo, a line, a hidden shape, a band with a check box
 * and a picture. The round-trip tests write it with ReportTemplateFile::Write or Save, read it
 * back with Read or Load, and expect an equal template. The failure tests expect an Exception
 * whose message starts with "Шаблон повреждён (строка" and names the cause, or, for a failed save,
 * the file left as it was.
 */
#include "Exception.h"
#include "ReportTemplate.h"
#include "TemplateProperties.h"

#include "QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Most values differ from the defaults, so the round trip proves they are written, not just
// defaulted again. The first variable has no expression and the flag true; the third has an
// expression referring to the second.
TReportTemplate SampleTemplate() {
    TReportTemplate report;
    report.Variables = {{QStringLiteral("Карточка"), {}, true},
                        {QStringLiteral("БРУТТО"), {}, false},
                        {QStringLiteral("ТОННЫ"), QStringLiteral("БРУТТО / 1000"), false}};
    TReportPage page;
    page.Paper = QSizeF(148, 210);
    page.MarginLeft = 12.5;
    TReportObject memo;
    memo.Name = QStringLiteral("Title");
    memo.Rect = QRectF(10, 12, 128, 8.5);
    // Leading spaces, the XML characters <, > and &, and an empty second line must all come back
    // unchanged from the XML.
    memo.Memo = {QStringLiteral("  КАРТОЧКА <взвешивания> & [ДАТА]"), QString()};
    memo.Font.Bold = true;
    memo.Font.Size = 14;
    memo.Align = THorizontalAlign::Center;
    memo.VAlign = TVerticalAlign::Bottom;
    memo.Frame = {true, false, true, true};
    memo.Fill = QColor(255, 255, 200);
    page.Objects.append(memo);
    TReportObject line;
    line.Kind = TObjectKind::Line;
    // A line with zero height must round-trip like other objects.
    line.Rect = QRectF(10, 30, 128, 0);
    page.Objects.append(line);
    TReportObject shape;
    shape.Kind = TObjectKind::Shape;
    shape.Shape = TShapeKind::Ellipse;
    shape.Rect = QRectF(5, 5, 3, 3);
    shape.Visible = false;
    page.Objects.append(shape);
    // The band's check box has a relative top of 0 inside a band at 40 mm.
    page.HasBand = true;
    page.Band.Top = 40;
    page.Band.Height = 6;
    TReportObject check;
    check.Kind = TObjectKind::CheckBox;
    check.Rect = QRectF(10, 0, 5, 5);
    check.Memo = {QStringLiteral("ТИП_ЗАГРУЗКИ = 2")};
    page.Band.Objects.append(check);
    report.Pages.append(page);
    TReportPage second;
    // The second page checks that Landscape and a paper of 297 × 210 are kept apart from the first
    // page's values.
    second.Landscape = true;
    second.Paper = QSizeF(297, 210);
    TReportObject picture;
    picture.Kind = TObjectKind::Picture;
    picture.Rect = QRectF(0, 0, 50, 20);
    picture.KeepAspect = false;
    picture.Memo = {QStringLiteral("file:///tmp/logo.png")};
    second.Objects.append(picture);
    report.Pages.append(second);
    return report;
}

QByteArray Xml(const char* body) {
    return QByteArray("<?xml version=\"1.0\"?>\n") + body;
}

} // namespace

TEST(ReportTemplateFile, WhatIsWrittenReadsBackTheSame) {
    const TReportTemplate report = SampleTemplate();
    const QByteArray bytes = ReportTemplateFile::Write(report);
    // The version attribute is checked in the raw bytes, since the damaged-file cases refuse a
    // missing or unknown version.
    EXPECT_TRUE(bytes.contains("<report version=\"1\">"));
    EXPECT_EQ(ReportTemplateFile::Read(bytes), report);

    // Save and Load go through a real file in a temporary folder that QTemporaryDir removes when
    // it goes out of scope.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("card.frf"));
    ReportTemplateFile::Save(report, path);
    EXPECT_EQ(ReportTemplateFile::Load(path), report);
}

// Every property the reader takes, on every kind of object, is written and read back as it was: colours with their
// transparency, fonts and alignment of lines and pictures too, control characters in a memo, lengths to 0.01 mm.
TEST(ReportTemplateFile, EveryPropertyOfEveryKindReadsBack) {
    TReportTemplate report;
    TReportPage page;
    // Every kind gets the same values, even ones it may not draw, such as fonts on a line. Both
    // writer and reader must therefore keep each property on each kind.
    for (const TObjectKind kind : {TObjectKind::Memo, TObjectKind::Picture, TObjectKind::Line, TObjectKind::Shape, TObjectKind::CheckBox}) {
        TReportObject object;
        object.Kind = kind;
        object.Name = QStringLiteral("o%1").arg(int(kind));
        // All lengths are whole hundredths, so the 0.01 mm rounding leaves them equal. Only the
        // line gets a negative width; the damaged-file cases show that a memo with a negative
        // width is refused.
        object.Rect = QRectF(-12.35, 1234.56, kind == TObjectKind::Line ? -40.01 : 40.01, 0.07);
        object.Visible = false;
        // Qt::transparent has alpha 0, which must not read back as an opaque black fill.
        object.Fill = QColor(Qt::transparent);
        object.Color = QColor(10, 20, 30, 128);
        object.Frame = {false, true, false, true};
        object.FrameWidth = 49.99;
        object.Font = {QStringLiteral("DejaVu Serif"), 7.25, true, true, true};
        object.Align = THorizontalAlign::Right;
        object.VAlign = TVerticalAlign::Center;
        object.WordWrap = false;
        object.Shape = TShapeKind::RoundRectangle;
        object.KeepAspect = false;
        object.Memo = {QStringLiteral("звонок\a, возврат\r, таб\t, обратная \\ черта, \\u0041 как есть"),
                       QString(QChar(0xD800)) + QStringLiteral(" одинокая половина"), QStringLiteral("&<>\"'")};
        page.Objects.append(object);
    }
    // Alpha 1 out of 255 must stay 1, not be rounded to fully transparent.
    page.Objects[0].Fill = QColor(255, 0, 0, 1); // almost transparent stays almost transparent
    report.Pages.append(page);
    const QByteArray bytes = ReportTemplateFile::Write(report);
    const TReportTemplate read = ReportTemplateFile::Read(bytes);
    EXPECT_EQ(read, report) << bytes.toStdString();
    EXPECT_EQ(read.Pages[0].Objects[1].Fill.alpha(), 0); // transparent: never a black box
    // Writing what was read gives byte-identical output, so repeated saves do not change the file.
    EXPECT_EQ(ReportTemplateFile::Write(read), bytes);

    // lengths are kept to 0.01 mm, so that what is read writes and reads back the same
    const TReportTemplate fine = ReportTemplateFile::Read(
        Xml("<report version=\"1\"><page><object kind=\"memo\" x=\"10.12345\" width=\"0.004\"/></page></report>"));
    // 10.12345 is kept as 10.12. The width 0.004 is below a hundredth, and the second check only
    // needs it to round-trip.
    EXPECT_DOUBLE_EQ(fine.Pages[0].Objects[0].Rect.x(), 10.12);
    EXPECT_EQ(ReportTemplateFile::Read(ReportTemplateFile::Write(fine)), fine);
}

// In this file every attribute is left out, so each field must take its default: paper 210 × 297,
// visible, word-wrapped, no fill, Liberation Sans.
TEST(ReportTemplateFile, AFileOfTodayWithDefaultsLeftOutStillReads) {
    // what a later release must go on reading: the smallest file, every attribute at its default
    const TReportTemplate report = ReportTemplateFile::Read(
        Xml("<report version=\"1\"><page><object kind=\"memo\"><line>[БРУТТО]</line></object></page></report>"));
    ASSERT_EQ(report.Pages.size(), 1);
    EXPECT_EQ(report.Pages[0].Paper, QSizeF(210, 297));
    ASSERT_EQ(report.Pages[0].Objects.size(), 1);
    const TReportObject& memo = report.Pages[0].Objects[0];
    EXPECT_EQ(memo.Memo, QStringList{QStringLiteral("[БРУТТО]")});
    EXPECT_TRUE(memo.Visible);
    EXPECT_TRUE(memo.WordWrap);
    EXPECT_FALSE(memo.Fill.isValid());
    EXPECT_EQ(memo.Font.Family, QStringLiteral("Liberation Sans"));
}

TEST(ReportTemplateFile, DamagedFilesAreRefusedWithTheLineAndTheReason) {
    // Each case pairs bytes with a fragment its message must contain. The cases cover empty input,
    // non-XML, a truncated file, wrong structure, a missing or unknown version, bad kinds,
    // out-of-range or NaN numbers, bad colours and frame sides, duplicate bands, unknown elements,
    // a second root, and a bad escape in an escaped line.
    const std::pair<QByteArray, const char*> cases[] = {
        {QByteArray(), "файл пуст"},
        {QByteArray("not xml at all"), "Шаблон повреждён"},
        {Xml("<report version=\"1\"><page><object kind=\"memo\">"), "файл обрывается"},
        {Xml("<report version=\"1\"><page></report>"), "Шаблон повреждён"},
        {Xml("<template/>"), "ожидался элемент <report>"},
        {Xml("<report><page/></report>"), "не указана версия"},
        {Xml("<report version=\"7\"><page/></report>"), "версии 7"},
        {Xml("<report version=\"1\"></report>"), "нет ни одной страницы"},
        {Xml("<report version=\"1\"><page><object kind=\"chart\"/></page></report>"), "неизвестный вид объекта \"chart\""},
        {Xml("<report version=\"1\"><page><object/></page></report>"), "не указан вид"},
        {Xml("<report version=\"1\"><page width=\"1e300\"/></report>"), "width=\"1e300\" вне допустимых пределов"},
        {Xml("<report version=\"1\"><page width=\"nan\"/></report>"), "вне допустимых пределов"},
        {Xml("<report version=\"1\"><page><object kind=\"memo\" width=\"-5\"/></page></report>"), "вне допустимых пределов"},
        {Xml("<report version=\"1\"><page><object kind=\"memo\" font-size=\"100000\"/></page></report>"), "font-size"},
        {Xml("<report version=\"1\"><page><object kind=\"memo\" fill=\"зелёный\"/></page></report>"), "цвет fill"},
        {Xml("<report version=\"1\"><page><object kind=\"memo\" frame=\"ltx\"/></page></report>"), "стороны рамки"},
        {Xml("<report version=\"1\"><page><band/><band/></page></report>"), "больше одной полосы"},
        {Xml("<report version=\"1\"><page><table/></page></report>"), "неизвестный элемент <table>"},
        {Xml("<report version=\"1\"><page/></report><report/>"), "Шаблон повреждён"},
        {Xml("<report version=\"1\"><page><object kind=\"memo\"><line escaped=\"true\">\\x</line></object></page></report>"),
         "escape"},
        // Qt's own messages come in Russian
        {Xml("<report version=\"1\"><page></pages></report>"), "открывающий и закрывающий теги не совпадают"},
        {QByteArray("\n\n  garbage"), "ожидался открывающий тег"},
    };
    // Reading any case without throwing is a failure. Otherwise the message must have the common
    // prefix and the case's own fragment.
    for (const auto& [bytes, reason] : cases) {
        try {
            ReportTemplateFile::Read(bytes);
            ADD_FAILURE() << bytes.toStdString() << " was read";
        } catch (const Exception& error) {
            const QString message = QString::fromUtf8(error.what());
            EXPECT_TRUE(message.startsWith(QStringLiteral("Шаблон повреждён (строка "))) << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromUtf8(reason))) << message.toStdString();
        }
    }
}

// A fault deep in a file is said with its own line, in Russian.
TEST(ReportTemplateFile, AFaultIsSaidWithItsLine) {
    QByteArray bytes = Xml("<report version=\"1\">\n<page>\n");
    for (int line = 4; line < 30; ++line)
        bytes += "<object kind=\"memo\"><line>строка</line></object>\n";
    // The closing tag </lime> does not match <line>, which the XML reader reports as a tag
    // mismatch.
    bytes += "<object kind=\"memo\"><line>сломано</lime></object>\n</page>\n</report>\n"; // line 30
    try {
        ReportTemplateFile::Read(bytes);
        ADD_FAILURE();
    } catch (const Exception& error) {
        const QString message = QString::fromUtf8(error.what());
        EXPECT_TRUE(message.startsWith(QStringLiteral("Шаблон повреждён (строка 30)"))) << message.toStdString();
        // The message must not contain the English word "mismatch".
        EXPECT_FALSE(message.contains(QStringLiteral("mismatch"))) << message.toStdString();
    }
}

// A template that would not open again as it is never replaces the file: the save says why and the old file stays.
TEST(ReportTemplateFile, ASaveThatWouldNotReadBackIsRefusedAndKeepsTheOldFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("card.frf"));
    ReportTemplateFile::Save(SampleTemplate(), path);
    // The file's bytes are kept so they can be compared after the refused save.
    const QByteArray before = [&path] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    TReportTemplate broken = SampleTemplate();
    // Setting FrameWidth to 5000 makes Write produce a file that Read refuses. The Save error must
    // say the template was not saved and name the frame-width attribute.
    broken.Pages[0].Objects[0].FrameWidth = 5000; // beyond what a file may hold
    try {
        ReportTemplateFile::Save(broken, path);
        ADD_FAILURE();
    } catch (const Exception& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("не сохранён"))) << error.what();
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("frame-width"))) << error.what();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old file must be unchanged byte for byte.
    EXPECT_EQ(file.readAll(), before);
}

TEST(ReportTemplateFile, MissingFileSaysSoAndAFailedSaveKeepsTheOldFile) {
    QTemporaryDir folder;
    // This file is never created, and the Load error must contain its path.
    const QString path = folder.filePath(QStringLiteral("нет.frf"));
    try {
        ReportTemplateFile::Load(path);
        ADD_FAILURE();
    } catch (const Exception& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(path));
    }
    // Saving into a folder that does not exist must throw.
    EXPECT_THROW(ReportTemplateFile::Save(SampleTemplate(), folder.filePath(QStringLiteral("нет/card.frf"))), Exception);
}

TEST(TemplateProperties, ReadBackWhatIsWrittenAndDefaultsForEverythingElse) {
    TReportTemplateProperties properties;
    properties.Title = QStringLiteral("Журнал за смену");
    properties.DataSource = DATA_SOURCE_JOURNAL;
    properties.OutputFormat = OUTPUT_CSV;
    properties.Csv = QStringLiteral("Дата = ДАТА\nБрутто = БРУТТО");
    properties.Sql = QStringLiteral("select *\nfrom records");
    // Multi-line Csv and Sql values must survive the text form unchanged.
    EXPECT_EQ(ReadTemplateProperties(WriteTemplateProperties(properties)), properties);

    const TReportTemplateProperties defaults;
    // Empty text, garbage and unusable values must all read as the default properties rather than
    // throw.
    for (const char* text : {"", "garbage", "DataSource=9\nOutputFormat=x", "OutputFormat=0"})
        EXPECT_EQ(ReadTemplateProperties(QString::fromUtf8(text)), defaults) << text;

    TReportTemplate report = SampleTemplate();
    // With no object holding properties, the sample template gives the defaults.
    EXPECT_EQ(TemplatePropertiesOf(report), defaults);
    TReportObject object;
    // The properties are the memo lines of a hidden object with this name. The test expects
    // TemplatePropertiesOf to read them back from there.
    object.Name = QString::fromLatin1(kTemplatePropertiesObject);
    object.Visible = false;
    object.Memo = WriteTemplateProperties(properties).split(u'\n');
    report.Pages[0].Objects.append(object);
    EXPECT_EQ(TemplatePropertiesOf(report), properties);
}
