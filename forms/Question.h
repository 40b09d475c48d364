#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// A question with two buttons named for what they do; the safe one is the default and answers Esc. True when the
// operator chose go. name is the box's object name, by which tests find it.
bool AskToGo(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text, const char* name,
             const QString& go, const QString& stay);
