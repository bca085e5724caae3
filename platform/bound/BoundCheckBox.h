#pragma once

#include "platform/bound/BoundControl.h"

#include <QCheckBox>

namespace platform {

// A yes/no field as a check box. Ticking writes the ticked value, unticking the unticked one: 1 and 0 unless set
// (setValues("True", "False") for fields that hold those texts). Reading tolerates either form: the ticked value,
// "True" in any case and non-zero numbers show ticked; null, the unticked value and anything else unticked.
class BoundCheckBox : public QCheckBox, public BoundControl
{
    Q_OBJECT

public:
    explicit BoundCheckBox(QWidget *parent = nullptr);
    BoundCheckBox(const QString &text, QWidget *parent = nullptr);

    void setValues(const QVariant &ticked, const QVariant &unticked);
    QVariant tickedValue() const { return m_ticked; }
    QVariant untickedValue() const { return m_unticked; }

    // Whether a field value shows ticked.
    bool readsTicked(const QVariant &value) const;

protected:
    void showValue(const QVariant &value) override;
    void applyWritable(bool writable) override;
    void nextCheckState() override;

private:
    QVariant m_ticked = 1;
    QVariant m_unticked = 0;
};

} // namespace platform
