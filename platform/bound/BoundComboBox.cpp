/*
 * A combo box that writes its text into the bound field. A fixed list writes on activated, an
 * editable one on every text change. showValue selects the item matching the stored text, ignoring
 * case, or keeps an unmatched text as placeholder or edit text. setItems and setFreeText block
 * signals while they rebuild, then refresh, so a rebuild is never written as input.
 */
#include "platform/bound/BoundComboBox.h"

namespace platform {

BoundComboBox::BoundComboBox(QWidget *parent)
    : BoundComboBase(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, [this](int index) {
        // Only a fixed list writes here; an editable box writes through currentTextChanged, so a
        // choice is not written twice.
        if (!isLoading() && !isEditable() && index >= 0)
            writeInput(itemText(index));
    });
    // typing, completion and choices from the list of an editable box
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (!isLoading() && isEditable())
            writeInput(text);
    });
    refresh();
}

void BoundComboBox::setItems(const QStringList &items)
{
    {
        // Blocking the signals keeps the clearing and refilling from reaching the handlers above
        // as input.
        const QSignalBlocker blocker(this);
        clear();
        addItems(items);
    }
    refresh();
}

QStringList BoundComboBox::items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

void BoundComboBox::setFreeText(bool on)
{
    {
        const QSignalBlocker blocker(this);
        setEditable(on);
        setInsertPolicy(QComboBox::NoInsert);
    }
    refresh();
}

QString BoundComboBox::text() const
{
    if (isEditable() || currentIndex() >= 0)
        return currentText();
    return placeholderText();
}

void BoundComboBox::showValue(const QVariant &value)
{
    const QString text = textOf(value);
    // MatchFixedString compares whole texts without regard to case, so stored "abc" selects item
    // "ABC".
    const int index = text.isEmpty() ? -1 : findText(text, Qt::MatchFixedString);
    if (isEditable()) {
        setCurrentIndex(index);
        if (currentText() != text)
            setEditText(text);
    } else {
        // At index -1 a fixed list shows its placeholder, so a stored "X" not in the list still
        // appears. The placeholder is cleared once an item matches.
        setPlaceholderText(index < 0 ? text : QString());
        setCurrentIndex(index);
    }
}

} // namespace platform
