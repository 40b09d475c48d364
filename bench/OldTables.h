#pragma once

#include <QString>

// Writes the six dBase tables of an old installation with shapelib into folder: measurements measurements of
// three weighings each (two axles and their total) with their journal rows, 2,000 vehicles of 50 models and 500
// drivers, texts in Windows-1251 as the header says. Files already complete from an earlier run are kept.
void WriteOldTables(const QString& folder, int measurements);
