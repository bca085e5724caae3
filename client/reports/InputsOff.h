#pragma once

#include <QPointer>
#include <QWidget>

// Turns a window's inputs off while a computation runs and on again afterwards, also when it fails.
class InputsOff
{
public:
    explicit InputsOff(QWidget *inputs)
        : m_inputs(inputs)
    {
        m_inputs->setEnabled(false);
    }
    ~InputsOff()
    {
        if (m_inputs)
            m_inputs->setEnabled(true);
    }
    InputsOff(const InputsOff &) = delete;
    InputsOff &operator=(const InputsOff &) = delete;

private:
    QPointer<QWidget> m_inputs;
};
