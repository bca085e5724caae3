#pragma once

#include "client/billing/uOperation.h"

// "抄表收费合并": the monthly reading with the bill shown under the list, printed and charged at once.
class TfrmOperation1 : public TfrmOperation
{
    Q_OBJECT

public:
    explicit TfrmOperation1(QWidget *parent = nullptr);

protected:
    void afterSave(qint64 id) override;

private:
    void btnChargeClick();
    void btnPrintClick();
};
