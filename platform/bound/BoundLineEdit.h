#pragma once

#include "platform/bound/BoundControl.h"

#include <QLineEdit>

namespace platform {

// A one-line text bound to a field; every keystroke is written.
class BoundLineEdit : public QLineEdit, public BoundControl
{
    Q_OBJECT

public:
    explicit BoundLineEdit(QWidget *parent = nullptr);

    using BoundControl::isReadOnly;
    using BoundControl::setReadOnly;

protected:
    void showValue(const QVariant &value) override;
    void applyWritable(bool writable) override;
    // What typing writes: the text as it stands.
    virtual void writeText(const QString &text);
};

} // namespace platform
