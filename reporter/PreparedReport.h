#pragma once

#include "ReportTemplate.h"

#include <QImage>
#include <QList>

// A report after preparation: sheets of objects whose texts are worked out, pictures loaded and positions final.
// Every output (preview, printer, PDF, images, text exports) draws or reads these same sheets.

struct TPreparedObject {
    TReportObject Object; // Rect is the final position on the sheet, in millimetres
    QString Text;         // memo: the text as shown
    QImage Picture;       // picture: what was loaded (may be null)
    bool Checked = false; // check box
};

struct TPreparedPage {
    QSizeF Paper{210, 297}; // millimetres as the sheet stands
    bool Landscape = false;
    QList<TPreparedObject> Objects;
};

struct TPreparedReport {
    QList<TPreparedPage> Pages;
    QString Title; // the template's title, which a PDF carries as its own
};
