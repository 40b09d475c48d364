/*
 * Holds the form services' global pointer and a reporting function that works with or without a
 * main window.
 */
#include "VYKInterfaceForm.h"

#include "Logger.h"

TVYKInterfaceForm* InterfaceForm = nullptr;

// Without a main window the text comes first in the log, then the details.
void ReportError(const QString& info, const QString& text) {
    if (InterfaceForm)
        InterfaceForm->ReportError(info, text);
    else
        Logger().Log("%s", (text + QLatin1Char('\n') + info).toUtf8().constData());
}
