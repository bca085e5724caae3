// kelvora-xls: reads the first worksheet of a legacy .xls workbook with freexl and writes its cells to standard
// output, one line each: row, column, N and the number, T and the text (with \\, \n, \t and \r escaped), or F
// for a formula whose result the file does not give.
// It runs in a process of its own under tight limits, so a damaged file that upsets freexl costs only this
// process; before it opens the file it leaves the terminal's session, closes what it inherited
// (XlsHelperSession.h) and gives up all but reading files and writing its answer (XlsHelperSandbox.h).
// Usage: kelvora-xls ROWS COLUMNS FILE. Exit codes: see XlsHelperExit.h.

#include "platform/workbook/XlsFormulaCells.h"
#include "platform/workbook/XlsHelperExit.h"
#include "platform/workbook/XlsHelperSandbox.h"
#include "platform/workbook/XlsHelperSession.h"

#include <freexl.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool limit(int resource, rlim_t value)
{
    const rlimit limits {value, value};
    return setrlimit(resource, &limits) == 0;
}

void writeText(const char *text)
{
    std::string out;
    for (const char *p = text; p && *p; ++p) {
        switch (*p) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += *p;
        }
    }
    std::fputs(out.c_str(), stdout);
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
    if (!restrictHelperProcess())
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
    // freexl reads a formula cell as empty; those cells are found in the records and reported
    std::string bytes;
    std::vector<platform::xls_helper::CellPosition> formulas;
    if (!readFile(argv[3], bytes) || !platform::xls_helper::FindFormulaCells(bytes, formulas))
        return kDamaged;
    std::string().swap(bytes);
    const auto isFormula = [&formulas](unsigned r, unsigned c) {
        return std::binary_search(formulas.begin(), formulas.end(), platform::xls_helper::CellPosition {r, c});
    };

    const bool cutOff = rows > maxRows;
    if (cutOff)
        rows = static_cast<unsigned int>(maxRows);
    if (columns > maxColumns)
        columns = static_cast<unsigned short>(maxColumns);

    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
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
                std::printf("%u\t%u\tT\t", r + 1, c + 1u);
                writeText(value.value.text_value);
                std::fputc('\n', stdout);
                break;
            default:
                if (isFormula(r, c))
                    std::printf("%u\t%u\tF\t\n", r + 1, c + 1u);
                break;
            }
        }
    }
    // rows past the last asked for: only whether one of them holds a value matters
    for (unsigned int r = rows; cutOff; ++r) {
        unsigned int total = 0;
        unsigned short all = 0;
        freexl_worksheet_dimensions(xls.handle, &total, &all);
        if (r >= total)
            break;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value {};
            if ((freexl_get_cell_value(xls.handle, r, c, &value) == FREEXL_OK && value.type != FREEXL_CELL_NULL)
                || isFormula(r, c)) {
                std::puts("CUT");
                return std::fflush(stdout) == 0 ? kRead : kDamaged;
            }
        }
    }
    return std::fflush(stdout) == 0 ? kRead : kDamaged;
}
