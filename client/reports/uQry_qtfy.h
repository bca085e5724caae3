#pragma once

#include "client/reports/uBaseQry.h"

// "其他费用统计": other income, advance rent, other expenses, depreciation and deposit refunds of a month range.
class TfrmQry_qtfy : public TfrmBase_Qry
{
    Q_OBJECT

public:
    explicit TfrmQry_qtfy(QWidget *parent = nullptr);

    // Both months to the current month; the grid stays empty until "本期查询".
    void FormShow() override;
    void btnRefreshClick() override;
};
