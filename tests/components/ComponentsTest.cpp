/*
 * Tests of the program's own widgets: how grid columns are fitted, both as a pure function and in
 * a live grid, the coloured edit's background and character filters, the commented edit's grey
 * hint, and how plates are parsed and drawn. Each test drives a widget with key events, resizing
 * or focus changes, lets Qt process the resulting events, then checks palette colours, header
 * section sizes, scroll bars or the pixels of a rendered image. Tests that send no events through
 * the event loop call the functions directly.
 */
#include "ColoredEdit.h"
#include "CommentedEdit.h"
#include "DBGridFit.h"
#include "PlateBox.h"

#include "QtPrinters.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Types text as key presses, Cyrillic included (which QTest::keyClicks does not take).
void Type(QWidget* widget, const QString& text) {
    // Each character goes out as a press and release pair; the key code is the upper-case code
    // point and the character itself rides in the event's text, which is what a line edit inserts.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

// In the worked example the widths add up to 384. The bases 50+100+0 leave 234, shared by parts
// 1:2:1 as 58.5, 117 and 58.5; the first two round down to 108 and 217, and the last column takes
// the remainder, 59.
TEST(FitColumnWidths, EveryVisibleColumnGetsItsBaseAndItsShare) {
    struct Case {
        const char* Name;
        int Available;
        bool Indicator;
        QList<TColumnFit> Fits;
        QList<bool> Visible;
        QList<int> Expected;
        qsizetype FitsAfter;
    };
    // The widths before the fit: a hidden column keeps its own, and with no visible column all
    // three come back unchanged.
    const QList<int> before = {5, 5, 5};
    const Case cases[] = {
        {"worked example", 400, true, {{50, 1}, {100, 2}, {0, 1}}, {true, true, true}, {108, 217, 59}, 3},
        {"no fits: equal parts", 301, false, {}, {true, true, true}, {99, 99, 100}, 3},
        {"all parts 0: the spare goes last", 400, false, {{50, 0}, {100, 0}, {0, 0}}, {true, true, true}, {50, 100, 247}, 3},
        {"hidden last column keeps its width", 400, false, {{50, 1}, {100, 1}, {0, 1}}, {true, true, false}, {174, 224, 5}, 3},
        {"no visible columns", 400, false, {}, {false, false, false}, {5, 5, 5}, 0},
        {"narrower than the bases", 100, false, {{100, 1}, {100, 1}, {0, 2}}, {true, true, true}, {75, 75, -53}, 3},
    };
    for (const Case& entry : cases) {
        // A fresh copy for each case, since the call may change the list: with no visible columns
        // it comes back empty, as FitsAfter records.
        QList<TColumnFit> fits = entry.Fits;
        EXPECT_EQ(FitColumnWidths(entry.Available, entry.Indicator, 1, fits, entry.Visible, before), entry.Expected) << entry.Name;
        EXPECT_EQ(fits.size(), entry.FitsAfter) << entry.Name;
    }
}

TEST(DBGridFit, ColumnsFillTheViewExactlyAtEverySize) {
    QStandardItemModel model(3, 4);
    TDBGridFit grid;
    grid.ColumnFits = {{70, 0}, {56, 0}, {80, 1}, {80, 2}};
    grid.setModel(&model);
    // After each resize the grid is shown and events are processed so it refits before its header
    // is read; the sections must then sum exactly to the viewport, whatever rounding the parts
    // need.
    for (const int width : {320, 457, 801}) {
        grid.resize(width, 200);
        grid.show();
        QApplication::processEvents();
        int total = 0;
        for (int i = 0; i < 4; ++i)
            total += grid.horizontalHeader()->sectionSize(i);
        EXPECT_EQ(total, grid.viewport()->width()) << width;
    }
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(0), 70); // no share: the base only, while it fits
    EXPECT_FALSE(grid.horizontalScrollBar()->isVisible());
}

// The journal's columns at the program's design size: their bases do not fit, so each keeps its base and a scroll
// bar appears, instead of columns squeezed below what they were made for.
TEST(DBGridFit, ColumnsTooWideForTheViewScrollInsteadOfShrinking) {
    // The bases sum to 696 pixels, well over the 480-pixel grid below, so no column can be given
    // its base and still fit.
    const QList<TColumnFit> journal = {{80, 0}, {66, 0}, {70, 0}, {70, 0}, {80, 1}, {80, 1}, {100, 2}, {80, 1}, {70, 0}};
    QStandardItemModel model(30, int(journal.size()));
    TDBGridFit grid;
    grid.ColumnFits = journal;
    grid.setModel(&model);
    grid.resize(480, 300); // the workspace of a 726-pixel main window beside its navigator
    grid.show();
    QApplication::processEvents();
    // Every column sits at its base width, even those with a share, because there is no spare to
    // share.
    for (int i = 0; i < journal.size(); ++i)
        EXPECT_EQ(grid.horizontalHeader()->sectionSize(i), journal[i].MinWidth) << i;
    EXPECT_TRUE(grid.horizontalScrollBar()->isVisible());
    grid.resize(900, 300); // wide enough again: filled exactly, no scroll bar
    QApplication::processEvents();
    EXPECT_FALSE(grid.horizontalScrollBar()->isVisible());
    int total = 0;
    for (int i = 0; i < journal.size(); ++i)
        total += grid.horizontalHeader()->sectionSize(i);
    EXPECT_EQ(total, grid.viewport()->width());
}

// Typing, backspace, setText and clear all switch the background between the empty and full
// colours, so the colour tracks the text however it changes.
TEST(ColoredEdit, BackgroundFollowsTheTextTypedOrSet) {
    TColoredEdit edit;
    edit.SetEmptyColor(Qt::red);
    edit.SetFullColor(Qt::white);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(Qt::red));
    QTest::keyClick(&edit, Qt::Key_A);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(Qt::white));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(Qt::red));
    edit.setText(QStringLiteral("КАМАЗ"));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(Qt::white));
    edit.clear();
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(Qt::red));
}

TEST(ColoredEdit, RefusedCharacterClasses) {
    struct Case {
        bool Digits, Dot, Letters;
        const char* Typed;
        const char* Entered;
    };
    // A typed comma enters as a dot while dots are allowed and is dropped along with them
    // otherwise; any refused class simply disappears from what was typed.
    const Case cases[] = {
        {true, true, true, "a1,5.Я", "a1.5.Я"},
        {true, false, true, "1,5.0", "150"},
        {false, true, true, "А12,Б", "А.Б"},
        {true, true, false, "Ж12,3x", "12.3"},
    };
    for (const Case& entry : cases) {
        TColoredEdit edit;
        edit.EnabledDigits = entry.Digits;
        edit.EnabledDot = entry.Dot;
        edit.EnabledLetters = entry.Letters;
        Type(&edit, QString::fromUtf8(entry.Typed));
        EXPECT_EQ(edit.text(), QString::fromUtf8(entry.Entered)) << entry.Typed;
    }
    // without letters the clipboard is refused too; backspace still works
    QApplication::clipboard()->setText(QStringLiteral("ВС77"));
    TColoredEdit edit;
    edit.EnabledLetters = false;
    QTest::keyClicks(&edit, QStringLiteral("123"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("123"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("12"));
}

TEST(CommentedEdit, TheCommentIsShownButNeverItsText) {
    QWidget window;
    auto* edit = new TCommentedEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    edit->SetComment(QStringLiteral("гос. номер"));
    window.show();
    // Focus moves to the other edit so this one is empty and unfocused, the state in which its
    // comment shows.
    other->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(edit->CommentShown());
    EXPECT_TRUE(edit->text().isEmpty());
    // The edit is rendered to an image and searched for a pixel of exactly the comment's grey,
    // proving the comment is drawn while text() stays empty.
    QImage shown(edit->size(), QImage::Format_RGB32);
    edit->render(&shown);
    bool grey = false; // the comment is drawn in grey
    for (int y = 0; y < shown.height() && !grey; ++y)
        for (int x = 0; x < shown.width() && !grey; ++x)
            grey = shown.pixelColor(x, y) == QColor(128, 128, 128);
    EXPECT_TRUE(grey);

    edit->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(edit->CommentShown());
    // Once the same words are typed they are real text, so the comment stays hidden after focus
    // leaves again.
    Type(edit, QStringLiteral("гос. номер")); // the comment's own words, typed: real text
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(edit->CommentShown());
    EXPECT_EQ(edit->text(), QStringLiteral("гос. номер"));
}

TEST(PlateBox, LayoutsOfTypedNumbers) {
    struct Case {
        const char* Typed;
        const char* Series1;
        const char* Number;
        const char* Series2;
        const char* Region;
        bool Matched, NoRegion;
    };
    // Case and spaces are ignored and Latin letters stay Latin. "А1234В" has a four-digit number,
    // no region and a padded second series; "А123ВС" matches without a region yet has NoRegion
    // false. Digits alone do not match and all go to Number.
    const Case cases[] = {
        {"а123вс77", "А", "123", "ВС", "77", true, false},
        {"A123BC777", "A", "123", "BC", "777", true, false},
        {"АВ123477", "АВ", "1234", "", "77", true, false},
        {"А1234В", "А", "1234", "В ", "", true, true},
        {"А123ВС", "А", "123", "ВС", "", true, false},
        {"а 123 вс 77", "А", "123", "ВС", "77", true, false},
        {"12345", "", "12345", "", "", false, true},
        {"", "", "", "", "", false, true},
    };
    for (const Case& entry : cases) {
        const TPlateLayout layout = ParsePlate(QString::fromUtf8(entry.Typed));
        EXPECT_EQ(layout.Series1, QString::fromUtf8(entry.Series1)) << entry.Typed;
        EXPECT_EQ(layout.Number, QString::fromUtf8(entry.Number)) << entry.Typed;
        EXPECT_EQ(layout.Series2, QString::fromUtf8(entry.Series2)) << entry.Typed;
        EXPECT_EQ(layout.Region, QString::fromUtf8(entry.Region)) << entry.Typed;
        EXPECT_EQ(layout.Matched, entry.Matched) << entry.Typed;
        EXPECT_EQ(layout.NoRegion, entry.NoRegion) << entry.Typed;
    }
}

TEST(PlateBox, PlatesDrawnToScale) {
    const auto plate = [](const char* number, int width = 260, int height = 56) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::green);
        QPainter painter(&image);
        TPlateBox::DrawPlate(painter, QString::fromUtf8(number), width, height);
        return image;
    };
    // with a region: the dividing line at 38/50 of the width and the flag's blue stripe in the region box
    const QImage regional = plate("а123вс77");
    // 260*38/50 is 197 in integer arithmetic; row 28 is the middle of the 56-pixel height.
    EXPECT_EQ(regional.pixelColor(260 * 38 / 50, 28), QColor(Qt::black));
    // 0.8*56 truncates to row 44, near the bottom of the region box.
    EXPECT_EQ(regional.pixelColor(240, int(0.8 * 56)), QColor(Qt::blue));
    // without: no line and no flag, white where they would be
    const QImage plain = plate("А1234В");
    EXPECT_EQ(plain.pixelColor(260 * 38 / 50, 4), QColor(Qt::white));
    EXPECT_NE(plain.pixelColor(240, int(0.8 * 56)), QColor(Qt::blue));
    // an empty number: a silver field
    EXPECT_EQ(plate("").pixelColor(130, 28), QColor(192, 192, 192));
    // a three-digit region at the record editor's plate size is drawn whole: its digits keep clear of the box edges
    for (const char* number : {"В456ОР 150", "А123ВС777"})
        for (const QSize size : {QSize(120, 26), QSize(156, 34)}) { // the record editor's and the vehicle editor's
            // Both sizes give a pen of 1 (120/100 and 156/100 are 1), and the split falls at 91
            // and 118.
            const int w = size.width(), h = size.height(), pen = std::max(1, w / 100);
            const QImage image = plate(number, w, h);
            const int split = w * 38 / 50;
            int left = w, right = 0;
            // The scan covers the region box inside its border and its upper 55%, above the flag.
            // Pixels with lightness under 100 are taken as digit ink, and the leftmost and
            // rightmost must stay 2 pixels clear of the edges.
            for (int x = split + pen; x < w - pen; ++x)
                for (int y = 2; y < int(0.55 * h); ++y)
                    if (image.pixelColor(x, y).lightness() < 100) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            EXPECT_GE(left, split + pen + 2) << number << " " << w;
            EXPECT_LE(right, w - pen - 2) << number << " " << w;
        }
    // the smallest plates still draw: pen and gap at their minimum of 1
    const QImage tiny = plate("а123вс77", 50, 12);
    EXPECT_EQ(tiny.pixelColor(0, 0), QColor(Qt::white));
}
