/*
 * Report base: a report window bound to grid Grid1.
 */
#include "client/reports/uBase_Stat.h"

TfrmBase_Stat::TfrmBase_Stat(const QString &objectName, QWidget *parent)
    : TfrmReportWindow(objectName, QStringLiteral("Grid1"), parent)
{
    resize(622, 413);
}
