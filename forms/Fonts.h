#pragma once

#include <QFont>

class QToolButton;
class QWidget;

// The faces the forms were designed with, on this desktop: Arial and Courier New by their metric-compatible
// Liberation faces, Tahoma, MS Sans Serif and Small Fonts by the desktop's sans-serif (DejaVu Sans).
QString DesktopFace(const QString& designFace);

QFont DesignFont(const QString& designFace, int pointSize, bool bold = false);
QFont DesignPixelFont(const QString& designFace, int pixelHeight, bool bold = false);

// The Tarvis symbol font, whose letters are the pictures of the program's buttons.
inline const QString kSymbolFontFamily = QStringLiteral("Tarvis");
QFont SymbolFont(int pixelHeight, bool bold = false);

// A flat tool button showing one glyph of the symbol font (32 px); it takes no focus.
QToolButton* GlyphButton(QWidget* parent, const char* name, const QString& glyph, const QString& hint = {}, bool bold = false);
