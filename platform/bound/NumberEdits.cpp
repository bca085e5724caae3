/*
 * Finds the label a window shows beside a control and uses it to refuse bad number texts before a
 * save. FieldLabel tries a buddy label first. It then climbs the parent widgets and looks in each
 * one's layout for the item that holds the control, and for the label before that item. The check
 * functions stop at the first refused edit and report it through RefuseNumber.
 */
#include "platform/bound/NumberEdits.h"

#include "platform/base/Values.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/messages/Messages.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace platform {

namespace {

// Gives trimmed text, or empty for a null pointer, which is what a widget that is no QLabel
// becomes after qobject_cast.
QString labelText(const QLabel *label)
{
    return label ? label->text().trimmed() : QString();
}

// The label before the control in the layout that holds it, searched through nested layouts. True when the
// control was found (the label may still be empty).
bool labelInLayout(const QLayout *layout, const QWidget *control, QString &label)
{
    if (!layout)
        return false;
    const int index = layout->indexOf(control);
    // The control is not directly in this layout, so each nested layout is searched in turn;
    // widget items have no layout and return false at once.
    if (index < 0) {
        for (int i = 0; i < layout->count(); ++i)
            if (labelInLayout(layout->itemAt(i)->layout(), control, label))
                return true;
        return false;
    }
    // In a form the label is the one paired with the field's row; a field with no such label gives
    // an empty text but still counts as found.
    if (const auto *form = qobject_cast<const QFormLayout *>(layout)) {
        label = labelText(qobject_cast<const QLabel *>(form->labelForField(const_cast<QWidget *>(control))));
        return true;
    }
    if (const auto *grid = qobject_cast<const QGridLayout *>(layout)) {
        int row = 0, col = 0, rowSpan = 0, colSpan = 0;
        grid->getItemPosition(index, &row, &col, &rowSpan, &colSpan);
        // Scans left along the control's row to the nearest widget. For example, a control at
        // column 2 with an empty cell at column 1 and a label at column 0 gets the column-0 label.
        for (int c = col - 1; c >= 0; --c)
            if (const QLayoutItem *item = grid->itemAtPosition(row, c); item && item->widget()) {
                label = labelText(qobject_cast<const QLabel *>(item->widget()));
                return true;
            }
        return true;
    }
    // For box and other layouts, the nearest earlier widget item is used, skipping spacers and
    // nested layouts.
    for (int i = index - 1; i >= 0; --i)
        if (const QLayoutItem *item = layout->itemAt(i); item && item->widget()) {
            label = labelText(qobject_cast<const QLabel *>(item->widget()));
            return true;
        }
    return true;
}

} // namespace

QString FieldLabel(const QWidget *control)
{
    if (!control)
        return {};
    if (const QWidget *window = control->window()) {
        // A buddy label anywhere in the window takes precedence over layout position.
        const QList<QLabel *> labels = window->findChildren<QLabel *>();
        for (const QLabel *label : labels)
            if (label->buddy() == control)
                return labelText(label);
    }
    // the control, or the box that holds it with its unit, in each layout up to the window
    const QWidget *item = control;
    // item climbs along with w, so a control inside a container, such as an edit boxed with its
    // unit, is looked up as that container. An empty label keeps the climb going until the window.
    for (const QWidget *w = control->parentWidget(); w; item = w, w = w->parentWidget()) {
        QString text;
        if (labelInLayout(w->layout(), item, text) && !text.isEmpty())
            return text;
        if (w->isWindow())
            break;
    }
    return control->accessibleName();
}

bool RefuseNumber(QWidget *control, const QString &refusal)
{
    QString label = FieldLabel(control);
    // A full-width colon is added unless one is already there or the label ends with an ASCII
    // colon: "Price" becomes "Price：".
    if (!label.isEmpty() && !label.endsWith(QStringLiteral("：")) && !label.endsWith(QLatin1Char(':')))
        label += QStringLiteral("：");
    messages().messageBox(label + (refusal.isEmpty() ? BoundNumberEdit::invalidNumberText() : refusal));
    // Focus is moved only to a control that is visible and enabled.
    if (control && control->isVisible() && control->isEnabled())
        control->setFocus(Qt::OtherFocusReason);
    return false;
}

bool CheckNumberEdits(QWidget *window)
{
    if (!window)
        return true;
    const QList<BoundNumberEdit *> edits = window->findChildren<BoundNumberEdit *>();
    // Edits are checked in findChildren order, and only the first refusal is shown.
    for (BoundNumberEdit *edit : edits)
        if (const QString refusal = BoundNumberEdit::refusalOf(edit, edit->text()); !refusal.isEmpty())
            return RefuseNumber(edit, refusal);
    return true;
}

bool CheckNumberTexts(const QList<QLineEdit *> &edits, bool allowEmpty)
{
    for (QLineEdit *edit : edits) {
        const QString t = edit->text().trimmed();
        // An empty text is refused with the default message only when allowEmpty is false;
        // otherwise refusalOf lets empty text pass.
        if (t.isEmpty() && !allowEmpty)
            return RefuseNumber(edit);
        if (const QString refusal = BoundNumberEdit::refusalOf(edit, t); !refusal.isEmpty())
            return RefuseNumber(edit, refusal);
    }
    return true;
}

} // namespace platform
