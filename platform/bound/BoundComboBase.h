#pragma once

#include "platform/bound/BoundControl.h"

#include <QComboBox>

namespace platform {

// What the bound combo boxes share: while the control cannot write, it opens no list and takes no keys or wheel
// turns that would change it, and keeps its look.
class BoundComboBase : public QComboBox, public BoundControl
{
    Q_OBJECT

public:
    void showPopup() override;

protected:
    explicit BoundComboBase(QWidget *parent);

    void applyWritable(bool writable) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace platform
