#pragma once

#include "platform/bound/BoundComboBase.h"

#include <QStringList>

namespace platform {

// A text field chosen from a list: a fixed list (no free text, the default) or an editable one (free text allowed).
// The chosen or typed text is written. A fixed list shows a stored text that is not in the list greyed, as it is.
class BoundComboBox : public BoundComboBase
{
    Q_OBJECT

public:
    explicit BoundComboBox(QWidget *parent = nullptr);

    void setItems(const QStringList &items);
    QStringList items() const;
    void setFreeText(bool on);
    bool freeText() const { return isEditable(); }

    // The text shown: the typed or chosen text, or a stored text that is not in a fixed list.
    QString text() const;

protected:
    void showValue(const QVariant &value) override;
};

} // namespace platform
