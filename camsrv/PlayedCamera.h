#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class QUrlQuery;

// The camera the stand-in plays for a snapshot request: its name, picture size, authentication and fault. The
// defaults come from the command line and /control; a request's own query parameters override them for that request
// alone, so one stand-in plays several cameras at once.
struct TPlayedCamera {
    QString Name = QStringLiteral("Камера");
    QString Fault = QStringLiteral("none");
    QString Auth = QStringLiteral("none"); // none, basic, digest
    int DelayMs = 5000;                    // how long a slow camera takes
    QSize Size{1280, 720};

    // Every fault the camera can play, "none" first.
    static const QStringList& Faults();
    static const QStringList& AuthModes();

    // Applies the query's name=, fault=, auth=, delay_ms=, size=; false with the reason for a value the camera
    // does not know, leaving everything as it was.
    bool Apply(const QUrlQuery& query, QString* error);
    // "1280x720" (or with "×") to a size within what a camera delivers; an invalid size for anything else.
    static QSize ParseSize(const QString& text);
};
