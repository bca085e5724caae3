#include "client/billing/uCwjz.h"

TfrmCwjz::TfrmCwjz(ActionFinder findAction, QWidget *parent)
    : TfrmActionLauncher(QStringLiteral("frmCwjz"), QStringLiteral("错误纠正"),
        {{"BitBtn1", "act_client_into"}, {"BitBtn2", "act_sftf"}, {"BitBtn3", "act_sf1"}}, std::move(findAction),
        parent)
{
    resize(340, 300);
}
