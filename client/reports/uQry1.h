#pragma once

#include "client/core/ActionBinding.h"

// The menu window "数据浏览": the check-in, payment, meter-reading and check-out browsers.
class TfrmQry1 : public TfrmActionLauncher
{
    Q_OBJECT

public:
    explicit TfrmQry1(ActionFinder findAction = {}, QWidget *parent = nullptr);
};
