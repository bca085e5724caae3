#include "client/reports/uQry1.h"

TfrmQry1::TfrmQry1(ActionFinder findAction, QWidget *parent)
    : TfrmActionLauncher(QStringLiteral("frmQry1"), QStringLiteral("数据浏览"),
        {{"BitBtn4", "act_qry_rz"}, {"BitBtn1", "act_qry_money"}, {"BitBtn2", "act_qry_cb"}, {"BitBtn3", "act_qry_tf"}},
        std::move(findAction), parent)
{
    resize(340, 431);
}
