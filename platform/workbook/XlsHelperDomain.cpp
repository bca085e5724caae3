#include "platform/workbook/XlsHelperDomain.h"

#include <linux/landlock.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::xls_helper {

bool enterDomainOfItsOwn()
{
    // a ruleset must handle some access; with no rule added, what it handles is refused everywhere
    landlock_ruleset_attr ruleset {};
    ruleset.handled_access_fs = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR
        | LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR
        | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO
        | LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    const long fd = syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0);
    if (fd < 0)
        return false;
    const bool entered = syscall(SYS_landlock_restrict_self, fd, 0) == 0;
    return close(int(fd)) == 0 && entered;
}

} // namespace platform::xls_helper
