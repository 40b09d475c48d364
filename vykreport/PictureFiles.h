#pragma once

#include <QImage>
#include <QSet>
#include <QString>

struct TReportTemplate;

// Pictures given on the command line as NAME=@FILE. Only a variable that a picture object of the template shows
// ("[NAME]") takes a file: any other variable keeps "@…" as its text, as a waybill number may begin so.

// The names, in upper case, of the variables the template's picture objects show, on every page and in its bands.
QSet<QString> PictureVariables(const TReportTemplate& report);

// The picture in file, whatever its extension says; false with the reason for a person when the file is missing or
// holds no picture Qt can read.
bool ReadPictureFile(const QString& path, QImage& picture, QString& error);
