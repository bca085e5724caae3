#pragma once

#include <functional>

namespace platform {
class Dataset;
}

// The payment dialog, handed the bill to charge (the current row of that query; the dialog puts it into edit and
// dates it) and what to do once the payment is recorded (not run when the dialog is left without paying). The area
// that provides the dialog registers it; unset, charging shows nothing.
using BillPaymentDialogFn = std::function<void(platform::Dataset &bill, std::function<void()> afterPayment)>;
void SetBillPaymentDialog(BillPaymentDialogFn dialog);
const BillPaymentDialogFn &BillPaymentDialog();
