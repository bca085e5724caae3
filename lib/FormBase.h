#pragma once

#include <QString>

#include <memory>

class TclassFormBase_DatetimeDiff
{
};

class TclassFormBase
{
public:
    TclassFormBase();
    TclassFormBase_DatetimeDiff &DatetimeDiff() { return *m_datetimeDiff; }

    // The amount in Chinese capital numerals, worked out on the amount's text (no rounding; decimals after
    // the second are ignored). A character other than a digit raises platform::AppError.
    QString MoneyToChinese(const QString &amountText);

private:
    std::unique_ptr<TclassFormBase_DatetimeDiff> m_datetimeDiff;
};
