#pragma once

#include "client/reports/ReportWindow.h"

// The base of the data browsers: the shared layout with the grid cxGrid1.
class TfrmBase_Qry : public TfrmReportWindow
{
    Q_OBJECT

protected:
    explicit TfrmBase_Qry(const QString &objectName, QWidget *parent = nullptr);
};
