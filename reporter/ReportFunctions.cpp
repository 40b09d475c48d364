/*
 * Helpers that every report run shares, for picture objects and for the host's two report
 * functions. A picture object's text is tried as a file address or as a bracketed variable name.
 * Each loader returns false when the text is not its form, so the caller can try the next one.
 * CallReportFunction matches names case-insensitively and returns quoted expression text, so that
 * its result can be read as an expression again.
 */
#include "ReportFunctions.h"

#include "Expression.h"
#include "Logger.h"
#include "StringTools.h"

#include <QFileInfo>
#include <QImageReader>

bool LoadPictureAddress(const QString& text, QImage& picture) {
    static const QString kFile = QStringLiteral("file://");
    // From here on the result is true even when nothing loads, so the caller does not hand the
    // text on.
    if (!text.startsWith(kFile))
        return false;
    const QString path = text.mid(kFile.size());
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile())
        return true;
    const QString extension = file.suffix().toUpper();
    static const QStringList kVector = {QStringLiteral("EMF"), QStringLiteral("WMF")};
    static const QStringList kRaster = {QStringLiteral("BMP"), QStringLiteral("ICO"), QStringLiteral("JPG"),
                                        QStringLiteral("JPEG"), QStringLiteral("PNG")};
    if (kVector.contains(extension)) {
        Logger().LogError("Load picture error %s (Windows metafiles cannot be read here)", path.toUtf8().constData());
        return true;
    }
    if (!kRaster.contains(extension))
        return true;
    // The format comes from the extension, not from the file's content: JPG maps to Qt's "jpeg"
    // and the others to their lower-case names, such as "png".
    QImageReader reader(path, extension == u"JPG" ? QByteArray("jpeg") : extension.toLower().toLatin1());
    // a picture of absurd size in a damaged file must not take the memory of the whole program
    reader.setAllocationLimit(256);
    // On a failed read the picture is set to null, so that no partly read image is shown.
    if (!reader.read(&picture)) {
        picture = QImage();
        Logger().LogError("Load picture error %s", path.toUtf8().constData());
    }
    return true;
}

QString PictureVariableName(const QString& text) {
    // At least one character must lie between the brackets: "[]" gives an empty name and "[A]"
    // gives "A". The name is not trimmed.
    if (text.size() > 2 && text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        return text.mid(1, text.size() - 2);
    return {};
}

bool LoadPictureVariable(const QString& text, const std::function<QVariant(const QString&)>& getValue, QImage& picture) {
    const QString name = PictureVariableName(text);
    if (name.isEmpty())
        return false;
    const QVariant value = getValue(name);
    // A missing value or one of another type gives a null image. The result is still true, because
    // the text did name a variable.
    picture = value.typeId() == QMetaType::QImage ? value.value<QImage>() : QImage();
    return true;
}

QVariant CurrencyStrFunction(const QStringList& arguments, const std::function<QVariant(const QString&)>& getValue) {
    // The empty string as expression text, which is the result for every rejected case.
    const QVariant empty = QStringLiteral("''");
    try {
        const QString variable = arguments.value(0).trimmed();
        QString format = arguments.value(1).trimmed();
        // The first and last characters, the quotes, are dropped: "'x'" gives x. A format of two
        // or fewer characters is kept as it is.
        if (format.size() > 2)
            format = format.mid(1, format.size() - 2);
        double sum = 0;
        // Written as !(sum > 0) so that NaN is rejected along with zero and negative sums.
        if (!ValueToNumber(getValue(variable), sum) || !(sum > 0))
            return empty;
        QString words = CurrencyToStr(sum, format);
        // the words become an expression text again: quotes inside them are doubled
        return QVariant(u'\'' + words.replace(u'\'', QStringLiteral("''")) + u'\'');
    } catch (...) {
        return empty;
    }
}

QVariant KilogramsFunction(const QStringList& arguments, const std::function<QVariant(const QString&)>& getValue) {
    const QString text = ValueText(getValue(arguments.value(0).trimmed())).trimmed();
    bool whole = false;
    // Only the whole text as an integer counts: "40000" is grouped, while "12.5" or an empty text
    // stays as it is.
    const qint64 kilograms = text.toLongLong(&whole);
    // only a whole number is grouped: "—" and a damaged value are printed as they are, never as some other number
    QString shown = whole ? FormatFloat(QStringLiteral("#,##0"), double(kilograms)) : text;
    return QVariant(u'\'' + shown.replace(u'\'', QStringLiteral("''")) + u'\'');
}

bool CallReportFunction(const QString& name, const QStringList& arguments,
                        const std::function<QVariant(const QString&)>& getValue, QVariant& result) {
    // The name's case does not matter: "kg" and "Kg" both reach KilogramsFunction.
    const QString upper = name.toUpper();
    if (upper == u"CURRENCYSTR")
        result = CurrencyStrFunction(arguments, getValue);
    else if (upper == u"KG")
        result = KilogramsFunction(arguments, getValue);
    else
        return false;
    return true;
}
