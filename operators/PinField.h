#pragma once

class QLineEdit;
class QWidget;

// A box a PIN is typed into: digits only, as long as a PIN may be, never shown.
QLineEdit* NewPinField(QWidget* parent, const char* name);
