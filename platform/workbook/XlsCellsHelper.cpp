// kelvora-xls: reads the first worksheet of a legacy .xls workbook with freexl and writes its cells to standard
// output, one line each: row, column, N and the number, T and the text (with \\, \n, \t and \r escaped), E and
// an error's name ("#DIV/0!"), or F for a formula whose result the file does not give. A formula gives the result
// it was saved with; one saved with an empty text is a blank.
// It runs in a process of its own under tight limits, so a damaged file that upsets freexl costs only this
// process; first it leaves the terminal's session and closes what it inherited (XlsHelperSession.h), then, before
// freexl reads a byte, gives up all but reading its workbook (and the character conversions) and writing its answer
// (XlsHelperSandbox.h).
// Usage: kelvora-xls ROWS COLUMNS FILE. Exit codes: see XlsHelperExit.h.

#include "platform/base/TabEscape.h"
#include "platform/workbook/XlsFormulaCells.h"
#include "platform/workbook/XlsHelperExit.h"
#include "platform/workbook/XlsHelperSandbox.h"
#include "platform/workbook/XlsHelperSession.h"

#include <freexl.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

bool limit(int resource, rlim_t value)
{
    const rlimit limits {value, value};
    return setrlimit(resource, &limits) == 0;
}

void writeText(std::string_view text)
{
    std::string out;
    platform::appendTabEscaped(out, text);
    std::fwrite(out.data(), 1, out.size(), stdout);
}

void writeLine(unsigned row, unsigned column, char kind, std::string_view text)
{
    std::printf("%u\t%u\t%c\t", row + 1, column + 1, kind);
    writeText(text);
    std::fputc('\n', stdout);
}

// A formula cell or an error value as read from the records.
void writeRecordCell(const platform::xls_helper::RecordCell &cell)
{
    using Kind = platform::xls_helper::RecordCell::Kind;
    const auto [row, column] = cell.at;
    switch (cell.kind) {
    case Kind::Number:
        std::printf("%u\t%u\tN\t%.17g\n", row + 1, column + 1, cell.number);
        break;
    case Kind::Text:
        if (!cell.blank())
            writeLine(row, column, 'T', cell.text);
        break;
    case Kind::Error:
        writeLine(row, column, 'E', cell.text);
        break;
    case Kind::NoValue:
        writeLine(row, column, 'F', {});
        break;
    }
}

bool readFile(const char *path, std::string &bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

class Workbook
{
public:
    ~Workbook()
    {
        if (handle)
            freexl_close(handle);
    }
    const void *handle = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    using namespace platform::xls_helper;
    if (!leaveTerminalSession() || !closeInheritedDescriptors())
        return kUnrestricted;
    if (!limit(RLIMIT_AS, rlim_t(1024) * 1024 * 1024) || !limit(RLIMIT_CPU, 10) || !limit(RLIMIT_CORE, 0)
        || !limit(RLIMIT_FSIZE, 0))
        return kUnrestricted;
    if (argc != 4)
        return kUsage;
    const unsigned long maxRows = std::strtoul(argv[1], nullptr, 10);
    const unsigned long maxColumns = std::strtoul(argv[2], nullptr, 10);
    // the one file the restriction lets it read, named by its descriptor (a path only: nothing is read through it, a
    // FIFO is not joined); freexl and the records' reading below open it by its name, and any other file put in its
    // place meanwhile is refused
    const int workbook = open(argv[3], O_PATH | O_CLOEXEC);
    struct stat file
    { };
    if (workbook < 0 || fstat(workbook, &file) != 0 || S_ISDIR(file.st_mode))
        return kDamaged;
    const bool restricted = restrictHelperProcess(workbook);
    close(workbook);
    if (!restricted)
        return kUnrestricted;

    Workbook xls;
    const int opened = freexl_open(argv[3], &xls.handle);
    if (opened == FREEXL_INSUFFICIENT_MEMORY)
        return kTooLarge;
    if (opened != FREEXL_OK)
        return kDamaged;
    unsigned int info = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return kProtected;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0
        || freexl_select_active_worksheet(xls.handle, 0) != FREEXL_OK)
        return kNoSheet;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(xls.handle, &rows, &columns) != FREEXL_OK)
        return kDamaged;
    // freexl reads a formula cell as empty and an error value as the number 1; those cells are read from the records
    std::string bytes;
    std::vector<RecordCell> fromRecords;
    bool formulasBeyond = false;
    if (!readFile(argv[3], bytes)
        || !FindFormulaCells(bytes, unsigned(std::min(maxRows, 0xFFFFFFFFUL)),
            unsigned(std::min(maxColumns, 0xFFFFFFFFUL)), fromRecords, formulasBeyond))
        return kDamaged;
    std::string().swap(bytes);

    const bool cutOff = rows > maxRows;
    if (cutOff)
        rows = static_cast<unsigned int>(maxRows);
    if (columns > maxColumns)
        columns = static_cast<unsigned short>(maxColumns);

    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            if (const RecordCell *cell = FindCell(fromRecords, {r, c})) {
                writeRecordCell(*cell);
                continue;
            }
            FreeXL_CellValue value {};
            if (freexl_get_cell_value(xls.handle, r, c, &value) != FREEXL_OK)
                return kDamaged;
            switch (value.type) {
            case FREEXL_CELL_INT:
                std::printf("%u\t%u\tN\t%d\n", r + 1, c + 1u, value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                std::printf("%u\t%u\tN\t%.17g\n", r + 1, c + 1u, value.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                writeLine(r, c, 'T', value.value.text_value ? value.value.text_value : "");
                break;
            default:
                break;
            }
        }
    }
    // rows past the last asked for: only whether one of them holds a value matters
    if (formulasBeyond) {
        std::puts("CUT");
        return std::fflush(stdout) == 0 ? kRead : kDamaged;
    }
    for (unsigned int r = rows; cutOff; ++r) {
        unsigned int total = 0;
        unsigned short all = 0;
        freexl_worksheet_dimensions(xls.handle, &total, &all);
        if (r >= total)
            break;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value {};
            if (freexl_get_cell_value(xls.handle, r, c, &value) == FREEXL_OK && value.type != FREEXL_CELL_NULL) {
                std::puts("CUT");
                return std::fflush(stdout) == 0 ? kRead : kDamaged;
            }
        }
    }
    return std::fflush(stdout) == 0 ? kRead : kDamaged;
}
