#pragma once

#include "platform/bound/BoundComboBase.h"

#include <QPointer>

namespace platform {

// A field that holds a key of another dataset's rows (e.g. a room type's `id`), shown and chosen by another field
// of those rows (its `code`). The list is the lookup dataset's rows in their order and follows that dataset
// (reopened, rows added, changed or removed). Choosing writes the row's key; keys compare as lookups do (5 and
// "5" are one key, texts without regard to case). A key no row has shows empty.
class BoundLookupComboBox : public BoundComboBase
{
    Q_OBJECT

public:
    explicit BoundLookupComboBox(QWidget *parent = nullptr);
    ~BoundLookupComboBox() override;

    void setLookup(Dataset *lookup, const QString &keyField, const QString &displayField);
    Dataset *lookupDataset() const { return m_lookup; }

    // The shown text of the field's key ("" when no row has it), for required-field checks.
    QString displayText() const;

protected:
    void showValue(const QVariant &value) override;

private:
    void rebuild();
    void disconnectLookup();

    QPointer<Dataset> m_lookup;
    QString m_keyField;
    QString m_displayField;
    QList<QMetaObject::Connection> m_lookupConnections;
};

} // namespace platform
