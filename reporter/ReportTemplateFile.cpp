#include "ReportTemplate.h"

#include "Exception.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace {

// Bounds that keep a damaged file from asking for absurd drawings: paper up to 2 m, objects within 10 m of it.
constexpr double kMinPaper = 10, kMaxPaper = 2000;
constexpr double kMaxCoordinate = 10000;
constexpr double kMaxFontSize = 500;
constexpr double kMaxFrameWidth = 50;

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

template <size_t N> QString NameOf(const NamedValue (&table)[N], int value) {
    for (const NamedValue& entry : table)
        if (entry.Value == value)
            return QString::fromLatin1(entry.Name);
    return QString::fromLatin1(table[0].Name);
}

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : Xml(bytes) {}

    TReportTemplate Report() {
        if (!NextElement())
            Fail(Xml.hasError() && Xml.error() != QXmlStreamReader::PrematureEndOfDocumentError
                     ? XmlError()
                     : QStringLiteral("файл пуст или не содержит элементов"));
        if (Xml.name() != u"report")
            Fail(QStringLiteral("ожидался элемент <report>, найден <%1>").arg(Xml.name()));
        bool ok = false;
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
        if (report.Pages.isEmpty())
            Fail(QStringLiteral("в шаблоне нет ни одной страницы"));
        return report;
    }

private:
    QXmlStreamReader Xml;

    [[noreturn]] void Fail(const QString& what) {
        throw Exception(QStringLiteral("Шаблон повреждён (строка %1): %2").arg(Xml.lineNumber()).arg(what).toStdString());
    }
    QString XmlError() const {
        return Xml.error() == QXmlStreamReader::PrematureEndOfDocumentError ? QStringLiteral("файл обрывается")
                                                                            : Xml.errorString();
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
        const bool found = Xml.readNextStartElement();
        if (!found && Xml.hasError())
            Fail(XmlError());
        return found;
    }

    QString Attr(QStringView name) const { return Xml.attributes().value(name.toString()).toString(); }
    bool Has(QStringView name) const { return Xml.attributes().hasAttribute(name.toString()); }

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
        return value;
    }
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
    template <size_t N> int Choice(QStringView name, const NamedValue (&table)[N], int fallback, const char* what) {
        if (!Has(name))
            return fallback;
        const QString text = Attr(name);
        for (const NamedValue& entry : table)
            if (text == QLatin1String(entry.Name))
                return entry.Value;
        Fail(QStringLiteral("неизвестный %1 \"%2\"").arg(QString::fromUtf8(what)).arg(text));
    }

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
                if (page.HasBand)
                    Fail(QStringLiteral("на странице больше одной полосы данных"));
                page.HasBand = true;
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
        if (!Has(u"kind"))
            Fail(QStringLiteral("у объекта не указан вид"));
        object.Kind = TObjectKind(Choice(u"kind", kKinds, 0, "вид объекта"));
        object.Name = Attr(u"name");
        object.Rect = QRectF(Number(u"x", 0, -kMaxCoordinate, kMaxCoordinate), Number(u"y", 0, -kMaxCoordinate, kMaxCoordinate),
                             Number(u"width", 0, object.Kind == TObjectKind::Line ? -kMaxCoordinate : 0, kMaxCoordinate),
                             Number(u"height", 0, object.Kind == TObjectKind::Line ? -kMaxCoordinate : 0, kMaxCoordinate));
        object.Visible = Flag(u"visible", true);
        object.Fill = Colour(u"fill", QColor());
        object.Color = Colour(u"color", object.Color);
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
        while (NextChild()) {
            if (Xml.name() != u"line")
                Fail(QStringLiteral("в объекте неизвестный элемент <%1>").arg(Xml.name()));
            object.Memo.append(Xml.readElementText());
            if (Xml.hasError())
                Fail(XmlError());
        }
        return object;
    }

    QList<TTemplateVariable> Variables() {
        QList<TTemplateVariable> variables;
        while (NextChild()) {
            TTemplateVariable variable;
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

QString Mm(double value) { return QString::number(value, 'g', 10); }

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
        xml.writeAttribute(QStringLiteral("fill"), object.Fill.name(QColor::HexRgb));
    if (object.Color != defaults.Color)
        xml.writeAttribute(QStringLiteral("color"), object.Color.isValid() ? object.Color.name(QColor::HexRgb) : QStringLiteral("none"));
    QString sides;
    if (object.Frame.Left) sides += QLatin1Char('l');
    if (object.Frame.Top) sides += QLatin1Char('t');
    if (object.Frame.Right) sides += QLatin1Char('r');
    if (object.Frame.Bottom) sides += QLatin1Char('b');
    if (!sides.isEmpty())
        xml.writeAttribute(QStringLiteral("frame"), sides);
    if (object.FrameWidth != defaults.FrameWidth)
        xml.writeAttribute(QStringLiteral("frame-width"), Mm(object.FrameWidth));
    if (object.Kind == TObjectKind::Memo || object.Kind == TObjectKind::CheckBox) {
        xml.writeAttribute(QStringLiteral("font"), object.Font.Family);
        xml.writeAttribute(QStringLiteral("font-size"), Mm(object.Font.Size));
        if (object.Font.Bold) xml.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
        if (object.Font.Italic) xml.writeAttribute(QStringLiteral("italic"), QStringLiteral("true"));
        if (object.Font.Underline) xml.writeAttribute(QStringLiteral("underline"), QStringLiteral("true"));
        if (object.Align != defaults.Align) xml.writeAttribute(QStringLiteral("align"), NameOf(kAligns, int(object.Align)));
        if (object.VAlign != defaults.VAlign) xml.writeAttribute(QStringLiteral("valign"), NameOf(kVAligns, int(object.VAlign)));
        if (!object.WordWrap) xml.writeAttribute(QStringLiteral("wrap"), QStringLiteral("false"));
    }
    if (object.Kind == TObjectKind::Shape)
        xml.writeAttribute(QStringLiteral("shape"), NameOf(kShapes, int(object.Shape)));
    if (object.Kind == TObjectKind::Picture && !object.KeepAspect)
        xml.writeAttribute(QStringLiteral("keep-aspect"), QStringLiteral("false"));
    for (const QString& line : object.Memo)
        xml.writeTextElement(QStringLiteral("line"), line);
    xml.writeEndElement();
}

} // namespace

TReportObject* TReportTemplate::FindObject(const QString& name) {
    return const_cast<TReportObject*>(std::as_const(*this).FindObject(name));
}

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Write(report)) < 0 || !file.commit())
        throw Exception(QStringLiteral("Не удалось сохранить шаблон %1: %2").arg(path, file.errorString()).toStdString());
}

} // namespace ReportTemplateFile
