/*
 * Binds a widget to one field of a Dataset. bind connects the dataset's signals: changes of state,
 * row or row set force a reload, while a changed row reloads only when its value differs from the
 * one shown. reload fills the control through the subclass's showValue with m_loading set, then
 * applies writability. Input runs writeInput → beginInput → the field's SetValue with m_writing
 * set, so the dataset's own signals do not reload the control mid-write. A false result from
 * guarded answers a refused edit by reloading the stored value.
 */
#include "platform/bound/BoundControl.h"

#include "platform/base/Values.h"
#include "platform/messages/Guarded.h"

#include <QDate>
#include <QDateTime>
#include <QScopedValueRollback>
#include <QWidget>
#include <QtDebug>

namespace platform {

namespace {

// Values compare by type and content; nulls of any type are the same.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // Comparing typeId keeps int 1 and text "1" apart, so a change of type alone refreshes the
    // display.
    return a.typeId() == b.typeId() && a == b;
}

} // namespace

BoundControl::BoundControl(QWidget *widget)
    : m_widget(widget)
{ }

BoundControl::~BoundControl()
{
    disconnectDataset();
    // the widget's own change signals, which reach this part, must not outlive it
    QObject::disconnect(m_widget, nullptr, m_widget, nullptr);
}

void BoundControl::disconnectDataset()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
}

void BoundControl::bind(Dataset *dataset, const QString &fieldName)
{
    disconnectDataset();
    m_dataset = dataset;
    m_fieldName = fieldName;
    m_warnedMissing = false;
    if (dataset) {
        // Every signal that may move the current row, change its state or replace the rows forces
        // a reload.
        const auto force = [this] { reload(true); };
        m_connections << QObject::connect(dataset, &Dataset::reset, m_widget, force);
        m_connections << QObject::connect(dataset, &Dataset::stateChanged, m_widget, force);
        m_connections << QObject::connect(dataset, &Dataset::currentChanged, m_widget, force);
        m_connections << QObject::connect(dataset, &Dataset::rowsInserted, m_widget, force);
        m_connections << QObject::connect(dataset, &Dataset::rowsRemoved, m_widget, force);
        m_connections << QObject::connect(
            dataset, &Dataset::rowChanged, m_widget, [this](int row) { onRowChanged(row); });
        // The connections die with the dataset, so the list is only cleared, not disconnected.
        m_connections << QObject::connect(dataset, &QObject::destroyed, m_widget, [this] {
            m_dataset = nullptr; // what is left of it is no dataset any more
            m_connections.clear();
            reload(true);
        });
    }
    reload(true);
}

void BoundControl::setAutoEdit(bool on)
{
    m_autoEdit = on;
    applyWritable(canWrite());
}

void BoundControl::setReadOnly(bool on)
{
    m_readOnly = on;
    applyWritable(canWrite());
}

int BoundControl::column() const
{
    // The field index is looked up on each call, so a dataset reopened with other fields is
    // followed; a closed dataset gives -1.
    return m_dataset && m_dataset->Active() ? m_dataset->FieldIndex(m_fieldName) : -1;
}

bool BoundControl::canWrite() const
{
    if (m_readOnly || column() < 0)
        return false;
    const int row = m_dataset->Row();
    // An empty dataset, or a row outside it, has no value to edit.
    if (row < 0 || row >= m_dataset->RecordCount())
        return false;
    switch (m_dataset->state()) {
    case Dataset::State::Edit:
    case Dataset::State::Insert:
        return true;
    case Dataset::State::Browse:
        return m_autoEdit;
    case Dataset::State::Inactive:
        break;
    }
    return false;
}

QVariant BoundControl::fieldValue() const
{
    const int c = column();
    return c < 0 ? QVariant() : m_dataset->Value(m_dataset->Row(), c);
}

void BoundControl::reload(bool force)
{
    // While writing, the dataset's own signals from Edit or SetValue would otherwise overwrite the
    // input being written.
    if (m_writing)
        return;
    // The missing field is warned about once per bind, not on every reload.
    if (m_dataset && m_dataset->Active() && column() < 0 && !m_warnedMissing) {
        m_warnedMissing = true;
        qWarning("%s: no field '%s' in %s", m_widget->metaObject()->className(), qPrintable(m_fieldName),
            qPrintable(m_dataset->objectName()));
    }
    const QVariant value = fieldValue();
    if (force || !sameValue(value, m_shown)) {
        // The rollback restores m_loading even if showValue leaves early, so later change signals
        // count as input again.
        const QScopedValueRollback<bool> loading(m_loading, true);
        m_shown = value;
        showValue(value);
    }
    applyWritable(canWrite());
}

void BoundControl::onRowChanged(int row)
{
    // Only a value that differs from the one shown replaces the control's contents, so typed text that could
    // not be written yet stays while other fields of the row change.
    if (m_dataset && row == m_dataset->Row())
        reload(false);
}

bool BoundControl::beginInput()
{
    // Change signals raised by showValue, or re-entered during a write, are not input.
    if (m_loading || m_writing)
        return false;
    if (!canWrite()) {
        // Refused input is undone by showing the field's value again.
        reload(true);
        return false;
    }
    if (m_dataset->state() != Dataset::State::Browse)
        return true;
    bool ok = false;
    {
        const QScopedValueRollback<bool> writing(m_writing, true);
        // m_writing keeps the signals that Edit raises from reloading the control before the value
        // is written.
        ok = guarded([this] { m_dataset->Edit(); });
    }
    if (!ok)
        reload(true);
    else
        applyWritable(canWrite());
    return ok;
}

bool BoundControl::writeInput(const QVariant &value)
{
    if (!beginInput())
        return false;
    bool ok = false;
    {
        const QScopedValueRollback<bool> writing(m_writing, true);
        ok = guarded([this, &value] { m_dataset->Fields(column()).SetValue(value); });
    }
    if (ok)
        m_shown = value;
    else
        reload(true);
    return ok;
}

bool BoundControl::setFieldValue(const QVariant &value)
{
    const bool ok = writeInput(value);
    // Unlike typed input, a value from code is shown again after writing, so a value the field
    // converted or refused appears as stored.
    reload(true);
    return ok;
}

QString BoundControl::textOf(const QVariant &value)
{
    return plainText(value);
}
void SetAutoEdit(QWidget *root, bool on)
{
    if (!root)
        return;
    // dynamic_cast is needed because BoundControl is no QObject; the root is checked too, as
    // findChildren returns only descendants.
    if (auto *control = dynamic_cast<BoundControl *>(root))
        control->setAutoEdit(on);
    const QList<QWidget *> children = root->findChildren<QWidget *>();
    for (QWidget *child : children)
        if (auto *control = dynamic_cast<BoundControl *>(child))
            control->setAutoEdit(on);
}

} // namespace platform
