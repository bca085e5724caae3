#pragma once

#include "platform/bound/BoundLineEdit.h"

namespace platform {

// A number typed as text. Only a text that reads as a finite number is written (an empty text as null); other
// text stays in the control unwritten, and leaving the control with it shows "输入不正确,请输入数值型!".
class BoundNumberEdit : public BoundLineEdit
{
    Q_OBJECT

public:
    explicit BoundNumberEdit(QWidget *parent = nullptr);

    // The text is empty or a finite number.
    bool isValidNumber() const;
    // isValidNumber(); when it is not, shows the message. For a save that must stay in edit on a bad number.
    bool checkNumber();

    static QString invalidNumberText() { return QStringLiteral("输入不正确,请输入数值型!"); }

protected:
    void showValue(const QVariant &value) override;
    void writeText(const QString &text) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_typed = false; // text typed since the field's value was last shown
};

} // namespace platform
