#pragma once

#include "client/reports/ReportWindow.h"

// The base of the report windows: the shared layout with the grid Grid1.
class TfrmBase_Stat : public TfrmReportWindow
{
    Q_OBJECT

protected:
    explicit TfrmBase_Stat(const QString &objectName, QWidget *parent = nullptr);
};
