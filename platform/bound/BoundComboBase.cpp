/*
 * The base of the bound combo boxes. It blocks every path by which the user could change the
 * choice while the control cannot write: opening the list, mouse presses, wheel turns and keys. An
 * editable box's line edit is made read-only instead.
 */
#include "platform/bound/BoundComboBase.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>

namespace platform {

BoundComboBase::BoundComboBase(QWidget *parent)
    : QComboBox(parent)
    , BoundControl(this)
{ }

void BoundComboBase::showPopup()
{
    if (canWrite())
        QComboBox::showPopup();
}

void BoundComboBase::applyWritable(bool writable)
{
    if (QLineEdit *edit = lineEdit())
        edit->setReadOnly(!writable);
}

void BoundComboBase::keyPressEvent(QKeyEvent *event)
{
    if (canWrite()) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // only the keys that change nothing: copying and moving in the text of an editable box
    if (lineEdit()
        && (event->matches(QKeySequence::Copy) || event->key() == Qt::Key_Left || event->key() == Qt::Key_Right
            || event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
        QComboBox::keyPressEvent(event);
        return;
    }
    event->ignore();
}

void BoundComboBase::wheelEvent(QWheelEvent *event)
{
    if (canWrite())
        QComboBox::wheelEvent(event);
    else
        event->ignore();
}

void BoundComboBase::mousePressEvent(QMouseEvent *event)
{
    if (canWrite())
        QComboBox::mousePressEvent(event);
    else
        event->ignore();
}

} // namespace platform
