#pragma once

#include "client/tenancy/TsclWindow.h"

// "员工查看任务": the employee records the execution of the leader's tasks.
class TfrmTscl2 : public TfrmTsclBase
{
    Q_OBJECT

public:
    explicit TfrmTscl2(QWidget *parent = nullptr);
    ~TfrmTscl2() override;

    platform::Dataset *cdsLdrw;
};
