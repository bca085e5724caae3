#pragma once

#include "client/reports/StatisticsQueries.h"
#include "client/reports/uBaseQry.h"

class QPushButton;

// "总水表合计": the meter fees of the bills per office, month and master water meter, of the meters chosen in the
// settings for the water summary. The power summary TfrmQry_zdb derives from it.
class TfrmQry_sdykbb : public TfrmBase_Qry
{
    Q_OBJECT

public:
    explicit TfrmQry_sdykbb(QWidget *parent = nullptr)
        : TfrmQry_sdykbb(QStringLiteral("frmQry_sdykbb"), reports::MasterMeter::Water, parent)
    { }

    // Both months to the current month, then the totals.
    void FormShow() override;
    void btnRefreshClick() override;

protected:
    TfrmQry_sdykbb(const QString &objectName, reports::MasterMeter meter, QWidget *parent);

private:
    reports::MasterMeter m_meter;
    QPushButton *BitBtn22;
};

// "总电表合计": the same per master electricity meter, of the meters chosen for the power summary.
class TfrmQry_zdb : public TfrmQry_sdykbb
{
    Q_OBJECT

public:
    explicit TfrmQry_zdb(QWidget *parent = nullptr)
        : TfrmQry_sdykbb(QStringLiteral("frmQry_zdb"), reports::MasterMeter::Power, parent)
    { }
};
