#pragma once

#include <QString>

class TQuery;

// The journal's column PHOTOS: 1 for an entry with photos, empty for one without. Asked of the photos table's index
// for the rows shown only; the images and thumbnails are never read for the list.
void AppendPhotosColumn(TQuery& journal);

inline const QString kPhotosColumn = QStringLiteral("PHOTOS");
