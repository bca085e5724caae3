#pragma once

// The cells of a legacy .xls workbook's first worksheet that freexl does not give as they stand: formula cells
// (freexl passes over them without a word), with the result each was saved with, and error values (freexl reads
// #N/A and the others as the number 1). kelvora-xls reads them here from the BIFF records. Plain C++ without Qt: it
// runs inside kelvora-xls.

#include <string>
#include <utility>
#include <vector>

namespace platform::xls_helper {

// Rows and columns counted from 0, as freexl counts them.
using CellPosition = std::pair<unsigned, unsigned>;

struct RecordCell
{
    // A saved text result is Text (an empty one included), TRUE or FALSE is the text "TRUE" or "FALSE", an error is
    // Error with its name ("#DIV/0!"); NoValue: a formula whose result the file does not give.
    enum class Kind { Number, Text, Error, NoValue };

    CellPosition at;
    Kind kind = Kind::NoValue;
    double number = 0;
    std::string text; // UTF-8

    // A formula saved with an empty text reads as a blank, as it shows.
    bool blank() const { return kind == Kind::Text && text.empty(); }
    bool operator<(const RecordCell &other) const { return at < other.at; }
};

// The formula cells and error values in the first `rows` rows and `columns` columns of the first worksheet, sorted
// by position; `beyond`: one in a row below them (within the columns) holds a value. False when the file's structure
// cannot be followed (the caller treats the file as damaged).
bool FindFormulaCells(
    const std::string &file, unsigned rows, unsigned columns, std::vector<RecordCell> &cells, bool &beyond);

// The cell at a position among sorted cells, or none.
const RecordCell *FindCell(const std::vector<RecordCell> &cells, CellPosition at);

} // namespace platform::xls_helper
