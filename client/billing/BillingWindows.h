#pragma once

// Registers the windows of metering, billing and check-out with their function numbers.
void RegisterBillingWindows();
