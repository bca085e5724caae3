#pragma once

// The formula cells of a legacy .xls workbook's first worksheet. freexl passes over formula cells without a word,
// so kelvora-xls finds them here in the BIFF records and reports them instead of letting them read as blanks.
// Plain C++ without Qt: it runs inside kelvora-xls.

#include <string>
#include <utility>
#include <vector>

namespace platform::xls_helper {

// Rows and columns counted from 0, as freexl counts them.
using CellPosition = std::pair<unsigned, unsigned>;

// The positions of the first worksheet's formula cells, sorted; false when the file's structure cannot be
// followed (the caller treats the file as damaged).
bool FindFormulaCells(const std::string &file, std::vector<CellPosition> &cells);

} // namespace platform::xls_helper
