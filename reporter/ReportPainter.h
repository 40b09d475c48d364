#pragma once

#include "PreparedReport.h"

class QPainter;

// Draws one prepared sheet into target (device coordinates of the painter), scaled so the paper fills it.
void DrawPreparedPage(QPainter& painter, const TPreparedPage& page, const QRectF& target);

// One object in hundredths of a millimetre of the painter's coordinates (the designer scales them to the screen).
void DrawPreparedObject(QPainter& painter, const TPreparedObject& placed);

// One sheet as an image at dpi dots per inch, on white.
QImage RenderPageImage(const TPreparedPage& page, double dpi);
