#pragma once

#include "platform/bound/BoundLineEdit.h"

namespace platform {

// A number typed as text. A text that reads as a finite number (NumberFromText: grouping commas and full-width
// digits included) is written in plain ASCII, an empty text as null. While the text is no number the field keeps
// the value it had before the typing began, never a part of what was typed, and leaving the control shows
// "输入不正确,请输入数值型!". A number beyond what the program computes with (kMostHeldNumber either way) is
// treated the same, with "数值超出可以计算的范围,请核对!", unless the edit has a narrower range of its own that the
// window checks (setOwnRange). Saves refuse such a text through CheckNumberEdits.
class BoundNumberEdit : public BoundLineEdit
{
    Q_OBJECT

public:
    explicit BoundNumberEdit(QWidget *parent = nullptr);

    // The text is empty or a finite number, within kMostHeldNumber unless the edit has its own range.
    bool isValidNumber() const;
    // isValidNumber(); when it is not, shows the message. For a save that must stay in edit on a bad number.
    bool checkNumber();

    static QString invalidNumberText() { return QStringLiteral("输入不正确,请输入数值型!"); }
    static QString outOfReachText() { return QStringLiteral("数值超出可以计算的范围,请核对!"); }
    // The message for the text (empty when it is valid for the edit): no number, or a number out of reach.
    static QString refusalOf(const QWidget *edit, const QString &text);

    // The window holds the edit's numbers (meter readings and usages) to a narrower range of its own and refuses
    // them with its own message, so the reach check leaves their size alone. For plain line edits too.
    static void setOwnRange(QWidget *edit);

protected:
    void showValue(const QVariant &value) override;
    void writeText(const QString &text) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_typed = false; // text typed since the field's value was last shown
    QVariant m_before; // the field's value before the typing began
};

} // namespace platform
