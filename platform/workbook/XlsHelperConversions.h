#pragma once

#include <string>
#include <vector>

// The character conversions freexl reads a workbook's text through (iconv) are modules the C library loads from a
// folder of their own when a conversion is first asked for. The helper reads no file once restricted but its
// workbook and those modules, so it finds their folders beforehand.
namespace platform::xls_helper {

// Loads the conversion tables and the conversion every BIFF8 workbook's text goes through (UTF-16LE), keeping that
// one open for good, and names the folders conversion modules load from: the folder of each module loaded, and
// each absolute folder of GCONV_PATH, which the C library searches first (never the root folder).
std::vector<std::string> conversionModuleFolders();

} // namespace platform::xls_helper
