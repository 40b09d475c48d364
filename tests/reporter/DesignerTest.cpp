#include "DesignDocument.h"
#include "DesignPage.h"
#include "MemoEditor.h"
#include "ModalWatcher.h"
#include "PageSetupDialog.h"
#include "PropertyPanel.h"
#include "ReportDesignerForm.h"
#include "ReportPainter.h"
#include "ReportPreparer.h"
#include "TemplateProperties.h"
#include "TemplatePropertiesForm.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QRadioButton>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

void PrintTo(const TDesignItem& item, std::ostream* out) {
    *out << (item.IsBand() ? "band" : item.InBand ? "band object " : "page object ");
    if (!item.IsBand())
        *out << item.Index;
}
QT_BEGIN_NAMESPACE
void PrintTo(const QRectF& rect, std::ostream* out) { *out << rect.x() << ", " << rect.y() << " " << rect.width() << " × " << rect.height(); }
QT_END_NAMESPACE

namespace {

TReportObject Memo(const QString& name, const QRectF& rect, const QString& text, bool visible = true) {
    TReportObject object;
    object.Name = name;
    object.Rect = rect;
    object.Memo = {text};
    object.Visible = visible;
    return object;
}

TReportTemplate TwoMemosAndABand() {
    TReportTemplate report;
    TReportPage page;
    page.Objects = {Memo(QStringLiteral("Title"), {10, 10, 100, 8}, QStringLiteral("Карточка [ДАТА]")),
                    Memo(QStringLiteral("Address"), {10, 30, 100, 8}, QStringLiteral("Адрес: [СТАНЦИЯ_АДРЕС]"))};
    page.HasBand = true;
    page.Band.Top = 60;
    page.Band.Height = 10;
    page.Band.Objects = {Memo(QStringLiteral("Row"), {10, 1, 50, 6}, QStringLiteral("[БРУТТО]"))};
    report.Pages = {page};
    return report;
}

// Pages as images: what a person would see of a prepared report.
QList<QImage> Rendered(const TReportTemplate& report) {
    TReportEvents events;
    events.GetValue = [](const QString& name, QVariant& value) { value = name.toLower(); };
    QList<QImage> images;
    for (const TPreparedPage& page : PrepareReport(report, events).Pages)
        images.append(RenderPageImage(page, 50));
    return images;
}

} // namespace

TEST(DesignDocument, InsertMoveResizeAlignDeleteUndoAndRedo) {
    TDesignDocument document(TwoMemosAndABand());
    EXPECT_FALSE(document.Modified());

    // a new object goes where it starts: on the page, or into the band with its position made relative
    const TDesignItem onPage = document.Insert(TObjectKind::Shape, {20, 100, 30, 10});
    EXPECT_EQ(onPage, (TDesignItem{false, 2}));
    const TDesignItem inBand = document.Insert(TObjectKind::Memo, {70, 62, 20, 5});
    EXPECT_EQ(inBand, (TDesignItem{true, 1}));
    EXPECT_EQ(document.CurrentPage().Band.Objects[1].Rect, QRectF(70, 2, 20, 5));
    EXPECT_EQ(document.ItemRect(inBand), QRectF(70, 62, 20, 5));
    EXPECT_EQ(document.Object(inBand)->Name, QStringLiteral("Memo1"));
    EXPECT_TRUE(document.Modified());

    // found where it lies; a line-thin object within the reach
    EXPECT_EQ(document.ItemAt({75, 64}, 0.5), inBand);
    EXPECT_EQ(document.ItemAt({65, 68}, 0.5), (TDesignItem{true, -1})); // the band under no object
    EXPECT_EQ(document.ItemAt({55, 18.3}, 0.5), (TDesignItem{false, 0}));
    EXPECT_FALSE(document.Exists(document.ItemAt({200, 200}, 0.5)));

    document.Select({{false, 0}, {false, 1}});
    document.MoveSelection(2, 0);
    document.MoveSelection(0, 3); // arrow keys in a row: one step
    EXPECT_EQ(document.ItemRect({false, 0}), QRectF(12, 13, 100, 8));
    document.ResizeSelection(-5, 1);
    EXPECT_EQ(document.ItemRect({false, 1}), QRectF(12, 33, 95, 9));
    document.Select({{false, 1}, {false, 2}});
    document.AlignSelection(TDesignDocument::TAlign::Left);
    EXPECT_EQ(document.ItemRect({false, 2}).left(), 12);

    document.Undo(); // the alignment
    EXPECT_EQ(document.ItemRect({false, 2}).left(), 20);
    document.Undo(); // the resize
    document.Undo(); // both moves at once
    EXPECT_EQ(document.ItemRect({false, 0}), QRectF(10, 10, 100, 8));
    document.Redo();
    EXPECT_EQ(document.ItemRect({false, 0}), QRectF(12, 13, 100, 8));

    // copies get names of their own and are offset from their originals
    document.Select({{false, 0}, inBand});
    document.CopySelection();
    document.Paste();
    ASSERT_EQ(document.Selection().size(), 2);
    const TReportObject* copy = document.Object(document.Selection().first());
    EXPECT_EQ(copy->Memo, QStringList{QStringLiteral("Карточка [ДАТА]")});
    EXPECT_EQ(copy->Rect, QRectF(17, 18, 100, 8));
    EXPECT_NE(copy->Name, QStringLiteral("Title"));
    EXPECT_EQ(document.Object(document.Selection()[1])->Rect, QRectF(75, 67, 20, 5)); // out of the band, where it was

    // the band goes with what it holds; undo brings all of it back
    document.Select({{true, -1}});
    document.DeleteSelection();
    EXPECT_FALSE(document.CurrentPage().HasBand);
    EXPECT_TRUE(document.CurrentPage().Band.Objects.isEmpty());
    document.Undo();
    EXPECT_EQ(document.CurrentPage().Band.Objects.size(), 2);

    while (document.CanUndo())
        document.Undo();
    EXPECT_FALSE(document.Modified()); // all the way back is the template as opened
    EXPECT_EQ(document.Template(), TwoMemosAndABand());

    // whatever is typed or dragged stays within what a template file holds, so it can be saved and opened again
    document.SetItemRect({true, -1}, QRectF(0, -20, 100, 0));
    document.SetItemRect({false, 0}, QRectF(-9000, 10, -5, 8));
    EXPECT_EQ(document.ItemRect({true, -1}).top(), 0);
    EXPECT_EQ(document.ItemRect({true, -1}).height(), 1);
    EXPECT_EQ(document.ItemRect({false, 0}).width(), 0);
    EXPECT_EQ(ReportTemplateFile::Read(ReportTemplateFile::Write(document.Template())), document.Template());
}

TEST(MemoEditor, AVariableChosenIsWrittenWhereTheCaretStands) {
    const QList<TTemplateVariable> variables = {{QStringLiteral("Взвешивание"), QString(), true},
                                                {QStringLiteral("БРУТТО"), QString(), false}};
    TMemoEditor editor({QStringLiteral("Брутто:  кг")}, variables);
    ASSERT_EQ(editor.VariableList->count(), 2);
    EXPECT_FALSE(editor.VariableList->item(0)->flags() & Qt::ItemIsSelectable); // a heading is not a variable
    QTextCursor cursor = editor.TextEdit->textCursor();
    cursor.setPosition(8);
    editor.TextEdit->setTextCursor(cursor);
    emit editor.VariableList->itemActivated(editor.VariableList->item(1));
    EXPECT_EQ(editor.Memo(), QStringList{QStringLiteral("Брутто: [БРУТТО] кг")});
}

TEST(DesignDocument, ReplaceTouchesVisibleObjectsOnlyAndVariablesLoadFromAList) {
    TReportTemplate report = TwoMemosAndABand();
    TReportObject properties = Memo(QString::fromLatin1(kTemplatePropertiesObject), {-1000, -1000, 10, 10},
                                    QStringLiteral("Title=Карточка"), false);
    report.Pages[0].Objects.append(properties);
    TDesignDocument document(report);
    EXPECT_EQ(document.ReplaceText(QString(), QStringLiteral("x")), 0);
    EXPECT_EQ(document.ReplaceText(QStringLiteral("карточка"), QStringLiteral("x")), 0); // case counts
    EXPECT_FALSE(document.Modified());
    EXPECT_EQ(document.ReplaceText(QStringLiteral("Карточка"), QStringLiteral("Талон")), 1);
    EXPECT_EQ(document.Template().Pages[0].Objects[0].Memo, QStringList{QStringLiteral("Талон [ДАТА]")});
    EXPECT_EQ(document.Template().Pages[0].Objects[2].Memo, QStringList{QStringLiteral("Title=Карточка")});
    EXPECT_EQ(document.ReplaceText(QStringLiteral("["), QStringLiteral("[[")), 3); // band objects too, each occurrence
    EXPECT_EQ(document.Template().Pages[0].Band.Objects[0].Memo, QStringList{QStringLiteral("[[БРУТТО]")});

    document.LoadVariables(QStringLiteral("Взвешивание\r\n БРУТТО\r\n НЕТТО\r\n\r\nСтанция\n СТАНЦИЯ"));
    const QList<TTemplateVariable>& variables = document.Template().Variables;
    ASSERT_EQ(variables.size(), 5);
    EXPECT_TRUE(variables[0].Heading);
    EXPECT_EQ(variables[0].Name, QStringLiteral("Взвешивание"));
    EXPECT_FALSE(variables[1].Heading);
    EXPECT_EQ(variables[1].Name, QStringLiteral("БРУТТО"));
    EXPECT_EQ(variables[2].Name, QStringLiteral("НЕТТО"));
    EXPECT_TRUE(variables[3].Heading);
    EXPECT_EQ(variables[4].Name, QStringLiteral("СТАНЦИЯ"));

    // the properties object is made when missing: invisible, far off the first page
    TDesignDocument bare{TReportTemplate()};
    TReportObject& made = bare.PropertiesObject();
    EXPECT_FALSE(made.Visible);
    EXPECT_EQ(made.Rect.topLeft(), QPointF(-1000, -1000));
    EXPECT_EQ(made.Fill, QColor(255, 0, 255));
    EXPECT_EQ(&bare.PropertiesObject(), &made);
}

TEST(TemplatePropertiesForm, ShowsThePagesOfItsChoicesAndKeepsTheTextOnCancel) {
    TReportTemplatePropertiesForm form;
    form.Load(QString());
    form.show();
    EXPECT_TRUE(form.CaptionEdit->text().isEmpty());
    EXPECT_EQ(form.DataSourceComboBox->currentText(), QStringLiteral("Набор переменных"));
    EXPECT_EQ(form.OutputFormatComboBox->currentText(), QStringLiteral("FreeReport"));
    const auto visible = [&form](QWidget* page) { return form.PageControl->isVisible() && form.PageControl->isTabVisible(form.PageControl->indexOf(page)); };
    EXPECT_FALSE(visible(form.SqlTabSheet));
    EXPECT_FALSE(visible(form.CsvTabSheet));
    form.DataSourceComboBox->setCurrentIndex(1);
    EXPECT_TRUE(visible(form.SqlTabSheet));
    EXPECT_FALSE(visible(form.CsvTabSheet));
    form.OutputFormatComboBox->setCurrentIndex(1);
    EXPECT_TRUE(visible(form.SqlTabSheet));
    EXPECT_TRUE(visible(form.CsvTabSheet));
    form.DataSourceComboBox->setCurrentIndex(2);
    EXPECT_FALSE(visible(form.SqlTabSheet));

    // what the dialog writes reads back as it was entered
    form.CaptionEdit->setText(QStringLiteral("Журнал за месяц"));
    form.CsvMemo->setPlainText(QStringLiteral("Дата=MSR_DATE\nБрутто=BRUTTO"));
    const TReportTemplateProperties written = ReadTemplateProperties(form.Text());
    EXPECT_EQ(written.Title, QStringLiteral("Журнал за месяц"));
    EXPECT_EQ(written.DataSource, DATA_SOURCE_JOURNAL);
    EXPECT_EQ(written.OutputFormat, OUTPUT_CSV);
    EXPECT_EQ(written.Csv, QStringLiteral("Дата=MSR_DATE\nБрутто=BRUTTO"));

    // "Отмена" leaves the text as it came; "Сохранить" gives the new one
    QString text = QStringLiteral("Title=Старое\n");
    {
        ModalWatcher cancel([](QWidget* modal) {
            auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("CaptionEdit"));
            ASSERT_NE(edit, nullptr);
            // the title is ready to be added to: nothing selected, the caret after its last letter
            EXPECT_FALSE(edit->hasSelectedText());
            EXPECT_EQ(edit->cursorPosition(), 6);
            edit->setText(QStringLiteral("Новое"));
        });
        EXPECT_FALSE(TReportTemplatePropertiesForm::Edit(text));
    }
    EXPECT_EQ(text, QStringLiteral("Title=Старое\n"));
    {
        ModalWatcher save([](QWidget* modal) {
            modal->findChild<QLineEdit*>(QStringLiteral("CaptionEdit"))->setText(QStringLiteral("Новое"));
            modal->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
        });
        EXPECT_TRUE(TReportTemplatePropertiesForm::Edit(text));
    }
    EXPECT_EQ(ReadTemplateProperties(text).Title, QStringLiteral("Новое"));
}

namespace {

class Designer : public ::testing::Test {
protected:
    void SetUp() override {
        Path = Folder.filePath(QStringLiteral("card.frf"));
        ReportTemplateFile::Save(TwoMemosAndABand(), Path);
        Form = std::make_unique<TReportDesignerForm>(ReportTemplateFile::Load(Path), Path);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->Page->SnapToGrid = true;
    }
    QPoint At(double x, double y) const { return Form->Page->ToScreen(QPointF(x, y)).toPoint(); }
    void Trigger(const char* action) { Form->Actions.value(QLatin1String(action))->trigger(); }

    QTemporaryDir Folder;
    QString Path;
    std::unique_ptr<TReportDesignerForm> Form;
};

} // namespace

TEST_F(Designer, InsertMoveResizeByMouseAndKeysUndoSaveAndReload) {
    TDesignPage* page = Form->Page;
    // a memo dragged out with the insert tool, on the millimetre grid
    Trigger("InsertMemoAction");
    QTest::mousePress(page, Qt::LeftButton, {}, At(20.2, 100.1));
    QTest::mouseMove(page, At(60, 110));
    QTest::mouseRelease(page, Qt::LeftButton, {}, At(60, 110));
    ASSERT_EQ(Form->Document.Selection().size(), 1);
    const TDesignItem memo = Form->Document.Selection().first();
    EXPECT_EQ(Form->Document.ItemRect(memo), QRectF(20, 100, 40, 10));
    EXPECT_TRUE(Form->Actions.value(QStringLiteral("SelectAction"))->isChecked()); // back to selecting

    // dragged by the mouse 15 mm right and 5 mm up
    QTest::mousePress(page, Qt::LeftButton, {}, At(30, 105));
    QTest::mouseMove(page, At(38, 102));
    QTest::mouseMove(page, At(45, 100));
    QTest::mouseRelease(page, Qt::LeftButton, {}, At(45, 100));
    EXPECT_EQ(Form->Document.ItemRect(memo), QRectF(35, 95, 40, 10));
    EXPECT_DOUBLE_EQ(Form->Properties->LeftEdit->value(), 35);

    // by its bottom right handle, and by the keys
    QTest::mousePress(page, Qt::LeftButton, {}, At(75, 105));
    QTest::mouseMove(page, At(80, 107));
    QTest::mouseRelease(page, Qt::LeftButton, {}, At(80, 107));
    EXPECT_EQ(Form->Document.ItemRect(memo), QRectF(35, 95, 45, 12));
    QTest::keyClick(page, Qt::Key_Right);
    QTest::keyClick(page, Qt::Key_Down);
    QTest::keyClick(page, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(page, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Form->Document.ItemRect(memo).toRect(), QRectF(36.1, 96, 44, 12).toRect());
    EXPECT_NEAR(Form->Document.ItemRect(memo).left(), 36.1, 1e-9);

    // Ctrl+Z: the fine move, the key resize, the two key moves at once, then the resize by the handle
    QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Form->Document.ItemRect(memo), QRectF(36, 96, 45, 12));
    QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Form->Document.ItemRect(memo), QRectF(35, 95, 45, 12));
    QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Form->Document.ItemRect(memo), QRectF(35, 95, 40, 10));
    QTest::keyClick(Form.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Form->Document.ItemRect(memo), QRectF(35, 95, 45, 12));

    // a rubber band picks up what it touches (not the band); Delete takes it away
    QTest::mousePress(page, Qt::LeftButton, {}, At(5, 5));
    QTest::mouseMove(page, At(15, 35));
    QTest::mouseRelease(page, Qt::LeftButton, {}, At(15, 35));
    EXPECT_EQ(Form->Document.Selection(), (QList<TDesignItem>{{false, 0}, {false, 1}}));
    QTest::mouseClick(page, Qt::LeftButton, Qt::ShiftModifier, At(50, 14)); // Shift takes the title out again
    EXPECT_EQ(Form->Document.Selection(), (QList<TDesignItem>{{false, 1}}));
    Trigger("DeleteAction");
    EXPECT_EQ(Form->Document.Template().Pages[0].Objects.size(), 2);

    // saved and loaded again, the template prepares to the same pages
    EXPECT_TRUE(Form->windowTitle().endsWith(QStringLiteral(" *")));
    ASSERT_TRUE(Form->Save());
    EXPECT_FALSE(Form->windowTitle().endsWith(QStringLiteral(" *")));
    const TReportTemplate reloaded = ReportTemplateFile::Load(Path);
    EXPECT_EQ(reloaded, Form->Document.Template());
    EXPECT_EQ(Rendered(reloaded), Rendered(Form->Document.Template()));
    EXPECT_NE(Rendered(reloaded), Rendered(TwoMemosAndABand()));
}

// Copied objects can be pasted from the tool bar and with Ctrl+V, also in another designer window.
TEST_F(Designer, WhatIsCopiedIsPastedByTheButtonAndTheKeys) {
    QTest::mouseClick(Form->Page, Qt::LeftButton, {}, At(50, 14)); // the title
    ASSERT_EQ(Form->Document.Selection(), (QList<TDesignItem>{{false, 0}}));
    Trigger("CopyAction");
    QAction* paste = Form->Actions.value(QStringLiteral("PasteAction"));
    ASSERT_TRUE(paste->isEnabled());
    paste->trigger();
    EXPECT_EQ(Form->Document.Template().Pages[0].Objects.size(), 3);
    QTest::keyClick(Form->Page, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Form->Document.Template().Pages[0].Objects.size(), 4);

    TReportDesignerForm other(TReportTemplate(), Folder.filePath(QStringLiteral("other.frf")));
    EXPECT_TRUE(other.Actions.value(QStringLiteral("PasteAction"))->isEnabled());
}

TEST_F(Designer, AFailedSaveKeepsTheChangesAndClosingAsksFirst) {
    Form->Document.Insert(TObjectKind::Line, {10, 150, 100, 0});
    Form->Path = Folder.filePath(QStringLiteral("no such folder/card.frf"));
    QString message;
    {
        ModalWatcher watcher([&message](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                message = box->text();
        });
        EXPECT_FALSE(Form->Save());
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("Шаблон не сохранён.")));
    EXPECT_TRUE(Form->Document.Modified());
    EXPECT_EQ(ReportTemplateFile::Load(Path), TwoMemosAndABand()); // the file as it was

    // closing asks; "Отмена" keeps the designer open, "Не сохранять" closes it without writing
    {
        ModalWatcher watcher([](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->button(QMessageBox::Cancel)->click();
        });
        EXPECT_FALSE(Form->close());
    }
    EXPECT_TRUE(Form->isVisible());
    {
        ModalWatcher watcher([](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->button(QMessageBox::No)->click();
        });
        EXPECT_TRUE(Form->close());
    }
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(Designer, AnObjectOffThePageOrOfNoSizeIsFoundByNameAndRepaired) {
    TReportTemplate report = TwoMemosAndABand();
    report.Pages[0].Objects.append(Memo(QStringLiteral("Lost"), {900, -400, 30, 6}, QStringLiteral("далеко")));
    report.Pages[0].Objects.append(Memo(QStringLiteral("Dot"), {50, 50, 0, 0}, QStringLiteral("точка")));
    Form = std::make_unique<TReportDesignerForm>(report, Path);
    Form->show();
    QComboBox* list = Form->Properties->ObjectList;
    const int lost = list->findText(QStringLiteral("Lost"));
    ASSERT_GE(lost, 0);
    list->setCurrentIndex(lost);
    emit list->activated(lost);
    EXPECT_EQ(Form->Document.Selection(), (QList<TDesignItem>{{false, 2}}));
    Form->Properties->LeftEdit->setValue(20);
    Form->Properties->TopEdit->setValue(120);
    EXPECT_EQ(Form->Document.ItemRect({false, 2}), QRectF(20, 120, 30, 6));

    // a click right on an object of no size selects it, and its size can be typed in
    QTest::mouseClick(Form->Page, Qt::LeftButton, {}, At(50, 50));
    EXPECT_EQ(Form->Document.Selection(), (QList<TDesignItem>{{false, 3}}));
    Form->Properties->WidthEdit->setValue(25);
    Form->Properties->HeightEdit->setValue(5);
    EXPECT_EQ(Form->Document.ItemRect({false, 3}), QRectF(50, 50, 25, 5));
}

TEST_F(Designer, TheToolsReplaceLoadVariablesAndEditTheProperties) {
    Form->ReplaceAll(QStringLiteral("Адрес"), QStringLiteral("Место"));
    EXPECT_EQ(Form->Document.Template().Pages[0].Objects[1].Memo, QStringList{QStringLiteral("Место: [СТАНЦИЯ_АДРЕС]")});

    const QString list = Folder.filePath(QStringLiteral("variables.txt"));
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(" БРУТТО\n НЕТТО\n"); // no heading: two variables
    file.close();
    Form->LoadVariables(list);
    ASSERT_EQ(Form->Document.Template().Variables.size(), 2);
    EXPECT_EQ(Form->Document.Template().Variables[1].Name, QStringLiteral("НЕТТО"));

    // the properties: the dialog on the template's (new) properties object; what it saves, the template keeps
    {
        ModalWatcher watcher([](QWidget* modal) {
            modal->findChild<QLineEdit*>(QStringLiteral("CaptionEdit"))->setText(QStringLiteral("Карточка"));
            modal->findChild<QComboBox*>(QStringLiteral("OutputFormatComboBox"))->setCurrentIndex(1);
            modal->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
        });
        Form->Actions.value(QStringLiteral("PropertiesAction"))->trigger();
    }
    const TReportTemplateProperties properties = TemplatePropertiesOf(Form->Document.Template());
    EXPECT_EQ(properties.Title, QStringLiteral("Карточка"));
    EXPECT_EQ(properties.OutputFormat, OUTPUT_CSV);
    EXPECT_FALSE(Form->Document.Template().FindObject(QString::fromLatin1(kTemplatePropertiesObject))->Visible);
    EXPECT_FALSE(DesignerToolIcon("FR_PROPERTIES").isNull());
    EXPECT_FALSE(DesignerToolIcon("FR_REPLACE").isNull());
    EXPECT_FALSE(DesignerToolIcon("FR_LOADVARIABLES").isNull());
}

// The property panel takes only values a template file may hold: each box at its bound refuses what lies beyond it,
// and what it takes saves and opens again.
TEST_F(Designer, ThePropertiesTakeOnlyWhatAFileMayHold) {
    TPropertyPanel& panel = *Form->Properties;
    Form->Document.Select({TDesignItem{false, 0}});
    panel.Refresh();
    const struct {
        const char* Name;
        QDoubleSpinBox* Edit;
        double Typed, Taken;
    } cases[] = {
        {"line width", panel.FrameWidthEdit, 5000, ReportTemplateFile::kMaxFrameWidth},
        {"width of a memo", panel.WidthEdit, -20, 0},
        {"height of a memo", panel.HeightEdit, -20, 0},
        {"left", panel.LeftEdit, 20000, ReportTemplateFile::kMaxCoordinate},
        {"font size", panel.FontSizeEdit, 1000, 200},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        test.Edit->setValue(test.Typed);
        EXPECT_EQ(test.Edit->value(), test.Taken);
    }
    EXPECT_TRUE(Form->Save());
    EXPECT_NO_THROW(ReportTemplateFile::Load(Path));

    // steps of 0.1 mm add up to 6.199999… in binary: the band is kept to 0.01 mm, so it saves and opens the same
    Form->Document.Select({TDesignItem{true, -1}});
    for (int step = 0; step < 7; ++step) {
        Form->Document.ResizeSelection(0, 0.1);
        Form->Document.MoveSelection(0, 0.1);
    }
    EXPECT_TRUE(Form->Save());
    EXPECT_EQ(ReportTemplateFile::Load(Path), Form->Document.Template());
}

// Page setup, pages added and deleted, and the text colour: each one step of undo, each saved and opened again.
TEST_F(Designer, PageSetupPagesAndTextColour) {
    {
        ModalWatcher watcher([](QWidget* modal) {
            auto* dialog = qobject_cast<TPageSetupDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->SizeBox->currentText(), QStringLiteral("A4 (210 × 297 мм)"));
            dialog->WidthEdit->setValue(148);
            dialog->HeightEdit->setValue(210);
            dialog->LandscapeRadio->setChecked(true);
            dialog->LeftEdit->setValue(15);
            dialog->BottomEdit->setValue(5000); // beyond the paper: held to half of it
            dialog->accept();
        });
        Trigger("PageSetupAction");
    }
    const TReportPage& page = Form->Document.CurrentPage();
    EXPECT_EQ(page.Paper, QSizeF(210, 148)); // as it stands: landscape
    EXPECT_TRUE(page.Landscape);
    EXPECT_EQ(page.MarginLeft, 15);
    EXPECT_EQ(page.MarginBottom, 74);

    Trigger("AddPageAction");
    EXPECT_EQ(Form->Document.Template().Pages.size(), 2);
    EXPECT_EQ(Form->Document.PageIndex(), 1);
    EXPECT_EQ(Form->PageBox->count(), 2);
    EXPECT_EQ(Form->Document.CurrentPage().Paper, QSizeF(210, 148));
    Trigger("UndoAction");
    EXPECT_EQ(Form->Document.Template().Pages.size(), 1);
    EXPECT_EQ(Form->PageBox->count(), 1); // the page list follows the undo
    Trigger("AddPageAction");
    {
        ModalWatcher watcher([](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            box->button(QMessageBox::Yes)->click();
        });
        Trigger("DeletePageAction");
    }
    EXPECT_EQ(Form->Document.Template().Pages.size(), 1);
    EXPECT_FALSE(Form->Actions.value(QStringLiteral("DeletePageAction"))->isEnabled()); // the last page stays

    Form->Document.Select({TDesignItem{false, 0}});
    Form->Properties->Refresh();
    {
        ModalWatcher watcher([](QWidget* modal) {
            auto* dialog = qobject_cast<QColorDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->setCurrentColor(QColor(200, 0, 0));
            dialog->accept();
        });
        Form->Properties->ColorBtn->click();
    }
    EXPECT_EQ(Form->Document.Template().Pages[0].Objects[0].Color, QColor(200, 0, 0));
    ASSERT_TRUE(Form->Save());
    const TReportTemplate saved = ReportTemplateFile::Load(Path);
    EXPECT_EQ(saved.Pages[0].Paper, QSizeF(210, 148));
    EXPECT_EQ(saved.Pages[0].Objects[0].Color, QColor(200, 0, 0));
}
