/*
 * Work approval: the Tscl base driven by WorkRequestApproval.
 */
#include "client/tenancy/uTscl1.h"

TfrmTscl1::TfrmTscl1(QWidget *parent)
    : TfrmTsclBase(WorkRequestApproval(), QStringLiteral("frmTscl1"), parent)
    , cdsGzqk(query())
{ }

TfrmTscl1::~TfrmTscl1() = default;
