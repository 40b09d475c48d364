/*
 * The application object catches whatever escapes an event handler. It logs it, shows it in a
 * modal error box and goes on.
 */
#include "VykApplication.h"

#include "Logger.h"

#include <QMessageBox>

TVykApplication::TVykApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Тарвис"));
}

bool TVykApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowException(QStringLiteral("Неизвестная ошибка."));
    }
    // Reached only after a caught exception: the event counts as not handled.
    return false;
}

void TVykApplication::ShowException(const QString& text) {
    Logger().Log("%s", text.toUtf8().constData());
    // The box has no parent, so it shows even when no window is open.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Тарвис"), text, QMessageBox::Ok);
    box.exec();
}
