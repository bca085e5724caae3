#pragma once

// Registers the windows of queries, reports and analysis with their function numbers.
void RegisterReportWindows();
