/*
 * Builds the menu window from LauncherButtons(110), the number it is registered under, and passes
 * findAction on.
 */
#include "client/reports/uQry1.h"

TfrmQry1::TfrmQry1(ActionFinder findAction, QWidget *parent)
    : TfrmActionLauncher(
        QStringLiteral("frmQry1"), QStringLiteral("数据浏览"), LauncherButtons(110), std::move(findAction), parent)
{
    resize(340, 431);
}
