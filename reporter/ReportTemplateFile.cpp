/*
 * Reads and writes report templates as XML. Reader walks the document with one QXmlStreamReader,
 * descending report, then variables and pages, then objects and bands, then lines through
 * NextChild, and every failed check throws through Fail with the reader's current line, so nothing
 * is returned until the whole file has passed. The writing side (WriteObject, Mm, Escape) emits
 * what the reader takes back, leaving out attributes whose value equals the reader's fallback.
 * Save writes, reads the bytes back and compares with the template before replacing the file, so
 * both sides must keep the same attribute names, defaults and bounds.
 */
#include "ReportTemplate.h"

#include "Exception.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

namespace {

using ReportTemplateFile::kMaxCoordinate;
using ReportTemplateFile::kMaxFontSize;
using ReportTemplateFile::kMaxFrameWidth;
using ReportTemplateFile::kMaxPaper;
using ReportTemplateFile::kMinPaper;
using ReportTemplateFile::RoundToHundredth;

// Pairs an attribute word with an enum value cast to int; the tables below serve both reading
// (Choice) and writing (NameOf), so a word changed here changes both.
struct NamedValue {
    const char* Name;
    int Value;
};
constexpr NamedValue kKinds[] = {{"memo", int(TObjectKind::Memo)},
                                 {"picture", int(TObjectKind::Picture)},
                                 {"line", int(TObjectKind::Line)},
                                 {"shape", int(TObjectKind::Shape)},
                                 {"checkbox", int(TObjectKind::CheckBox)}};
constexpr NamedValue kShapes[] = {{"rectangle", int(TShapeKind::Rectangle)},
                                  {"roundrect", int(TShapeKind::RoundRectangle)},
                                  {"ellipse", int(TShapeKind::Ellipse)}};
constexpr NamedValue kAligns[] = {{"left", int(THorizontalAlign::Left)},
                                  {"center", int(THorizontalAlign::Center)},
                                  {"right", int(THorizontalAlign::Right)}};
constexpr NamedValue kVAligns[] = {{"top", int(TVerticalAlign::Top)},
                                   {"center", int(TVerticalAlign::Center)},
                                   {"bottom", int(TVerticalAlign::Bottom)}};

// Qt's messages of a malformed file in the words of this program; an unknown one is kept, marked as the parser's.
QString RussianXmlError(const QString& english) {
    static const std::pair<const char*, const char*> kKnown[] = {
        {"Start tag expected.", "ожидался открывающий тег"},
        {"Opening and ending tag mismatch.", "открывающий и закрывающий теги не совпадают"},
        {"Invalid XML character.", "недопустимый символ"},
        {"Invalid XML name.", "недопустимое имя элемента или атрибута"},
        {"Unexpected character.", "неожиданный символ"},
        {"Expected character data.", "ожидался текст"},
        {"Premature end of document.", "файл обрывается"},
        {"Attribute redefined.", "атрибут указан дважды"},
        {"Extra content at end of document.", "лишнее содержимое после конца документа"},
        {"Invalid entity value.", "недопустимое значение сущности"},
        {"Entity '", "неизвестная сущность"},
        {"Unexpected '", "неожиданный символ"},
        {"Expected '", "нарушена разметка XML"},
        {"Invalid attribute value.", "недопустимое значение атрибута"},
        {"Encountered incorrectly encoded content.", "неверная кодировка текста"},
        {"Sequence ']]>' not allowed in content.", "последовательность «]]>» недопустима в тексте"},
        {"Unsupported XML version.", "неподдерживаемая версия XML"},
        {"The standalone pseudo attribute must appear after the encoding.", "неверное объявление XML"},
        {"XML declaration not at start of document.", "объявление XML не в начале файла"},
        {"Invalid document.", "недопустимый документ"},
        {"Reference to undeclared entity", "ссылка на необъявленную сущность"},
    };
    // Matching is by prefix, so messages that carry a name or character after the fixed part (the
    // entries ending in an apostrophe) still match; the first matching entry in table order wins.
    for (const auto& [prefix, russian] : kKnown)
        if (english.startsWith(QLatin1String(prefix)))
            return QString::fromUtf8(russian);
    return QStringLiteral("нарушена разметка XML (%1)").arg(english);
}

// Used only for writing; a value absent from the table gives the table's first word, which the
// reader turns back into that entry's value.
template <size_t N> QString NameOf(const NamedValue (&table)[N], int value) {
    for (const NamedValue& entry : table)
        if (entry.Value == value)
            return QString::fromLatin1(entry.Name);
    return QString::fromLatin1(table[0].Name);
}

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : Xml(bytes) {}

    // Expects one root <report> with a version from 1 up to kVersion, then pages and variable
    // lists in any order; a later <variables> replaces an earlier one. A Reader's stream is
    // consumed by this call.
    TReportTemplate Report() {
        // Empty input ends with Qt's premature-end error, which is reported as an empty file; any
        // other parse error is reported as such.
        if (!NextElement())
            Fail(Xml.hasError() && Xml.error() != QXmlStreamReader::PrematureEndOfDocumentError
                     ? XmlError()
                     : QStringLiteral("файл пуст или не содержит элементов"));
        if (Xml.name() != u"report")
            Fail(QStringLiteral("ожидался элемент <report>, найден <%1>").arg(Xml.name()));
        bool ok = false;
        // toInt fails on the empty text of a missing attribute, so a missing and a non-numeric
        // version give the same message.
        const int version = Attr(u"version").toInt(&ok);
        if (!ok || version < 1)
            Fail(QStringLiteral("не указана версия шаблона"));
        if (version > ReportTemplateFile::kVersion)
            Fail(QStringLiteral("шаблон версии %1 создан более новой программой; эта читает версии до %2")
                     .arg(version)
                     .arg(ReportTemplateFile::kVersion));
        TReportTemplate report;
        while (NextChild()) {
            if (Xml.name() == u"page")
                report.Pages.append(Page());
            else if (Xml.name() == u"variables")
                report.Variables = Variables();
            else
                Fail(QStringLiteral("неизвестный элемент <%1>").arg(Xml.name()));
        }
        if (Xml.hasError())
            Fail(XmlError());
        // anything after the root element other than comments is damage too
        while (!Xml.atEnd()) {
            Xml.readNext();
            if (Xml.isStartElement())
                Fail(QStringLiteral("после </report> есть ещё элементы"));
        }
        if (Xml.hasError())
            Fail(XmlError());
        // A well-formed file without any <page> is still refused.
        if (report.Pages.isEmpty())
            Fail(QStringLiteral("в шаблоне нет ни одной страницы"));
        return report;
    }

private:
    QXmlStreamReader Xml;

    // Declared noreturn so that value-returning helpers may end with a call to it; the line
    // reported is the reader's position when the fault is found.
    [[noreturn]] void Fail(const QString& what) {
        throw Exception(QStringLiteral("Шаблон повреждён (строка %1): %2").arg(Xml.lineNumber()).arg(what).toStdString());
    }
    QString XmlError() const {
        return Xml.error() == QXmlStreamReader::PrematureEndOfDocumentError ? QStringLiteral("файл обрывается")
                                                                            : RussianXmlError(Xml.errorString());
    }
    // A line written escaped: a doubled backslash stands for one, a backslash with u and four hex digits for that
    // character.
    QString Unescape(const QString& text) {
        QString plain;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != u'\\') {
                plain += text[i];
            } else if (i + 1 < text.size() && text[i + 1] == u'\\') {
                plain += u'\\';
                ++i;
            } else {
                bool ok = false;
                const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
                if (i + 5 >= text.size() || text[i + 1] != u'u' || !ok)
                    Fail(QStringLiteral("неверная escape-последовательность в строке «%1»").arg(text.left(80)));
                plain += QChar(code);
                i += 5;
            }
        }
        return plain;
    }

    // The next start element at any depth (used for the root only).
    bool NextElement() {
        while (!Xml.atEnd()) {
            Xml.readNext();
            if (Xml.isStartElement())
                return true;
        }
        return false;
    }
    // The next child element of the current one; false at its end. Text between elements is ignored.
    bool NextChild() {
        // readNextStartElement stops at the end tag of the current element, so each loop over
        // NextChild consumes exactly the children of the element it started on; errors are raised
        // here so callers only see false at the end.
        const bool found = Xml.readNextStartElement();
        if (!found && Xml.hasError())
            Fail(XmlError());
        return found;
    }

    // A missing attribute gives an empty string, which is why Has is checked wherever absence must
    // differ from an empty value.
    QString Attr(QStringView name) const { return Xml.attributes().value(name.toString()).toString(); }
    bool Has(QStringView name) const { return Xml.attributes().hasAttribute(name.toString()); }

    // A present value that is not a finite number inside low…high is refused, not clamped. The
    // final clamp matters only when rounding to 0.01 carries a value past a bound that is not
    // itself a multiple of 0.01.
    double Number(QStringView name, double fallback, double low, double high) {
        if (!Has(name))
            return fallback;
        bool ok = false;
        const double value = Attr(name).toDouble(&ok);
        if (!ok || !std::isfinite(value) || value < low || value > high)
            Fail(QStringLiteral("значение %1=\"%2\" вне допустимых пределов (%3…%4)")
                     .arg(name)
                     .arg(Attr(name))
                     .arg(low)
                     .arg(high));
        return std::clamp(RoundToHundredth(value), low, high);
    }
    // Only true, false, 1 and 0 are accepted; any other text, an empty one included, is refused.
    bool Flag(QStringView name, bool fallback) {
        if (!Has(name))
            return fallback;
        const QString text = Attr(name);
        if (text == u"true" || text == u"1")
            return true;
        if (text == u"false" || text == u"0")
            return false;
        Fail(QStringLiteral("значение %1=\"%2\" не является да/нет").arg(name).arg(text));
    }
    // The word none gives an invalid colour; any other text goes to QColor::fromString, so the
    // names and hex forms it accepts are taken.
    QColor Colour(QStringView name, const QColor& fallback) {
        if (!Has(name))
            return fallback;
        const QString text = Attr(name);
        if (text == u"none")
            return QColor();
        const QColor colour = QColor::fromString(text);
        if (!colour.isValid())
            Fail(QStringLiteral("цвет %1=\"%2\" не распознан").arg(name).arg(text));
        return colour;
    }
    // The fallback applies only to a missing attribute; a present word not in the table is
    // refused, with what naming the kind of value in the message.
    template <size_t N> int Choice(QStringView name, const NamedValue (&table)[N], int fallback, const char* what) {
        if (!Has(name))
            return fallback;
        const QString text = Attr(name);
        for (const NamedValue& entry : table)
            if (text == QLatin1String(entry.Name))
                return entry.Value;
        Fail(QStringLiteral("неизвестный %1 \"%2\"").arg(QString::fromUtf8(what)).arg(text));
    }

    // Paper width and height are read first because the margin and band bounds derive from them:
    // with the default 210 × 297 mm a margin may be at most 105 mm left or right and 148.5 mm top
    // or bottom.
    TReportPage Page() {
        TReportPage page;
        page.Paper.setWidth(Number(u"width", page.Paper.width(), kMinPaper, kMaxPaper));
        page.Paper.setHeight(Number(u"height", page.Paper.height(), kMinPaper, kMaxPaper));
        page.Landscape = Flag(u"landscape", false);
        page.MarginLeft = Number(u"left", page.MarginLeft, 0, page.Paper.width() / 2);
        page.MarginTop = Number(u"top", page.MarginTop, 0, page.Paper.height() / 2);
        page.MarginRight = Number(u"right", page.MarginRight, 0, page.Paper.width() / 2);
        page.MarginBottom = Number(u"bottom", page.MarginBottom, 0, page.Paper.height() / 2);
        while (NextChild()) {
            if (Xml.name() == u"object") {
                page.Objects.append(Object());
            } else if (Xml.name() == u"band") {
                // A page holds a single band, so a second <band> is refused rather than merged.
                if (page.HasBand)
                    Fail(QStringLiteral("на странице больше одной полосы данных"));
                page.HasBand = true;
                // Band attributes are read while the band element is still current, before its
                // children; top may be 0 up to the paper height, height 1 mm up to it.
                page.Band.Top = Number(u"top", 0, 0, page.Paper.height());
                page.Band.Height = Number(u"height", 10, 1, page.Paper.height());
                while (NextChild()) {
                    if (Xml.name() != u"object")
                        Fail(QStringLiteral("в полосе данных неизвестный элемент <%1>").arg(Xml.name()));
                    page.Band.Objects.append(Object());
                }
            } else {
                Fail(QStringLiteral("на странице неизвестный элемент <%1>").arg(Xml.name()));
            }
        }
        return page;
    }

    TReportObject Object() {
        TReportObject object;
        // The kind is mandatory because later bounds depend on it; Choice's fallback of 0 is
        // therefore never used here.
        if (!Has(u"kind"))
            Fail(QStringLiteral("у объекта не указан вид"));
        object.Kind = TObjectKind(Choice(u"kind", kKinds, 0, "вид объекта"));
        object.Name = Attr(u"name");
        // Only lines may have negative width or height, since a line runs from one corner to the
        // opposite and the signs give its direction; other kinds start at zero size.
        object.Rect = QRectF(Number(u"x", 0, -kMaxCoordinate, kMaxCoordinate), Number(u"y", 0, -kMaxCoordinate, kMaxCoordinate),
                             Number(u"width", 0, object.Kind == TObjectKind::Line ? -kMaxCoordinate : 0, kMaxCoordinate),
                             Number(u"height", 0, object.Kind == TObjectKind::Line ? -kMaxCoordinate : 0, kMaxCoordinate));
        object.Visible = Flag(u"visible", true);
        object.Fill = Colour(u"fill", QColor());
        object.Color = Colour(u"color", object.Color);
        // Each letter turns on one side; repeats change nothing, an empty or missing attribute
        // leaves no side, and any other letter is refused.
        const QString frame = Attr(u"frame");
        for (const QChar side : frame) {
            switch (side.unicode()) {
            case 'l': object.Frame.Left = true; break;
            case 't': object.Frame.Top = true; break;
            case 'r': object.Frame.Right = true; break;
            case 'b': object.Frame.Bottom = true; break;
            default: Fail(QStringLiteral("стороны рамки \"%1\": допустимы буквы l, t, r, b").arg(frame));
            }
        }
        object.FrameWidth = Number(u"frame-width", object.FrameWidth, 0, kMaxFrameWidth);
        if (Has(u"font"))
            object.Font.Family = Attr(u"font");
        object.Font.Size = Number(u"font-size", object.Font.Size, 1, kMaxFontSize);
        object.Font.Bold = Flag(u"bold", false);
        object.Font.Italic = Flag(u"italic", false);
        object.Font.Underline = Flag(u"underline", false);
        object.Align = THorizontalAlign(Choice(u"align", kAligns, 0, "способ выравнивания"));
        object.VAlign = TVerticalAlign(Choice(u"valign", kVAligns, 0, "способ выравнивания"));
        object.WordWrap = Flag(u"wrap", true);
        object.Shape = TShapeKind(Choice(u"shape", kShapes, 0, "вид фигуры"));
        object.KeepAspect = Flag(u"keep-aspect", true);
        object.Shrink = Flag(u"shrink", false);
        object.Stretch = Flag(u"stretch", false);
        while (NextChild()) {
            if (Xml.name() != u"line")
                Fail(QStringLiteral("в объекте неизвестный элемент <%1>").arg(Xml.name()));
            // The escaped flag is read before readElementText, which moves to the end tag, where
            // the start tag's attributes are no longer available.
            const bool escaped = Flag(u"escaped", false);
            // A child element inside <line> makes readElementText fail, which the error check next
            // reports.
            const QString text = Xml.readElementText();
            if (Xml.hasError())
                Fail(XmlError());
            object.Memo.append(escaped ? Unescape(text) : text);
        }
        return object;
    }

    QList<TTemplateVariable> Variables() {
        QList<TTemplateVariable> variables;
        while (NextChild()) {
            TTemplateVariable variable;
            // <heading> and <variable> carry the same name and value attributes; anything nested
            // inside them is skipped.
            if (Xml.name() == u"heading")
                variable.Heading = true;
            else if (Xml.name() != u"variable")
                Fail(QStringLiteral("в списке переменных неизвестный элемент <%1>").arg(Xml.name()));
            variable.Name = Attr(u"name");
            variable.Value = Attr(u"value");
            variables.append(variable);
            Xml.skipCurrentElement();
        }
        return variables;
    }
};

// Lengths as short text at 0.01 mm: 12.5 becomes 12.50 and then 12.5, and 10 becomes 10. The zero
// check comes first because a tiny negative value rounds to −0, which fixed formatting prints with
// a minus.
QString Mm(double value) {
    const double rounded = RoundToHundredth(value);
    if (rounded == 0)
        return QStringLiteral("0"); // never "-0"
    QString text = QString::number(rounded, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// A colour as the reader takes it back: "#rrggbb", with its transparency "#aarrggbb".
QString ColourText(const QColor& colour) { return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb); }

// Characters XML 1.0 cannot carry (control characters, a carriage return that a reader turns into a line feed,
// unpaired surrogates, U+FFFE and U+FFFF) make a line be written escaped.
bool NeedsEscape(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if ((c < 0x20 && c != u'\t') || c == 0xFFFE || c == 0xFFFF)
            return true;
        // A high surrogate passes only with a low surrogate right after it, which the loop then
        // steps over; a low surrogate met on its own is unpaired.
        if (QChar::isHighSurrogate(c) && (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()))
            return true;
        if (QChar::isHighSurrogate(c))
            ++i; // a pair: fine
        else if (QChar::isLowSurrogate(c))
            return true;
    }
    return false;
}

QString Escape(const QString& text) {
    QString escaped;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (c == u'\\') {
            escaped += QStringLiteral("\\\\");
        } else if (pair) {
            escaped += text[i];
            escaped += text[++i];
        } else if ((c < 0x20 && c != u'\t') || c == 0xFFFE || c == 0xFFFF || QChar::isSurrogate(c)) {
            escaped += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        } else {
            escaped += text[i];
        }
    }
    return escaped;
}

// defaults is a default-built object, so each comparison below is with the fallback the reader
// uses when an attribute is absent; kind and the four coordinates are always written.
void WriteObject(QXmlStreamWriter& xml, const TReportObject& object) {
    const TReportObject defaults;
    xml.writeStartElement(QStringLiteral("object"));
    xml.writeAttribute(QStringLiteral("kind"), NameOf(kKinds, int(object.Kind)));
    if (!object.Name.isEmpty())
        xml.writeAttribute(QStringLiteral("name"), object.Name);
    xml.writeAttribute(QStringLiteral("x"), Mm(object.Rect.x()));
    xml.writeAttribute(QStringLiteral("y"), Mm(object.Rect.y()));
    xml.writeAttribute(QStringLiteral("width"), Mm(object.Rect.width()));
    xml.writeAttribute(QStringLiteral("height"), Mm(object.Rect.height()));
    if (!object.Visible)
        xml.writeAttribute(QStringLiteral("visible"), QStringLiteral("false"));
    if (object.Fill.isValid())
        xml.writeAttribute(QStringLiteral("fill"), ColourText(object.Fill));
    // An invalid text colour is written as none, because leaving it out would read back as black.
    if (object.Color != defaults.Color)
        xml.writeAttribute(QStringLiteral("color"), object.Color.isValid() ? ColourText(object.Color) : QStringLiteral("none"));
    QString sides;
    if (object.Frame.Left) sides += QLatin1Char('l');
    if (object.Frame.Top) sides += QLatin1Char('t');
    if (object.Frame.Right) sides += QLatin1Char('r');
    if (object.Frame.Bottom) sides += QLatin1Char('b');
    if (!sides.isEmpty())
        xml.writeAttribute(QStringLiteral("frame"), sides);
    if (object.FrameWidth != defaults.FrameWidth)
        xml.writeAttribute(QStringLiteral("frame-width"), Mm(object.FrameWidth));
    // whatever the reader takes from an object of any kind is written, so that a template reads back as it was
    const bool text = object.Kind == TObjectKind::Memo || object.Kind == TObjectKind::CheckBox;
    if (text || object.Font.Family != defaults.Font.Family)
        xml.writeAttribute(QStringLiteral("font"), object.Font.Family);
    if (text || object.Font.Size != defaults.Font.Size)
        xml.writeAttribute(QStringLiteral("font-size"), Mm(object.Font.Size));
    if (object.Font.Bold) xml.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
    if (object.Font.Italic) xml.writeAttribute(QStringLiteral("italic"), QStringLiteral("true"));
    if (object.Font.Underline) xml.writeAttribute(QStringLiteral("underline"), QStringLiteral("true"));
    if (object.Align != defaults.Align) xml.writeAttribute(QStringLiteral("align"), NameOf(kAligns, int(object.Align)));
    if (object.VAlign != defaults.VAlign) xml.writeAttribute(QStringLiteral("valign"), NameOf(kVAligns, int(object.VAlign)));
    if (!object.WordWrap) xml.writeAttribute(QStringLiteral("wrap"), QStringLiteral("false"));
    if (object.Kind == TObjectKind::Shape || object.Shape != defaults.Shape)
        xml.writeAttribute(QStringLiteral("shape"), NameOf(kShapes, int(object.Shape)));
    if (!object.KeepAspect)
        xml.writeAttribute(QStringLiteral("keep-aspect"), QStringLiteral("false"));
    if (object.Shrink)
        xml.writeAttribute(QStringLiteral("shrink"), QStringLiteral("true"));
    if (object.Stretch)
        xml.writeAttribute(QStringLiteral("stretch"), QStringLiteral("true"));
    for (const QString& line : object.Memo) {
        xml.writeStartElement(QStringLiteral("line"));
        // A backslash alone does not make a line escaped: only escaped lines have their
        // backslashes doubled, and lines without the flag are read back literally.
        if (NeedsEscape(line)) {
            xml.writeAttribute(QStringLiteral("escaped"), QStringLiteral("true"));
            xml.writeCharacters(Escape(line));
        } else {
            xml.writeCharacters(line);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace

// The non-const overload calls the const one on the same object and removes const from its result,
// so both search alike.
TReportObject* TReportTemplate::FindObject(const QString& name) {
    return const_cast<TReportObject*>(std::as_const(*this).FindObject(name));
}

// Only the first page's own objects are searched, not its band; with duplicate names the first
// wins, and an empty name matches the first unnamed object.
const TReportObject* TReportTemplate::FindObject(const QString& name) const {
    if (Pages.isEmpty())
        return nullptr;
    for (const TReportObject& object : Pages.first().Objects)
        if (object.Name == name)
            return &object;
    return nullptr;
}

namespace ReportTemplateFile {

TReportTemplate Read(const QByteArray& bytes) { return Reader(bytes).Report(); }

// Existence is checked apart from opening so that a missing file gets its own message; errors from
// Read get the path put in front.
TReportTemplate Load(const QString& path) {
    QFile file(path);
    if (!file.exists())
        throw Exception(QStringLiteral("Файл шаблона не найден: %1").arg(path).toStdString());
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось прочитать файл шаблона %1: %2").arg(path, file.errorString()).toStdString());
    try {
        return Read(file.readAll());
    } catch (const Exception& error) {
        throw Exception(path.toStdString() + ": " + error.what());
    }
}

// Variables are written before pages, though the reader takes either order, and an empty list
// writes no <variables> element. The indentation that auto-formatting adds lies between elements,
// where NextChild ignores text.
QByteArray Write(const TReportTemplate& report) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("report"));
    xml.writeAttribute(QStringLiteral("version"), QString::number(kVersion));
    if (!report.Variables.isEmpty()) {
        xml.writeStartElement(QStringLiteral("variables"));
        for (const TTemplateVariable& variable : report.Variables) {
            xml.writeStartElement(variable.Heading ? QStringLiteral("heading") : QStringLiteral("variable"));
            xml.writeAttribute(QStringLiteral("name"), variable.Name);
            if (!variable.Value.isEmpty())
                xml.writeAttribute(QStringLiteral("value"), variable.Value);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    for (const TReportPage& page : report.Pages) {
        xml.writeStartElement(QStringLiteral("page"));
        xml.writeAttribute(QStringLiteral("width"), Mm(page.Paper.width()));
        xml.writeAttribute(QStringLiteral("height"), Mm(page.Paper.height()));
        if (page.Landscape)
            xml.writeAttribute(QStringLiteral("landscape"), QStringLiteral("true"));
        xml.writeAttribute(QStringLiteral("left"), Mm(page.MarginLeft));
        xml.writeAttribute(QStringLiteral("top"), Mm(page.MarginTop));
        xml.writeAttribute(QStringLiteral("right"), Mm(page.MarginRight));
        xml.writeAttribute(QStringLiteral("bottom"), Mm(page.MarginBottom));
        for (const TReportObject& object : page.Objects)
            WriteObject(xml, object);
        if (page.HasBand) {
            xml.writeStartElement(QStringLiteral("band"));
            xml.writeAttribute(QStringLiteral("top"), Mm(page.Band.Top));
            xml.writeAttribute(QStringLiteral("height"), Mm(page.Band.Height));
            for (const TReportObject& object : page.Band.Objects)
                WriteObject(xml, object);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

void Save(const TReportTemplate& report, const QString& path) {
    const QByteArray bytes = Write(report);
    // what is written must open again as it is: a template the designer cannot open again is never saved
    QString fault;
    try {
        // Equality covers every field, so a value the file cannot carry is caught: an x of 1.234
        // mm is written as 1.23, reads back as 1.23 and differs, and a frame width of 60 mm is
        // refused by the reader's bound of 50. A reading error becomes the fault text instead of
        // propagating.
        if (!(Read(bytes) == report))
            fault = QStringLiteral("записанный шаблон читается не так, как задан (значение вне допустимых пределов?)");
    } catch (const Exception& error) {
        fault = QString::fromUtf8(error.what());
    }
    if (!fault.isEmpty())
        throw Exception(QStringLiteral("Шаблон %1 не сохранён, прежний файл оставлен: %2").arg(path, fault).toStdString());
    // Opening, writing and committing each raise the same error with the file's error text when
    // they fail.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit())
        throw Exception(QStringLiteral("Не удалось сохранить шаблон %1: %2").arg(path, file.errorString()).toStdString());
}

// std::round rounds halves away from zero; 3.14159 gives 314.159, then 314, then 3.14.
double RoundToHundredth(double value) { return std::round(value * 100) / 100; }

} // namespace ReportTemplateFile
