#pragma once

// Registers the windows of the basic settings (5), the console (109) and the supplier's about window (22).
// The data reset window has no function number: the main block creates it and the home page shows it.
void RegisterSettingsWindows();
