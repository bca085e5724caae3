/*
 * A check box bound to one field. Its toggled signal writes the ticked or unticked value unless
 * the box is being filled from the field, and showValue ticks it through readsTicked.
 * nextCheckState refuses user clicks while the control cannot write, so a box that cannot write
 * keeps its enabled look.
 */
#include "platform/bound/BoundCheckBox.h"

namespace platform {

BoundCheckBox::BoundCheckBox(QWidget *parent)
    : BoundCheckBox(QString(), parent)
{ }

BoundCheckBox::BoundCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
    , BoundControl(this)
{
    connect(this, &QCheckBox::toggled, this, [this](bool ticked) {
        // Toggles caused by showValue during loading are not input and are not written back.
        if (!isLoading())
            writeInput(ticked ? m_ticked : m_unticked);
    });
    refresh();
}

void BoundCheckBox::setValues(const QVariant &ticked, const QVariant &unticked)
{
    m_ticked = ticked;
    m_unticked = unticked;
    refresh();
}

bool BoundCheckBox::readsTicked(const QVariant &value) const
{
    if (value.isNull())
        return false;
    const QString text = textOf(value).trimmed();
    // The ticked value is tested before the unticked one, so a value equal to both reads ticked. A
    // text such as "abc" reaches the number test and reads unticked; "2" reads ticked.
    if (text.compare(textOf(m_ticked), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(textOf(m_unticked), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok && number != 0.0;
}

void BoundCheckBox::showValue(const QVariant &value)
{
    setChecked(readsTicked(value));
}

void BoundCheckBox::applyWritable(bool)
{
    // clicks are refused in nextCheckState, so the box keeps its look
}

void BoundCheckBox::nextCheckState()
{
    if (canWrite())
        QCheckBox::nextCheckState();
}

} // namespace platform
