#include "PictureFiles.h"

#include "ReportFunctions.h"
#include "ReportTemplate.h"

#include <QFileInfo>
#include <QImageReader>

QSet<QString> PictureVariables(const TReportTemplate& report) {
    QSet<QString> names;
    const auto take = [&names](const QList<TReportObject>& objects) {
        for (const TReportObject& object : objects)
            if (object.Kind == TObjectKind::Picture && !object.Memo.isEmpty())
                if (const QString name = PictureVariableName(object.Memo.first().trimmed()); !name.isEmpty())
                    names.insert(name.toUpper());
    };
    for (const TReportPage& page : report.Pages) {
        take(page.Objects);
        take(page.Band.Objects);
    }
    return names;
}

bool ReadPictureFile(const QString& path, QImage& picture, QString& error) {
    const QFileInfo file(path);
    if (!file.exists()) {
        error = QStringLiteral("нет файла %1").arg(path);
        return false;
    }
    if (!file.isFile()) {
        error = QStringLiteral("%1 — не файл").arg(path);
        return false;
    }
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true); // a photo saved under another extension is still the photo
    // a picture of absurd size in a damaged file must not take the memory of the whole program
    reader.setAllocationLimit(256);
    if (!reader.read(&picture) || picture.isNull()) {
        error = QStringLiteral("файл %1 не читается как рисунок (JPEG, PNG, BMP): %2").arg(path, reader.errorString());
        picture = QImage();
        return false;
    }
    return true;
}
