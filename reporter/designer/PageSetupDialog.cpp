/*
 * Lets the user choose a page's paper, orientation and margins. The size boxes always hold the
 * paper upright, as width and height of the portrait sheet. The constructor turns a landscape page
 * upright and picks the matching standard size, choosing a size fills the boxes, and Paper turns
 * the result back by the chosen orientation.
 */
#include "PageSetupDialog.h"

#include "ReportTemplate.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

namespace {

struct TPaper {
    const char* Name;
    // Width and height in millimetres of the portrait sheet; the order of this table is the order
    // of SizeBox's first items, so an index into one is an index into the other.
    double Width, Height; // upright
};
constexpr TPaper kPapers[] = {{"A4 (210 × 297 мм)", 210, 297}, {"A5 (148 × 210 мм)", 148, 210}, {"A3 (297 × 420 мм)", 297, 420},
                              {"A6 (105 × 148 мм)", 105, 148}, {"Letter (216 × 279 мм)", 215.9, 279.4}};

// Range and decimals are set before the value, so a value outside least..most is clamped into it
// and is kept to a tenth of a millimetre.
QDoubleSpinBox* Millimetres(QWidget* parent, const char* name, double least, double most, double value) {
    auto* edit = new QDoubleSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setRange(least, most);
    edit->setDecimals(1);
    edit->setSuffix(QStringLiteral(" мм"));
    edit->setValue(value);
    return edit;
}

} // namespace

TPageSetupDialog::TPageSetupDialog(const QSizeF& paper, bool landscape, const QMarginsF& margins, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("Параметры страницы"));
    QSizeF upright = paper;
    // Example: a landscape A4 page arrives as 297 × 210 and becomes 210 × 297 here, which the
    // search below then matches to A4.
    if (landscape)
        upright.transpose();
    auto* form = new QFormLayout(this);
    SizeBox = new QComboBox(this);
    SizeBox->setObjectName(QStringLiteral("SizeBox"));
    for (const TPaper& size : kPapers)
        SizeBox->addItem(QString::fromUtf8(size.Name));
    SizeBox->addItem(QStringLiteral("свой размер"));
    form->addRow(QStringLiteral("Бумага"), SizeBox);
    using namespace ReportTemplateFile;
    WidthEdit = Millimetres(this, "PaperWidthEdit", kMinPaper, kMaxPaper, upright.width());
    HeightEdit = Millimetres(this, "PaperHeightEdit", kMinPaper, kMaxPaper, upright.height());
    auto* size = new QHBoxLayout;
    size->addWidget(WidthEdit);
    size->addWidget(HeightEdit);
    form->addRow(QStringLiteral("Ширина × высота"), size);
    PortraitRadio = new QRadioButton(QStringLiteral("книжная"), this);
    PortraitRadio->setObjectName(QStringLiteral("PortraitRadio"));
    LandscapeRadio = new QRadioButton(QStringLiteral("альбомная"), this);
    LandscapeRadio->setObjectName(QStringLiteral("LandscapeRadio"));
    (landscape ? LandscapeRadio : PortraitRadio)->setChecked(true);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(PortraitRadio);
    orientation->addWidget(LandscapeRadio);
    form->addRow(QStringLiteral("Ориентация"), orientation);
    LeftEdit = Millimetres(this, "MarginLeftEdit", 0, kMaxPaper / 2, margins.left());
    TopEdit = Millimetres(this, "MarginTopEdit", 0, kMaxPaper / 2, margins.top());
    RightEdit = Millimetres(this, "MarginRightEdit", 0, kMaxPaper / 2, margins.right());
    BottomEdit = Millimetres(this, "MarginBottomEdit", 0, kMaxPaper / 2, margins.bottom());
    form->addRow(QStringLiteral("Поле слева"), LeftEdit);
    form->addRow(QStringLiteral("Поле сверху"), TopEdit);
    form->addRow(QStringLiteral("Поле справа"), RightEdit);
    form->addRow(QStringLiteral("Поле снизу"), BottomEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Применить"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Defaults to the last item, one's own size; a standard size is chosen when both sides lie
    // within half a millimetre of it, so a page of 215.9 × 279.4 counts as Letter.
    int chosen = SizeBox->count() - 1;
    for (int i = 0; i < int(std::size(kPapers)); ++i)
        if (qAbs(kPapers[i].Width - upright.width()) < 0.5 && qAbs(kPapers[i].Height - upright.height()) < 0.5)
            chosen = i;
    SizeBox->setCurrentIndex(chosen);
    // Connected only after the initial index is set, and to activated, which fires for the user's
    // choice only, so opening the dialog never overwrites the page's own sizes in the boxes.
    connect(SizeBox, &QComboBox::activated, this, &TPageSetupDialog::SizeChosen);
}

void TPageSetupDialog::SizeChosen(int index) {
    // Index std::size(kPapers), the last item, and -1 both land here.
    if (index < 0 || index >= int(std::size(kPapers)))
        return; // one's own size: typed into the boxes
    WidthEdit->setValue(kPapers[index].Width);
    HeightEdit->setValue(kPapers[index].Height);
}

QSizeF TPageSetupDialog::Paper() const {
    const QSizeF upright(WidthEdit->value(), HeightEdit->value());
    // Example: boxes of 148 × 210 with the landscape radio checked give 210 × 148.
    return Landscape() ? upright.transposed() : upright;
}

bool TPageSetupDialog::Landscape() const { return LandscapeRadio->isChecked(); }

QMarginsF TPageSetupDialog::Margins() const {
    return QMarginsF(LeftEdit->value(), TopEdit->value(), RightEdit->value(), BottomEdit->value());
}
