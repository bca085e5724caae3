/*
 * Keeps the one registered payment dialog in a function-local static; setting it replaces the
 * dialog and reading it returns a reference.
 */
#include "client/billing/PaymentHook.h"

namespace {

BillPaymentDialogFn &dialogSlot()
{
    static BillPaymentDialogFn dialog;
    return dialog;
}

} // namespace

void SetBillPaymentDialog(BillPaymentDialogFn dialog)
{
    dialogSlot() = std::move(dialog);
}

const BillPaymentDialogFn &BillPaymentDialog()
{
    return dialogSlot();
}
