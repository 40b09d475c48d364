#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// What every report run does alike, whoever runs it (the report host, vykreport).

// A picture object's text. "file://path": the picture is loaded from that file when it exists and is a JPEG, BMP,
// ICO or PNG file by its extension (a file that fails to load is logged and the picture stays empty); Windows
// metafiles (.EMF, .WMF) have no reader here and are logged too; any other extension or a missing file leaves
// it empty. Returns false when the text is not a file address (the caller's picture callback gets it then).
bool LoadPictureAddress(const QString& text, QImage& picture);

// A picture object's text "[NAME]": the object shows the picture the variable NAME holds (the card's QR code, its
// photos). NAME as written, or empty for any other text.
QString PictureVariableName(const QString& text);

// The picture of a picture object whose text names a variable: what the variable holds, a null picture when it holds
// none (the object then draws nothing). Returns false when the text names no variable.
bool LoadPictureVariable(const QString& text, const std::function<QVariant(const QString&)>& getValue, QImage& picture);

// The template function CURRENCYSTR(VARIABLE, 'format'): the sum held in the variable in Russian words as the
// format says, as the expression text "'…'"; "''" when the variable is missing, empty, 0, negative or not a
// number, or anything fails.
QVariant CurrencyStrFunction(const QStringList& arguments, const std::function<QVariant(const QString&)>& getValue);

// The template function KG(VARIABLE): a whole number of kilograms with its thousands grouped as in the totals
// ("40 000"); an empty value, "—" or a damaged one as it is. As the expression text "'…'".
QVariant KilogramsFunction(const QStringList& arguments, const std::function<QVariant(const QString&)>& getValue);

// The functions of the report language that the host provides (CURRENCYSTR, KG); false for any other name.
bool CallReportFunction(const QString& name, const QStringList& arguments,
                        const std::function<QVariant(const QString&)>& getValue, QVariant& result);
