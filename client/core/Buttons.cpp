/*
 * Builds push buttons that carry an object name, never act as the default button and get a Tag
 * property only when given one.
 */
#include "client/core/Buttons.h"

#include <QPushButton>

QPushButton *NamedButton(const QString &objectName, const QString &text, QWidget *parent, int tag)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    if (tag != 0)
        button->setProperty("Tag", tag);
    return button;
}
