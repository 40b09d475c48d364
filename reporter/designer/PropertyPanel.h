#pragma once

#include "DesignDocument.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QToolButton;

// The properties of what is selected: its name, position and size in millimetres, and for objects the font,
// alignment, word wrap, frame, fill and visibility. An edit applies to every selected object; a field whose
// objects differ shows the first one's value. The object list at the top selects any object of the page by name,
// also one that lies far off the paper or has no size.
class TPropertyPanel : public QWidget {
    Q_OBJECT
public:
    TPropertyPanel(TDesignDocument& document, QWidget* parent = nullptr);
    // Shows the selection's values again.
    void Refresh();

    QComboBox* ObjectList = nullptr;
    QLineEdit* NameEdit = nullptr;
    QDoubleSpinBox *LeftEdit = nullptr, *TopEdit = nullptr, *WidthEdit = nullptr, *HeightEdit = nullptr;
    QFontComboBox* FontBox = nullptr;
    QDoubleSpinBox* FontSizeEdit = nullptr;
    QToolButton *BoldBtn = nullptr, *ItalicBtn = nullptr, *UnderlineBtn = nullptr;
    QComboBox* AlignBox = nullptr;
    QComboBox* VAlignBox = nullptr;
    QComboBox* ShapeBox = nullptr;
    QCheckBox* WordWrapBox = nullptr;
    QCheckBox* ShrinkBox = nullptr;  // the memo's font shrinks to fit its box
    QCheckBox* StretchBox = nullptr; // the band's row grows to the memo's text
    QCheckBox *FrameLeft = nullptr, *FrameTop = nullptr, *FrameRight = nullptr, *FrameBottom = nullptr;
    QDoubleSpinBox* FrameWidthEdit = nullptr;
    QToolButton* FillBtn = nullptr;
    QToolButton* ColorBtn = nullptr; // the colour of text, lines and frames
    QCheckBox* NoFillBox = nullptr;
    QCheckBox* VisibleBox = nullptr;

signals:
    void Changed();
    void SelectionChanged();

private:
    template <typename Change> void Apply(const QString& key, Change change);
    void ApplyGeometry();
    void PickFill();
    void PickColor();
    // The colour dialog on the first selected object's colour member (fallback when it has none), for every selected.
    void PickColour(const QString& title, QColor TReportObject::*member, const QColor& fallback);
    TDesignDocument& Document;
    QStringList ListedNames; // what ObjectList holds now
    QList<TDesignItem> ListedItems;
    bool Filling = false; // the controls are being filled from the selection: their signals change nothing
};
