#pragma once

#include "platform/data/Dataset.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QWidget;

namespace platform {

// What every bound control shares: the binding to one field of a dataset.
//
// The control shows the field's value in the current row and follows the dataset: navigation, reopening, posted
// and cancelled rows, values set in code through Field::SetValue. A closed or empty dataset shows an empty control.
// Input is written into the field of the current row while the dataset is in Edit or Insert. With auto-edit on,
// input in Browse puts the dataset into Edit first; with it off (the default) the control only shows the value
// in Browse. A pending edit is posted by the dataset itself when its current row changes.
class BoundControl
{
public:
    virtual ~BoundControl();
    BoundControl(const BoundControl &) = delete;
    BoundControl &operator=(const BoundControl &) = delete;

    // Binds to a field (its name without regard to case); nullptr unbinds.
    void bind(Dataset *dataset, const QString &fieldName);
    Dataset *dataset() const { return m_dataset; }
    QString fieldName() const { return m_fieldName; }

    void setAutoEdit(bool on);
    bool autoEdit() const { return m_autoEdit; }
    // A read-only control shows the value and never writes.
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }

    // Input is written now: bound to a field of a current row, not read-only, and the dataset in Edit or Insert
    // (or in Browse with auto-edit on).
    bool canWrite() const;
    // The field's value in the current row; null without one.
    QVariant fieldValue() const;
    // Writes a value from code as input would be written (auto-edit included) and shows it. False when the
    // control cannot write now or the dataset refused the value (that error is shown).
    bool setFieldValue(const QVariant &value);
    // Shows the field's value again, dropping input that was not written.
    void refresh() { reload(true); }

protected:
    explicit BoundControl(QWidget *widget);

    // Shows a value of the field (null for none); isLoading() holds meanwhile.
    virtual void showValue(const QVariant &value) = 0;
    // Lets the user change the control, or not.
    virtual void applyWritable(bool writable) = 0;

    // The control is being filled from the field: its change signals are no input.
    bool isLoading() const { return m_loading; }
    // Input begins: puts a dataset in Browse into Edit when auto-edit allows. False when input cannot be written.
    bool beginInput();
    // Writes input into the field (beginInput first). False when it was not written.
    bool writeInput(const QVariant &value);

    // A value as the control shows it in text: numbers in their shortest form, null as "".
    static QString textOf(const QVariant &value);

private:
    int column() const;
    void reload(bool force);
    void onRowChanged(int row);
    void disconnectDataset();

    QWidget *m_widget;
    QPointer<Dataset> m_dataset;
    QString m_fieldName;
    QList<QMetaObject::Connection> m_connections;
    QVariant m_shown; // the field's value the control last showed or wrote
    bool m_autoEdit = false;
    bool m_readOnly = false;
    bool m_loading = false;
    bool m_writing = false;
    bool m_warnedMissing = false;
};

// Switches auto-edit on every bound control inside a widget (the widget included).
void SetAutoEdit(QWidget *root, bool on);

// How a made control takes input: only while its dataset edits, by putting it into Edit (auto-edit), or never.
enum class BoundInput { WhileEditing, AutoEdit, ReadOnly };

// A control of that class with its control name, bound to a field.
template <class Control>
Control *MakeBound(
    const QString &objectName, Dataset *dataset, const QString &field, BoundInput input, QWidget *parent = nullptr)
{
    auto *control = new Control(parent);
    control->setObjectName(objectName);
    control->bind(dataset, field);
    control->setAutoEdit(input == BoundInput::AutoEdit);
    control->setReadOnly(input == BoundInput::ReadOnly);
    return control;
}

} // namespace platform
