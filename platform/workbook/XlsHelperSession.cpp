/*
 * Detaches the process from its terminal: setsid, or for a session leader a failed open of
 * /dev/tty (ENXIO or ENOENT) shows it has none; descriptors from 3 up are closed or marked
 * close-on-exec.
 */
#include "platform/workbook/XlsHelperSession.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::xls_helper {

bool leaveTerminalSession()
{
    if (setsid() >= 0)
        return true;
    if (getsid(0) != getpid())
        return false;
    const int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        return errno == ENXIO || errno == ENOENT;
    close(terminal);
    return false;
}

bool closeInheritedDescriptors(bool atExec)
{
    return close_range(3, ~0U, atExec ? CLOSE_RANGE_CLOEXEC : 0) == 0;
}

} // namespace platform::xls_helper
