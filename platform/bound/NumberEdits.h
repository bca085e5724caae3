#pragma once

#include <QList>
#include <QString>

class QLineEdit;
class QWidget;

namespace platform {

// The label a window shows beside a control: a label whose buddy it is, else the label just before it in its
// layout (grid, form or box); else the control's accessible name. Empty when there is none.
QString FieldLabel(const QWidget *control);

// Shows the control's label followed by "输入不正确,请输入数值型!" (or another refusal of its number) and puts the
// focus there. Always false.
bool RefuseNumber(QWidget *control, const QString &refusal = {});
// Before a save: every bound number edit inside the window holds an empty text or a number within reach
// (BoundNumberEdit::refusalOf). At the first that does not, shows its label followed by "输入不正确,请输入数值型!"
// or "数值超出可以计算的范围,请核对!", puts the focus there and answers false, so the caller writes nothing.
bool CheckNumberEdits(QWidget *window);
// The same for plain number edits of a window (an empty text is refused too when allowEmpty is false).
bool CheckNumberTexts(const QList<QLineEdit *> &edits, bool allowEmpty = true);

} // namespace platform
