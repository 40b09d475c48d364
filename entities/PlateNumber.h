#pragma once

#include <QString>

// A registration number as it is stored and compared: upper case, no blanks, and every Latin letter that has a
// Cyrillic twin on Russian plates (A B E K M H O P C T Y X) turned into that Cyrillic letter. "a 123 вс 77" and
// "А123ВС77" are then one plate, whichever keyboard layout the operator typed it on.
QString NormalisePlate(const QString& plate);

// Whether the plate, read as NormalisePlate would store it, contains normalPart (already normalised). Compares
// character by character without making a copy: a plate filter runs over every row the journal holds.
bool PlateContains(QStringView plate, const QString& normalPart);
