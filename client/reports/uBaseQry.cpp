/*
 * Browser base: a report window bound to grid cxGrid1.
 */
#include "client/reports/uBaseQry.h"

TfrmBase_Qry::TfrmBase_Qry(const QString &objectName, QWidget *parent)
    : TfrmReportWindow(objectName, QStringLiteral("cxGrid1"), parent)
{
    resize(622, 413);
}
