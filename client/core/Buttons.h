#pragma once

#include <QString>

class QPushButton;
class QWidget;

// A push button under its control name. It is never the dialog's default button, so Enter in a field moves on and
// presses nothing. A non-zero tag is the function number by which edit mode switches it.
QPushButton *NamedButton(const QString &objectName, const QString &text, QWidget *parent, int tag = 0);
