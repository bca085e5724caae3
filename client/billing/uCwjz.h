#pragma once

#include "client/core/ActionBinding.h"

// The corrections launcher "错误纠正": check-in, check-out and paid-bill corrections.
class TfrmCwjz : public TfrmActionLauncher
{
    Q_OBJECT

public:
    explicit TfrmCwjz(ActionFinder findAction = {}, QWidget *parent = nullptr);
};
