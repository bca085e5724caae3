#pragma once

#include "platform/bound/BoundControl.h"

#include <QDateEdit>

namespace platform {

// A date bound to a field that holds it as ISO text ("yyyy-MM-dd"). An empty (null) field shows an empty control,
// which stays empty, and writes nothing, until a date is picked or typed: a digit or an arrow key starts from today.
// Delete or Backspace with the whole text selected empties it again (the field becomes null). Only the date is
// written, so it is meant for date fields.
class BoundDateEdit : public QDateEdit, public BoundControl
{
    Q_OBJECT

public:
    explicit BoundDateEdit(QWidget *parent = nullptr);

    using BoundControl::isReadOnly;
    using BoundControl::setReadOnly;

    // No date shown.
    bool isEmpty() const;
    // The date shown; invalid when empty.
    QDate shownDate() const;

protected:
    void showValue(const QVariant &value) override;
    void applyWritable(bool writable) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setEmpty();
};

} // namespace platform
