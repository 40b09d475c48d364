#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// A report template: pages of objects placed in millimetres from the paper's top left corner, with an optional data
// band whose objects repeat once per record, and the template's own list of variables.

enum class TObjectKind { Memo, Picture, Line, Shape, CheckBox };
enum class TShapeKind { Rectangle, RoundRectangle, Ellipse };
enum class THorizontalAlign { Left, Center, Right };
enum class TVerticalAlign { Top, Center, Bottom };

// Which sides of an object's rectangle carry a frame line.
struct TFrameSides {
    bool Left = false;
    bool Top = false;
    bool Right = false;
    bool Bottom = false;
    bool Any() const { return Left || Top || Right || Bottom; }
    bool operator==(const TFrameSides&) const = default;
};

struct TReportFont {
    QString Family = QStringLiteral("Liberation Sans");
    double Size = 10; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool operator==(const TReportFont&) const = default;
};

struct TReportObject {
    QString Name;
    TObjectKind Kind = TObjectKind::Memo;
    QRectF Rect; // millimetres; a line runs from the top left to the bottom right corner
    bool Visible = true;
    QColor Fill;  // invalid: transparent
    QColor Color = Qt::black; // text, line and frame colour
    TFrameSides Frame;
    double FrameWidth = 0.2; // millimetres; also the width of lines and shape outlines
    TReportFont Font;
    THorizontalAlign Align = THorizontalAlign::Left;
    TVerticalAlign VAlign = TVerticalAlign::Top;
    bool WordWrap = true;
    TShapeKind Shape = TShapeKind::Rectangle;
    bool KeepAspect = true; // pictures keep their proportions inside the rectangle
    bool Shrink = false;  // memo: the font shrinks as far as the text needs to fit into the box, whole
    bool Stretch = false; // memo in a band: the band's row grows to the height its wrapped text needs
    // Memo: text lines with [expressions]. Picture: the first line names the picture ("file://path" or a text the
    // caller understands). Check box: the first line is an expression; the box is ticked when it is true.
    QStringList Memo;
    bool operator==(const TReportObject&) const = default;
};

// A strip of the page repeated once per record of the caller's record set, one below the other.
struct TReportBand {
    double Top = 0;    // millimetres from the paper's top
    double Height = 0; // millimetres
    QList<TReportObject> Objects; // positions inside the band, relative to its top
    bool operator==(const TReportBand&) const = default;
};

struct TReportPage {
    QSizeF Paper{210, 297}; // millimetres, as the page stands (landscape pages are wider than high)
    bool Landscape = false;
    double MarginLeft = 10, MarginTop = 10, MarginRight = 10, MarginBottom = 10;
    QList<TReportObject> Objects; // drawn on every sheet this page gives
    bool HasBand = false;
    TReportBand Band;
    bool operator==(const TReportPage&) const = default;
};

// One entry of the template's variable list: a heading, or a variable with an optional value expression (empty:
// the value comes from the caller).
struct TTemplateVariable {
    QString Name;
    QString Value;
    bool Heading = false;
    bool operator==(const TTemplateVariable&) const = default;
};

struct TReportTemplate {
    QList<TReportPage> Pages;
    QList<TTemplateVariable> Variables;

    // The first object of that name on the first page, or null.
    TReportObject* FindObject(const QString& name);
    const TReportObject* FindObject(const QString& name) const;
    bool operator==(const TReportTemplate&) const = default;
};

// The template file: XML of our own, <report version="N">. Reading raises Exception with a Russian message that
// names the line of the file; nothing of a damaged file is half-taken.
namespace ReportTemplateFile {
inline constexpr int kVersion = 1; // written into every file; files of a higher version are refused
// What a file may hold, in millimetres (font sizes in points): bounds that keep a damaged file from asking for absurd
// drawings, and that the designer holds its values to, so that it never saves what cannot be opened again.
inline constexpr double kMinPaper = 10, kMaxPaper = 2000;
inline constexpr double kMaxCoordinate = 10000;
inline constexpr double kMaxFontSize = 500;
inline constexpr double kMaxFrameWidth = 50;
// Lengths are kept to 0.01 mm: what is read is rounded so, and written so.
double RoundToHundredth(double value);
TReportTemplate Read(const QByteArray& bytes);
TReportTemplate Load(const QString& path);
QByteArray Write(const TReportTemplate& report);
// Writes to a temporary file beside path and renames it over path, so a failed save leaves the old file. What is
// written is read back and compared first: a template that would not open again as it is raises Exception with the
// reason, and the old file stays.
void Save(const TReportTemplate& report, const QString& path);
} // namespace ReportTemplateFile
