/*
 * Constructs the 错误纠正 launcher, a 340 by 300 TfrmActionLauncher with LauncherButtons(111).
 */
#include "client/billing/uCwjz.h"

TfrmCwjz::TfrmCwjz(ActionFinder findAction, QWidget *parent)
    : TfrmActionLauncher(
        QStringLiteral("frmCwjz"), QStringLiteral("错误纠正"), LauncherButtons(111), std::move(findAction), parent)
{
    resize(340, 300);
}
