#pragma once

#include "client/tenancy/TsclWindow.h"

// "工作审批": the leader approves the work requests.
class TfrmTscl1 : public TfrmTsclBase
{
    Q_OBJECT

public:
    explicit TfrmTscl1(QWidget *parent = nullptr);
    ~TfrmTscl1() override;

    platform::Dataset *cdsGzqk;
};
