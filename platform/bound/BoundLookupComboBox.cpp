/*
 * Fills the combo box from a lookup dataset's rows and rebuilds it whenever that dataset signals a
 * change. Each item carries the row's key and LookupKey of it. Choosing an item writes the raw
 * key. Showing a value selects the first item whose LookupKey form matches, or no item.
 */
#include "platform/bound/BoundLookupComboBox.h"

#include "platform/base/Values.h"

namespace platform {

namespace {

// KeyRole holds the raw key that choosing writes; LookupKeyRole holds LookupKey(key), the form
// showValue searches by.
constexpr int KeyRole = Qt::UserRole;
constexpr int LookupKeyRole = Qt::UserRole + 1;

} // namespace

BoundLookupComboBox::BoundLookupComboBox(QWidget *parent)
    : BoundComboBase(parent)
{
    // activated fires only on a user's choice; nothing is written while the control is loading, or
    // for index -1.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (!isLoading() && index >= 0)
            writeInput(itemData(index, KeyRole));
    });
    refresh();
}

BoundLookupComboBox::~BoundLookupComboBox()
{
    // Drops the connections to the lookup before the combo's own members are destroyed.
    disconnectLookup();
}

void BoundLookupComboBox::disconnectLookup()
{
    for (const QMetaObject::Connection &c : std::as_const(m_lookupConnections))
        disconnect(c);
    m_lookupConnections.clear();
}

void BoundLookupComboBox::setLookup(Dataset *lookup, const QString &keyField, const QString &displayField)
{
    // A second call first drops the connections to the previous dataset, so only the new dataset
    // triggers rebuilds.
    disconnectLookup();
    m_lookup = lookup;
    m_keyField = keyField;
    m_displayField = displayField;
    if (lookup) {
        const auto changed = [this] { rebuild(); };
        m_lookupConnections << connect(lookup, &Dataset::reset, this, changed);
        m_lookupConnections << connect(lookup, &Dataset::rowsInserted, this, changed);
        m_lookupConnections << connect(lookup, &Dataset::rowsRemoved, this, changed);
        m_lookupConnections << connect(lookup, &Dataset::rowChanged, this, changed);
        // The deleted dataset's connections are gone with it, so the list is only cleared, and the
        // combo rebuilds empty.
        m_lookupConnections << connect(lookup, &QObject::destroyed, this, [this] {
            m_lookup = nullptr;
            m_lookupConnections.clear();
            rebuild();
        });
    }
    rebuild();
}

void BoundLookupComboBox::rebuild()
{
    {
        // Signals are blocked so that clearing and refilling emit no index changes; refresh()
        // afterwards selects the field's key in the new list.
        const QSignalBlocker blocker(this);
        clear();
        // With no dataset, or a field it lacks (a negative index), the list stays empty.
        const int keyColumn = m_lookup ? m_lookup->FieldIndex(m_keyField) : -1;
        const int displayColumn = m_lookup ? m_lookup->FieldIndex(m_displayField) : -1;
        if (keyColumn >= 0 && displayColumn >= 0) {
            const int rows = m_lookup->RecordCount();
            for (int row = 0; row < rows; ++row) {
                const QVariant key = m_lookup->Value(row, keyColumn);
                addItem(textOf(m_lookup->Value(row, displayColumn)), key);
                setItemData(count() - 1, LookupKey(key), LookupKeyRole);
            }
        }
    }
    refresh();
}

void BoundLookupComboBox::showValue(const QVariant &value)
{
    // An empty key selects nothing; a key no item has also gets -1 from findData, so both show
    // empty.
    const QString key = LookupKey(value);
    // the first row with the key, as a lookup finds it
    setCurrentIndex(key.isEmpty() ? -1 : findData(key, LookupKeyRole, Qt::MatchExactly));
}

QString BoundLookupComboBox::displayText() const
{
    return currentIndex() >= 0 ? itemText(currentIndex()) : QString();
}

} // namespace platform
