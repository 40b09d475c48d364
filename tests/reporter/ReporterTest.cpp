#include "Exception.h"
#include "FreeReportForm.h"
#include "FreeReportProgressForm.h"
#include "Logger.h"
#include "ReportPreview.h"
#include "ReportTemplate.h"
#include "Reporter.h"

#include "ModalWatcher.h"
#include "QtPrinters.h"

#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A one-page template with a memo per line given, written into a temporary folder.
class TemplateFolder {
public:
    QString Write(const QStringList& memos, const QString& name = QStringLiteral("card.frf")) {
        TReportTemplate report;
        TReportPage page;
        page.Paper = QSizeF(148, 210);
        for (qsizetype i = 0; i < memos.size(); ++i) {
            TReportObject memo;
            memo.Name = QStringLiteral("Memo%1").arg(i + 1);
            memo.Rect = QRectF(10, 10 + 10 * i, 120, 8);
            memo.Memo = {memos[i]};
            page.Objects.append(memo);
        }
        report.Pages.append(page);
        const QString path = Folder.filePath(name);
        ReportTemplateFile::Save(report, path);
        return path;
    }
    QString Path(const QString& name) const { return Folder.filePath(name); }
    QTemporaryDir Folder;
};

// Runs a request and gives the message box it showed, if any.
QString MakeAndCatchMessage(TReporter& reporter, TReportData& data, TReportResult& result) {
    QString message;
    ModalWatcher watcher([&message](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Формирование отчёта"));
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
            message = box->text();
        }
    });
    reporter.Make(&data, &result);
    return message;
}

// What the log gained since the last look.
class LogTail {
public:
    LogTail() {
        Logger().Log("test: watching the log");
        Take();
    }
    QByteArray Take() {
        QFile file(QString::fromStdString(Logger().FileName()));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(Seen);
        const QByteArray added = file.readAll();
        Seen += added.size();
        return added;
    }

private:
    qint64 Seen = 0;
};

QStringList PreparedTexts(const TFreeReportForm& host) {
    QStringList texts;
    for (const TPreparedObject& placed : host.Prepared.Pages.value(0).Objects)
        texts.append(placed.Text);
    return texts;
}

} // namespace

TEST(Reporter, VariablesCompareInUpperCaseCyrillicIncluded) {
    TReporter reporter;
    reporter.SetVariable(QStringLiteral("нетто"), 1);
    reporter.SetVariable(QStringLiteral("НЕТТО"), 2);
    ASSERT_EQ(reporter.Variables().size(), 1u);
    EXPECT_EQ(reporter.Variables()[0].Name, QStringLiteral("НЕТТО"));
    EXPECT_EQ(reporter.Variables()[0].Value, QVariant(2));

    reporter.AddVariable(QStringLiteral("Брутто"), 10);
    reporter.AddVariable(QStringLiteral("брутто"), 20);
    QVariant value;
    ASSERT_TRUE(reporter.GetVariable(QStringLiteral("БРУТТО"), value));
    EXPECT_EQ(value, QVariant(10));

    reporter.AddVariable(QStringLiteral("БРУТТО"), 30);
    reporter.DeleteVariable(QStringLiteral("брутто")); // all three
    reporter.DeleteVariable(QStringLiteral("ТАКОЙ_НЕТ"));
    ASSERT_EQ(reporter.Variables().size(), 1u);
    value = QStringLiteral("как было");
    EXPECT_FALSE(reporter.GetVariable(QStringLiteral("БРУТТО"), value));
    EXPECT_EQ(value, QVariant(QStringLiteral("как было")));
    reporter.ClearVariables();
    EXPECT_TRUE(reporter.Variables().empty());
}

TEST(Reporter, FailedRequestsShowOneMessageAndLogOneLine) {
    TemplateFolder templates;
    const QString broken = templates.Path(QStringLiteral("broken.frf"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<report version=\"1\"><page><object kind=\"memo\"");
    file.close();
    const QString badExpression = templates.Write({QStringLiteral("[БРУТТО / 0]")}, QStringLiteral("bad.frf"));

    const QString prefix = QStringLiteral("Произошёл сбой при формировании отчёта.\r\n");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/etc/card.frf"), QStringLiteral("Шаблон не найден '/etc/card.frf'")},
        {QStringLiteral("file://   "), QStringLiteral("Не задан файл шаблона.")},
        {QStringLiteral("file://") + templates.Path(QStringLiteral("нет.frf")), QStringLiteral("не найден")},
        {QStringLiteral("res://card"), QStringLiteral("Ресурс шаблона не найден 'card'")},
        {QStringLiteral("file://") + broken, QStringLiteral("файл обрывается")},
        {QStringLiteral("file://") + badExpression, QStringLiteral("деление на ноль")},
    };
    TReporter reporter;
    reporter.SetVariable(QStringLiteral("БРУТТО"), 1);
    for (const auto& [address, reason] : cases) {
        TReportData data;
        data.Template = address;
        TReportResult result;
        result.Made = true;
        const QString message = MakeAndCatchMessage(reporter, data, result);
        EXPECT_TRUE(message.startsWith(prefix)) << address.toStdString() << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(reason)) << address.toStdString() << ": " << message.toStdString();
        EXPECT_FALSE(result.Made);
    }
    // the located error names where it was raised
    TReportData bare;
    bare.Template = QStringLiteral("card.frf");
    TReportResult result;
    const QStringList lines = MakeAndCatchMessage(reporter, bare, result).mid(prefix.size()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("reporter/FreeReportForm.cpp ("))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("TFreeReportForm::LoadTemplate"));
    EXPECT_EQ(lines[2], QStringLiteral("Шаблон не найден 'card.frf'"));
}

TEST(Reporter, PreviewShowsTheVariablesAndTheRequestAsksTheReporter) {
    TemplateFolder templates;
    const QString path = templates.Write({QStringLiteral("Брутто [брутто] кг"), QStringLiteral("[CURRENCYSTR(СУММА, '%n руб. %m коп.')]"),
                                          QStringLiteral("[CURRENCYSTR(НОЛЬ, '%n')][CURRENCYSTR(ТЕКСТ, '%n')]|")});
    TReporter reporter;
    reporter.SetVariable(QStringLiteral("БРУТТО"), 40000);
    reporter.SetVariable(QStringLiteral("СУММА"), 1234.56);
    reporter.SetVariable(QStringLiteral("НОЛЬ"), 0);
    reporter.SetVariable(QStringLiteral("ТЕКСТ"), QStringLiteral("не число"));
    TReportData data;
    data.Template = QStringLiteral("file://  ") + path + QStringLiteral("  ");
    TReportResult result;
    bool progressShown = false;
    ModalWatcher watcher([&](QWidget* modal) {
        if (modal == reporter.Host()) {
            EXPECT_EQ(modal->windowTitle(), QStringLiteral("Предварительный просмотр"));
            EXPECT_FALSE(reporter.Host()->EditBtn->isEnabled());
        }
    });
    QTimer progressLook; // the progress window waits a timer tick before it prepares: time enough to see it
    QObject::connect(&progressLook, &QTimer::timeout, [&] {
        progressShown = progressShown || (reporter.Host()->ProgressForm()->isVisible() &&
                                          reporter.Host()->ProgressForm()->InfoLabel->text() == QStringLiteral("Подготовка отчёта..."));
    });
    progressLook.start(2);
    reporter.Make(&data, &result);
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(result.Made);
    EXPECT_FALSE(result.Printed);
    EXPECT_EQ(watcher.Count, 1);
    EXPECT_EQ(data.OnGetValue.User, &reporter);
    ASSERT_TRUE(data.OnGetValue);
    EXPECT_EQ(PreparedTexts(*reporter.Host()),
              (QStringList{QStringLiteral("Брутто 40000 кг"), QStringLiteral("1234 руб. 56 коп."), QStringLiteral("|")}));
    EXPECT_EQ(reporter.Host()->ProgressForm()->InfoLabel->text(), QStringLiteral("Подготовка отчёта\n(страница 1)"));
}

TEST(Reporter, ADesignRequestKeepsItsCallbacksAndTheDesignerGetsTheTemplate) {
    TemplateFolder templates;
    const QString path = templates.Write({QStringLiteral("[ДАТА]")});
    TReporter reporter;
    TReportData data;
    data.Template = QStringLiteral("file://") + path;
    data.Action = REPORT_DESIGN;
    TReportResult result;
    QString opened;
    reporter.Host()->OpenDesigner = [&opened](TFreeReportForm& host) { opened = host.TemplateFileName; };
    EXPECT_TRUE(MakeAndCatchMessage(reporter, data, result).isEmpty());
    EXPECT_EQ(opened, path);
    EXPECT_FALSE(data.OnGetValue);
    EXPECT_TRUE(result.Made);
    // without a designer the request fails with a message, and nothing else happens
    reporter.Host()->OpenDesigner = nullptr;
    EXPECT_TRUE(MakeAndCatchMessage(reporter, data, result).contains(QStringLiteral("Конструктор шаблонов")));
    EXPECT_FALSE(result.Made);
}

TEST(Reporter, TheTemplateTitleComesFromItsPropertiesAndFailuresAreSwallowed) {
    TemplateFolder templates;
    TReportTemplate report;
    report.Pages.append(TReportPage());
    TReportObject properties;
    properties.Name = QStringLiteral("$TEMPLATE_PROPERTIES");
    properties.Visible = false;
    properties.Rect = QRectF(-1000, -1000, 10, 10);
    properties.Fill = QColor(255, 0, 255);
    properties.Memo = {QStringLiteral("Title=Карточка взвешивания")};
    report.Pages[0].Objects.append(properties);
    const QString path = templates.Path(QStringLiteral("titled.frf"));
    ReportTemplateFile::Save(report, path);
    TReporter reporter;
    QString title = QStringLiteral("прежний");
    reporter.GetTemplateTitle(QStringLiteral("file://") + templates.Write({QStringLiteral("x")}), title);
    EXPECT_EQ(title, QStringLiteral("прежний"));
    reporter.GetTemplateTitle(QStringLiteral("нет такого"), title);
    EXPECT_EQ(title, QStringLiteral("прежний"));
    reporter.GetTemplateTitle(QStringLiteral("file://") + path, title);
    EXPECT_EQ(title, QStringLiteral("Карточка взвешивания"));
}

TEST(ReportHost, PicturesLoadFromFilesByTheirExtension) {
    TemplateFolder templates;
    QImage red(8, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    for (const char* name : {"logo.jpg", "logo.png", "logo.bmp"})
        ASSERT_TRUE(red.save(templates.Path(QString::fromLatin1(name)), name + strlen(name) - 3));
    QFile gif(templates.Path(QStringLiteral("logo.gif"))); // a sound picture, in a kind templates do not take
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write(QByteArray::fromHex("4749463839610100010080000000ff0000000000002c00000000010001000002024401003b"));
    gif.close();
    QFile damaged(templates.Path(QStringLiteral("damaged.jpeg")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a jpeg");
    damaged.close();
    QFile metafile(templates.Path(QStringLiteral("logo.wmf")));
    ASSERT_TRUE(metafile.open(QIODevice::WriteOnly));
    metafile.write("\xd7\xcd\xc6\x9a");
    metafile.close();

    TFreeReportForm host;
    TReportData data;
    struct Asked {
        QStringList Texts;
    } asked;
    data.OnGetPicture = {[](void* user, const QString& text, QImage& picture) {
                             static_cast<Asked*>(user)->Texts.append(text);
                             picture = QImage(2, 2, QImage::Format_RGB32);
                         },
                         &asked};
    TReportResult result;
    const struct {
        const char* Line;
        bool Loaded;
        bool Logged;
    } cases[] = {
        {"logo.jpg", true, false},   {"logo.png", true, false},  {"logo.bmp", true, false},
        {"logo.gif", false, false},  {"нет.jpg", false, false},  {"damaged.jpeg", false, true},
        {"logo.wmf", false, true},
    };
    // a run that fails at once leaves the request in place for the events
    data.Template = QStringLiteral("none");
    try {
        host.RunReport(&data, &result);
    } catch (...) {
    }
    LogTail log;
    for (const auto& entry : cases) {
        const QString path = templates.Path(QString::fromUtf8(entry.Line));
        QImage picture(1, 1, QImage::Format_RGB32);
        host.frReportEnterRect(QStringLiteral("file://") + path, picture);
        EXPECT_EQ(!picture.isNull(), entry.Loaded) << entry.Line;
        if (entry.Loaded) {
            EXPECT_EQ(picture.size(), QSize(8, 4));
        }
        const QByteArray logged = log.Take();
        EXPECT_EQ(logged.contains("Load picture error " + path.toUtf8()), entry.Logged) << entry.Line << ": " << logged.toStdString();
    }
    EXPECT_TRUE(asked.Texts.isEmpty());
    QImage picture;
    host.frReportEnterRect(QStringLiteral("ЛОГОТИП"), picture);
    EXPECT_EQ(asked.Texts, QStringList{QStringLiteral("ЛОГОТИП")});
    EXPECT_EQ(picture.size(), QSize(2, 2));
}

// A picture object whose text is "[NAME]" shows the picture the variable holds (the card's QR code, its photos);
// a variable holding no picture, or none at all, leaves it empty, and the caller's picture callback is not asked.
TEST(ReportHost, APictureObjectShowsThePictureItsVariableHolds) {
    QImage photo(16, 9, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    QHash<QString, QVariant> values{{QStringLiteral("ФОТО_1"), photo},
                                          {QStringLiteral("ФОТО_2"), QImage()},
                                          {QStringLiteral("ДОКУМЕНТ"), QStringLiteral("ПЛ-1")}};
    TFreeReportForm host;
    TReportData data;
    data.OnGetValue = {[](void* user, const QString& name, QVariant& value) {
                           value = static_cast<const QHash<QString, QVariant>*>(user)->value(name);
                       },
                       &values};
    int asked = 0;
    data.OnGetPicture = {[](void* user, const QString&, QImage&) { ++*static_cast<int*>(user); }, &asked};
    data.Template = QStringLiteral("none");
    TReportResult result;
    try { // a run that fails at once leaves the request in place for the events
        host.RunReport(&data, &result);
    } catch (...) {
    }
    const std::pair<const char*, QImage> cases[] = {
        {"[ФОТО_1]", photo}, {"[ФОТО_2]", QImage()}, {"[ДОКУМЕНТ]", QImage()}, {"[НЕТ_ТАКОЙ]", QImage()}};
    for (const auto& [line, shown] : cases) {
        QImage picture(1, 1, QImage::Format_RGB32);
        host.frReportEnterRect(QString::fromUtf8(line), picture);
        EXPECT_EQ(picture, shown) << line;
    }
    EXPECT_EQ(asked, 0);
}

TEST(ReportHost, ZoomBoxKeysAndPrintingFromThePreview) {
    TemplateFolder templates;
    const QString path = templates.Write({QStringLiteral("текст")});
    TReporter reporter;
    TFreeReportForm& host = *reporter.Host();
    TReportData data;
    data.Template = QStringLiteral("file://") + path;
    TReportResult result;
    int printDialogs = 0;
    // the print dialog opens inside the watcher's own answer, so it gets a watcher of its own: cancelled
    QTimer printAnswer;
    QObject::connect(&printAnswer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            ++printDialogs;
            dialog->reject();
        }
    });
    printAnswer.start(5);
    bool checked = false;
    ModalWatcher watcher([&](QWidget* modal) {
        if (modal != &host || checked)
            return;
        checked = true;
        QComboBox* zoom = host.ScaleComboBox;
        zoom->lineEdit()->selectAll();
        QTest::keyClicks(zoom->lineEdit(), QStringLiteral("75 %"));
        QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(host.frPreview->Zoom(), 75);
        EXPECT_EQ(zoom->currentText(), QStringLiteral("75%"));
        EXPECT_EQ(printDialogs, 0); // Enter in the zoom box does not print

        // typed as the operator types: the box, not its edit, has the focus and gets the keys
        zoom->lineEdit()->selectAll();
        QTest::keyClicks(zoom, QStringLiteral("150"));
        QTest::keyClick(zoom, Qt::Key_Return);
        EXPECT_EQ(host.frPreview->Zoom(), 150);
        EXPECT_EQ(printDialogs, 0);

        zoom->setCurrentIndex(4);
        host.ScaleComboBoxClick();
        EXPECT_EQ(host.frPreview->Fit(), TReportPreview::TFit::WholePage);
        zoom->setCurrentIndex(0);
        host.ScaleComboBoxClick();
        EXPECT_EQ(host.frPreview->Zoom(), 200);
        zoom->setCurrentIndex(-1);
        zoom->setEditText(QStringLiteral("без цифр"));
        host.ScaleComboBoxClick();
        EXPECT_EQ(host.frPreview->Zoom(), 200);

        QTest::keyClick(host.frPreview, Qt::Key_F2); // editing is not allowed: nothing opens
        QTest::keyClick(host.frPreview, Qt::Key_Return);
        EXPECT_EQ(printDialogs, 1);
        EXPECT_TRUE(host.isVisible()); // cancelled printing keeps the preview open
        QTest::keyClick(host.frPreview, Qt::Key_Escape);
        EXPECT_FALSE(host.isVisible());
    });
    reporter.Make(&data, &result);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(result.Printed);
    EXPECT_EQ(watcher.Count, 1); // the preview; nothing opened for F2
}

TEST(ReportHost, ThePreviewSavesAsPdfTextCsvAndHtml) {
    TemplateFolder templates;
    const QString path = templates.Write({QStringLiteral("Брутто [БРУТТО]"), QStringLiteral("Водитель \"Иванов\"")});
    TReporter reporter;
    reporter.SetVariable(QStringLiteral("БРУТТО"), 40000);
    TReportData data;
    data.Template = QStringLiteral("file://") + path;
    TReportResult result;
    {
        ModalWatcher watcher;
        reporter.Make(&data, &result);
    }
    TFreeReportForm& host = *reporter.Host();
    const auto read = [&templates](const char* name) {
        QFile file(templates.Path(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    host.SaveTo(templates.Path(QStringLiteral("card.pdf")));
    EXPECT_TRUE(read("card.pdf").startsWith("%PDF-"));
    host.SaveTo(templates.Path(QStringLiteral("card.txt")));
    EXPECT_EQ(QString::fromUtf8(read("card.txt")), QStringLiteral("Брутто 40000\nВодитель \"Иванов\"\n"));
    host.SaveTo(templates.Path(QStringLiteral("card.csv")));
    EXPECT_EQ(read("card.csv"), QByteArray("\"\xC1\xF0\xF3\xF2\xF2\xEE 40000\"\r\n\"\xC2\xEE\xE4\xE8\xF2\xE5\xEB\xFC \"\"\xC8\xE2\xE0\xED\xEE\xE2\"\"\"\r\n"));
    host.SaveTo(templates.Path(QStringLiteral("card.html")));
    const QString html = QString::fromUtf8(read("card.html"));
    EXPECT_TRUE(html.contains(QStringLiteral("Брутто 40000")));
    EXPECT_TRUE(html.contains(QStringLiteral("&quot;Иванов&quot;")));
    EXPECT_THROW(host.SaveTo(templates.Path(QStringLiteral("нет/card.pdf"))), Exception);
}
