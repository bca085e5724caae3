#pragma once

#include "client/reports/uBase_Stat.h"

// "每天经营情况": income and expenses summed per day.
class TfrmStat_day : public TfrmBase_Stat
{
    Q_OBJECT

public:
    explicit TfrmStat_day(QWidget *parent = nullptr);

    void FormShow() override;
    void btnRefreshClick() override;
};
