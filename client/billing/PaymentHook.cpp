#include "client/billing/PaymentHook.h"

namespace {

std::function<void()> &dialogSlot()
{
    static std::function<void()> dialog;
    return dialog;
}

} // namespace

void SetBillPaymentDialog(std::function<void()> dialog)
{
    dialogSlot() = std::move(dialog);
}

const std::function<void()> &BillPaymentDialog()
{
    return dialogSlot();
}
