#include "Question.h"

#include <QPushButton>

bool AskToGo(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text, const char* name,
             const QString& go, const QString& stay) {
    // Starts with no buttons, so the two added below are the only ones.
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.setObjectName(QString::fromLatin1(name));
    QPushButton* goButton = box.addButton(go, QMessageBox::AcceptRole);
    QPushButton* stayButton = box.addButton(stay, QMessageBox::RejectRole);
    box.setDefaultButton(stayButton);
    box.setEscapeButton(stayButton);
    box.exec();
    // Esc and closing the window count as the stay button, so either answers false.
    return box.clickedButton() == goButton;
}
