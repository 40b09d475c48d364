#pragma once

#include <QDialog>
#include <QMarginsF>
#include <QSizeF>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

// The page's paper (a standard size or one's own), its orientation and its margins, in millimetres. The boxes hold
// only what a template file may hold.
class TPageSetupDialog : public QDialog {
    Q_OBJECT
public:
    // paper as the page stands: a landscape page is wider than high.
    TPageSetupDialog(const QSizeF& paper, bool landscape, const QMarginsF& margins, QWidget* parent = nullptr);

    QSizeF Paper() const; // as the page will stand
    bool Landscape() const;
    QMarginsF Margins() const;

    QComboBox* SizeBox = nullptr;
    QDoubleSpinBox* WidthEdit = nullptr; // upright: the shorter side
    QDoubleSpinBox* HeightEdit = nullptr;
    QRadioButton* PortraitRadio = nullptr;
    QRadioButton* LandscapeRadio = nullptr;
    QDoubleSpinBox *LeftEdit = nullptr, *TopEdit = nullptr, *RightEdit = nullptr, *BottomEdit = nullptr;

private:
    void SizeChosen(int index);
};
