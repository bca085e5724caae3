/*
 * Task execution: the Tscl base driven by LeaderTaskExecution.
 */
#include "client/tenancy/uTscl2.h"

TfrmTscl2::TfrmTscl2(QWidget *parent)
    : TfrmTsclBase(LeaderTaskExecution(), QStringLiteral("frmTscl2"), parent)
    , cdsLdrw(query())
{ }

TfrmTscl2::~TfrmTscl2() = default;
