/*
 * Keeps a form of property editors in step with the document's selection and writes their edits
 * back to it. Refresh reads the selection into the controls with Filling set, so the signals those
 * writes raise are dropped. A user's edit goes through Apply, which changes the selected objects
 * through the document, emits Changed and refreshes. Edits to the single selected item's rectangle
 * go through ApplyGeometry instead. The object list at the top selects by an item encoded as a
 * point.
 */
#include "PropertyPanel.h"

#include "ReportTemplate.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace {

// A millimetre box from least up to the largest coordinate a template file holds, stepping one
// millimetre at a time and keeping one decimal place.
QDoubleSpinBox* MillimetreEdit(QWidget* parent, const char* name, double least) {
    auto* edit = new QDoubleSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setRange(least, ReportTemplateFile::kMaxCoordinate);
    edit->setDecimals(1);
    edit->setSingleStep(1);
    edit->setSuffix(QStringLiteral(" мм"));
    edit->setKeyboardTracking(false); // a value typed digit by digit is taken once, on Enter or leaving the box
    return edit;
}

// Checkable, so each click flips it and the toggled signal carries the new state to the font
// member it stands for.
QToolButton* StyleButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setCheckable(true);
    return button;
}

// The label the object list shows: the band always has the same fixed name; an object has its
// Name, and an item the document finds no object for gets an empty string.
QString ItemName(const TDesignDocument& document, const TDesignItem& item) {
    if (item.IsBand())
        return QStringLiteral("Данные (полоса записей)");
    const TReportObject* object = document.Object(item);
    return object ? object->Name : QString();
}

} // namespace

TPropertyPanel::TPropertyPanel(TDesignDocument& document, QWidget* parent) : QWidget(parent), Document(document) {
    setObjectName(QStringLiteral("PropertyPanel"));
    auto* form = new QFormLayout(this);
    form->setContentsMargins(6, 6, 6, 6);

    ObjectList = new QComboBox(this);
    ObjectList->setObjectName(QStringLiteral("ObjectList"));
    form->addRow(QStringLiteral("Объект"), ObjectList);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    form->addRow(QStringLiteral("Имя"), NameEdit);
    // every value these boxes take is one a template file may hold: the designer never saves what it cannot open
    LeftEdit = MillimetreEdit(this, "LeftEdit", -ReportTemplateFile::kMaxCoordinate);
    TopEdit = MillimetreEdit(this, "TopEdit", -ReportTemplateFile::kMaxCoordinate);
    WidthEdit = MillimetreEdit(this, "WidthEdit", 0); // below 0 only for a line, which may run right to left
    HeightEdit = MillimetreEdit(this, "HeightEdit", 0);
    form->addRow(QStringLiteral("Слева"), LeftEdit);
    form->addRow(QStringLiteral("Сверху"), TopEdit);
    form->addRow(QStringLiteral("Ширина"), WidthEdit);
    form->addRow(QStringLiteral("Высота"), HeightEdit);

    FontBox = new QFontComboBox(this);
    FontBox->setObjectName(QStringLiteral("FontBox"));
    form->addRow(QStringLiteral("Шрифт"), FontBox);
    auto* style = new QHBoxLayout;
    FontSizeEdit = new QDoubleSpinBox(this);
    FontSizeEdit->setObjectName(QStringLiteral("FontSizeEdit"));
    // At most 200 points, or less if a template file holds less.
    FontSizeEdit->setRange(1, std::min(200.0, ReportTemplateFile::kMaxFontSize));
    FontSizeEdit->setDecimals(1);
    FontSizeEdit->setKeyboardTracking(false);
    BoldBtn = StyleButton(this, "BoldBtn", QStringLiteral("Ж"));
    ItalicBtn = StyleButton(this, "ItalicBtn", QStringLiteral("К"));
    UnderlineBtn = StyleButton(this, "UnderlineBtn", QStringLiteral("Ч"));
    style->addWidget(FontSizeEdit);
    style->addWidget(BoldBtn);
    style->addWidget(ItalicBtn);
    style->addWidget(UnderlineBtn);
    form->addRow(QStringLiteral("Размер"), style);
    AlignBox = new QComboBox(this);
    AlignBox->setObjectName(QStringLiteral("AlignBox"));
    // Each combo box's index is cast straight to its enum below and back in Refresh, so the order
    // of these items must follow the order of THorizontalAlign, TVerticalAlign and TShapeKind.
    AlignBox->addItems({QStringLiteral("по левому краю"), QStringLiteral("по центру"), QStringLiteral("по правому краю")});
    form->addRow(QStringLiteral("По горизонтали"), AlignBox);
    VAlignBox = new QComboBox(this);
    VAlignBox->setObjectName(QStringLiteral("VAlignBox"));
    VAlignBox->addItems({QStringLiteral("сверху"), QStringLiteral("по центру"), QStringLiteral("снизу")});
    form->addRow(QStringLiteral("По вертикали"), VAlignBox);
    WordWrapBox = new QCheckBox(QStringLiteral("переносить по словам"), this);
    WordWrapBox->setObjectName(QStringLiteral("WordWrapBox"));
    form->addRow(QString(), WordWrapBox);
    ShrinkBox = new QCheckBox(QStringLiteral("уменьшать шрифт, чтобы текст поместился"), this);
    ShrinkBox->setObjectName(QStringLiteral("ShrinkBox"));
    form->addRow(QString(), ShrinkBox);
    StretchBox = new QCheckBox(QStringLiteral("растягивать строку полосы по тексту"), this);
    StretchBox->setObjectName(QStringLiteral("StretchBox"));
    form->addRow(QString(), StretchBox);
    ShapeBox = new QComboBox(this);
    ShapeBox->setObjectName(QStringLiteral("ShapeBox"));
    ShapeBox->addItems({QStringLiteral("прямоугольник"), QStringLiteral("скруглённый прямоугольник"), QStringLiteral("эллипс")});
    form->addRow(QStringLiteral("Фигура"), ShapeBox);

    auto* frame = new QHBoxLayout;
    FrameLeft = new QCheckBox(QStringLiteral("слева"), this);
    FrameTop = new QCheckBox(QStringLiteral("сверху"), this);
    FrameRight = new QCheckBox(QStringLiteral("справа"), this);
    FrameBottom = new QCheckBox(QStringLiteral("снизу"), this);
    FrameLeft->setObjectName(QStringLiteral("FrameLeft"));
    FrameTop->setObjectName(QStringLiteral("FrameTop"));
    FrameRight->setObjectName(QStringLiteral("FrameRight"));
    FrameBottom->setObjectName(QStringLiteral("FrameBottom"));
    for (QCheckBox* side : {FrameLeft, FrameTop, FrameRight, FrameBottom})
        frame->addWidget(side);
    form->addRow(QStringLiteral("Рамка"), frame);
    FrameWidthEdit = MillimetreEdit(this, "FrameWidthEdit", 0);
    // The maximum is narrowed after the helper's generic range; two decimals with a step of 0.1
    // allow widths such as 0.25 mm.
    FrameWidthEdit->setMaximum(ReportTemplateFile::kMaxFrameWidth);
    FrameWidthEdit->setSingleStep(0.1);
    FrameWidthEdit->setDecimals(2);
    form->addRow(QStringLiteral("Толщина линий"), FrameWidthEdit);
    auto* fill = new QHBoxLayout;
    FillBtn = new QToolButton(this);
    FillBtn->setObjectName(QStringLiteral("FillBtn"));
    FillBtn->setText(QStringLiteral("цвет..."));
    NoFillBox = new QCheckBox(QStringLiteral("без заливки"), this);
    NoFillBox->setObjectName(QStringLiteral("NoFillBox"));
    fill->addWidget(FillBtn);
    fill->addWidget(NoFillBox);
    form->addRow(QStringLiteral("Заливка"), fill);
    ColorBtn = new QToolButton(this);
    ColorBtn->setObjectName(QStringLiteral("ColorBtn"));
    ColorBtn->setText(QStringLiteral("цвет..."));
    form->addRow(QStringLiteral("Цвет текста и линий"), ColorBtn);
    VisibleBox = new QCheckBox(QStringLiteral("видимый"), this);
    VisibleBox->setObjectName(QStringLiteral("VisibleBox"));
    form->addRow(QString(), VisibleBox);

    // Choosing from the list replaces the whole selection with that one item. Example: an object
    // with index 3 in the band is stored as QPoint(1, 3) and comes back as TDesignItem{true, 3}.
    connect(ObjectList, &QComboBox::activated, this, [this](int index) {
        const QPoint item = ObjectList->itemData(index).value<QPoint>(); // x: in the band, y: the index
        Document.Select({TDesignItem{item.x() != 0, item.y()}});
        emit SelectionChanged();
    });
    // A name that is empty after trimming is ignored, and the box keeps the typed text until the
    // next Refresh.
    connect(NameEdit, &QLineEdit::editingFinished, this, [this] {
        const QString name = NameEdit->text().trimmed();
        if (!name.isEmpty())
            Apply(QStringLiteral("name"), [name](TReportObject& object) { object.Name = name; });
    });
    // Each of the four boxes sends the whole rectangle: ApplyGeometry reads all four values, not
    // just the one that changed.
    for (QDoubleSpinBox* edit : {LeftEdit, TopEdit, WidthEdit, HeightEdit})
        connect(edit, &QDoubleSpinBox::valueChanged, this, &TPropertyPanel::ApplyGeometry);
    // Only the family name is taken from the chosen font; the size and styles have their own
    // controls.
    connect(FontBox, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        Apply(QStringLiteral("font"), [family = font.family()](TReportObject& object) { object.Font.Family = family; });
    });
    connect(FontSizeEdit, &QDoubleSpinBox::valueChanged, this,
            [this](double size) { Apply(QStringLiteral("size"), [size](TReportObject& object) { object.Font.Size = size; }); });
    connect(BoldBtn, &QToolButton::toggled, this, [this](bool on) { Apply({}, [on](TReportObject& object) { object.Font.Bold = on; }); });
    connect(ItalicBtn, &QToolButton::toggled, this, [this](bool on) { Apply({}, [on](TReportObject& object) { object.Font.Italic = on; }); });
    connect(UnderlineBtn, &QToolButton::toggled, this,
            [this](bool on) { Apply({}, [on](TReportObject& object) { object.Font.Underline = on; }); });
    connect(AlignBox, &QComboBox::activated, this,
            [this](int index) { Apply({}, [index](TReportObject& object) { object.Align = THorizontalAlign(index); }); });
    connect(VAlignBox, &QComboBox::activated, this,
            [this](int index) { Apply({}, [index](TReportObject& object) { object.VAlign = TVerticalAlign(index); }); });
    connect(ShapeBox, &QComboBox::activated, this,
            [this](int index) { Apply({}, [index](TReportObject& object) { object.Shape = TShapeKind(index); }); });
    connect(WordWrapBox, &QCheckBox::toggled, this, [this](bool on) { Apply({}, [on](TReportObject& object) { object.WordWrap = on; }); });
    connect(ShrinkBox, &QCheckBox::toggled, this, [this](bool on) { Apply({}, [on](TReportObject& object) { object.Shrink = on; }); });
    connect(StretchBox, &QCheckBox::toggled, this, [this](bool on) { Apply({}, [on](TReportObject& object) { object.Stretch = on; }); });
    connect(FrameLeft, &QCheckBox::toggled, this, [this](bool on) { Apply({}, [on](TReportObject& object) { object.Frame.Left = on; }); });
    connect(FrameTop, &QCheckBox::toggled, this, [this](bool on) { Apply({}, [on](TReportObject& object) { object.Frame.Top = on; }); });
    connect(FrameRight, &QCheckBox::toggled, this, [this](bool on) { Apply({}, [on](TReportObject& object) { object.Frame.Right = on; }); });
    connect(FrameBottom, &QCheckBox::toggled, this,
            [this](bool on) { Apply({}, [on](TReportObject& object) { object.Frame.Bottom = on; }); });
    connect(FrameWidthEdit, &QDoubleSpinBox::valueChanged, this, [this](double width) {
        Apply(QStringLiteral("frame width"), [width](TReportObject& object) { object.FrameWidth = width; });
    });
    connect(FillBtn, &QToolButton::clicked, this, &TPropertyPanel::PickFill);
    connect(ColorBtn, &QToolButton::clicked, this, &TPropertyPanel::PickColor);
    // Only checking the box clears the fill, to an invalid colour; unchecking it changes nothing,
    // and a fill comes back only through FillBtn.
    connect(NoFillBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            Apply({}, [](TReportObject& object) { object.Fill = QColor(); });
    });
    connect(VisibleBox, &QCheckBox::toggled, this, [this](bool on) { Apply({}, [on](TReportObject& object) { object.Visible = on; }); });
    // Fills the controls for the selection the document already has.
    Refresh();
}

// Every edit but the geometry passes here. While Refresh is filling, the change is dropped;
// otherwise the document applies change to the selected objects under key, and the controls are
// filled again to show what the document now holds. Toggles and list choices pass an empty key.
template <typename Change> void TPropertyPanel::Apply(const QString& key, Change change) {
    if (Filling)
        return;
    Document.ChangeObjects(key, change);
    emit Changed();
    Refresh();
}

void TPropertyPanel::ApplyGeometry() {
    // The rectangle boxes are enabled only for one selected item, whose rectangle is replaced
    // whole. Example: the boxes 10, 20, 30 and 5 give a rectangle 30 mm wide and 5 mm high whose
    // top left corner is 10 mm from the left and 20 mm from the top.
    if (Filling || Document.Selection().size() != 1)
        return;
    const TDesignItem item = Document.Selection().first();
    // The checkpoint comes before the rectangle changes so the step can be undone; Refresh is not
    // called, as the boxes already show the values just set.
    Document.Checkpoint(QStringLiteral("geometry"));
    Document.SetItemRect(item, QRectF(LeftEdit->value(), TopEdit->value(), WidthEdit->value(), HeightEdit->value()));
    emit Changed();
}

void TPropertyPanel::PickFill() { PickColour(QStringLiteral("Заливка"), &TReportObject::Fill, Qt::white); }

void TPropertyPanel::PickColor() { PickColour(QStringLiteral("Цвет текста и линий"), &TReportObject::Color, Qt::black); }

void TPropertyPanel::PickColour(const QString& title, QColor TReportObject::*member, const QColor& fallback) {
    const TReportObject* object = Document.Object(Document.Selection().value(0));
    // The dialog opens on the first selected object's colour when it has a valid one, otherwise on
    // the fallback; a cancelled dialog returns an invalid colour and nothing is applied.
    const QColor color = QColorDialog::getColor(object && (object->*member).isValid() ? object->*member : fallback, this, title);
    if (color.isValid())
        Apply({}, [color, member](TReportObject& target) { target.*member = color; });
}

void TPropertyPanel::Refresh() {
    // Set for the whole method: every setValue, setChecked and setCurrentFont below raises a
    // signal that would otherwise write the value straight back through Apply or ApplyGeometry.
    Filling = true;
    // the list is built again only when the objects changed, not on every step of a drag
    const QList<TDesignItem> items = Document.Items();
    QStringList names;
    for (const TDesignItem& item : items)
        names.append(ItemName(Document, item));
    if (names != ListedNames || items != ListedItems) {
        ObjectList->clear();
        for (qsizetype i = 0; i < items.size(); ++i)
            ObjectList->addItem(names[i], QPoint(items[i].InBand ? 1 : 0, items[i].Index));
        ListedNames = names;
        ListedItems = items;
    }
    const QList<TDesignItem>& selection = Document.Selection();
    const TDesignItem first = selection.value(0);
    const TReportObject* object = Document.Object(first);
    // The list shows the selected item only when exactly one is selected; with none or several it
    // shows nothing.
    ObjectList->setCurrentIndex(selection.size() == 1 ? int(items.indexOf(first)) : -1);

    const bool one = selection.size() == 1;
    for (QWidget* geometry : std::initializer_list<QWidget*>{LeftEdit, TopEdit, WidthEdit, HeightEdit})
        geometry->setEnabled(one);
    if (one) {
        // a line may run right to left or upwards; every other object and the band have a size
        const bool line = object && object->Kind == TObjectKind::Line;
        // The minima are set before the values, so a value is never clamped by the previous item's
        // range. A minimum that clamps the current value raises valueChanged, which Filling turns
        // away. Example: after a line of width -20 mm, choosing a memo raises the minimum to 0
        // before the memo's width goes in.
        WidthEdit->setMinimum(line ? -ReportTemplateFile::kMaxCoordinate : 0);
        // A band's height never goes below 1 mm and its top never below 0.
        HeightEdit->setMinimum(line ? -ReportTemplateFile::kMaxCoordinate : first.IsBand() ? 1 : 0);
        TopEdit->setMinimum(first.IsBand() ? 0 : -ReportTemplateFile::kMaxCoordinate);
        const QRectF rect = Document.ItemRect(first);
        LeftEdit->setValue(rect.left());
        TopEdit->setValue(rect.top());
        WidthEdit->setValue(rect.width());
        HeightEdit->setValue(rect.height());
    }
    // With no object (nothing selected, or an item the document has no object for) every object
    // property is disabled; with several selected, the first one's values are shown and an edit
    // goes to all.
    for (QWidget* control : std::initializer_list<QWidget*>{NameEdit, FontBox, FontSizeEdit, BoldBtn, ItalicBtn, UnderlineBtn, AlignBox,
                                                             VAlignBox, ShapeBox, WordWrapBox, ShrinkBox, StretchBox, FrameLeft, FrameTop, FrameRight,
                                                             FrameBottom, FrameWidthEdit, FillBtn, NoFillBox, ColorBtn, VisibleBox})
        control->setEnabled(object != nullptr);
    // The name is edited only with a single object selected, so one name is never given to several
    // objects.
    NameEdit->setEnabled(object && one);
    if (object) {
        NameEdit->setText(object->Name);
        // Built from the family alone; the box shows the family, not size or style.
        FontBox->setCurrentFont(QFont(object->Font.Family));
        FontSizeEdit->setValue(object->Font.Size);
        BoldBtn->setChecked(object->Font.Bold);
        ItalicBtn->setChecked(object->Font.Italic);
        UnderlineBtn->setChecked(object->Font.Underline);
        AlignBox->setCurrentIndex(int(object->Align));
        VAlignBox->setCurrentIndex(int(object->VAlign));
        ShapeBox->setCurrentIndex(int(object->Shape));
        WordWrapBox->setChecked(object->WordWrap);
        ShrinkBox->setChecked(object->Shrink);
        StretchBox->setChecked(object->Stretch);
        FrameLeft->setChecked(object->Frame.Left);
        FrameTop->setChecked(object->Frame.Top);
        FrameRight->setChecked(object->Frame.Right);
        FrameBottom->setChecked(object->Frame.Bottom);
        FrameWidthEdit->setValue(object->FrameWidth);
        // An invalid fill colour means no fill.
        NoFillBox->setChecked(!object->Fill.isValid());
        VisibleBox->setChecked(object->Visible);
    } else {
        // With no object the name box shows the band's label when the band exists and is emptied
        // otherwise, and it stays disabled.
        NameEdit->setText(first.IsBand() && Document.Exists(first) ? ItemName(Document, first) : QString());
    }
    Filling = false;
}
