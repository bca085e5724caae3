#pragma once

#include "platform/bound/BoundControl.h"

#include <QPlainTextEdit>

namespace platform {

// A multi-line text bound to a field. Lines are written with the line ends the field's value had (CR LF when it
// held CR LF, else LF). Tab moves the focus on, as in the other controls.
class BoundTextEdit : public QPlainTextEdit, public BoundControl
{
    Q_OBJECT

public:
    explicit BoundTextEdit(QWidget *parent = nullptr);

    using BoundControl::isReadOnly;
    using BoundControl::setReadOnly;

protected:
    void showValue(const QVariant &value) override;
    void applyWritable(bool writable) override;

private:
    bool m_crlf = false;
};

} // namespace platform
