#pragma once

#include <functional>

namespace platform {
class Dataset;
}

// The payment dialog, handed the bill to charge (the current row of that query; the dialog puts it into edit and
// dates it). The area that provides the dialog registers it; unset, charging shows nothing.
using BillPaymentDialogFn = std::function<void(platform::Dataset &bill)>;
void SetBillPaymentDialog(BillPaymentDialogFn dialog);
const BillPaymentDialogFn &BillPaymentDialog();
