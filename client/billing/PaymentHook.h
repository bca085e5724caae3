#pragma once

#include <functional>

// The payment dialog of the bill being charged (the data module's bill query, in edit state). The area that
// provides the dialog registers it; unset, charging shows nothing.
void SetBillPaymentDialog(std::function<void()> dialog);
const std::function<void()> &BillPaymentDialog();
