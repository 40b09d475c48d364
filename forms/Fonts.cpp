/*
 * Maps the face names the forms were designed with to faces on this desktop, and builds fonts from
 * them. Sizes are given in points, or in pixels for a fixed drawing height. The symbol font and
 * the glyph buttons built on it skip the mapping.
 */
#include "Fonts.h"

#include <QToolButton>

QString DesktopFace(const QString& designFace) {
    if (designFace == QLatin1String("Arial"))
        return QStringLiteral("Liberation Sans");
    if (designFace == QLatin1String("Courier New"))
        return QStringLiteral("Liberation Mono");
    if (designFace == QLatin1String("Tahoma") || designFace == QLatin1String("MS Sans Serif") ||
        designFace == QLatin1String("Small Fonts"))
        return QStringLiteral("DejaVu Sans");
    // Any other face is used under its own name.
    return designFace;
}

QFont DesignFont(const QString& designFace, int pointSize, bool bold) {
    QFont font(DesktopFace(designFace), pointSize);
    font.setBold(bold);
    return font;
}

QFont DesignPixelFont(const QString& designFace, int pixelHeight, bool bold) {
    // No point size here; setPixelSize gives a height independent of screen resolution.
    QFont font(DesktopFace(designFace));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

QFont SymbolFont(int pixelHeight, bool bold) {
    QFont font(kSymbolFontFamily);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

// The button has no icon; its picture is the glyph drawn in the symbol font.
QToolButton* GlyphButton(QWidget* parent, const char* name, const QString& glyph, const QString& hint, bool bold) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(glyph);
    button->setToolTip(hint);
    button->setAutoRaise(true); // flat
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(SymbolFont(32, bold));
    return button;
}
