/*
 * Confines the process to a Landlock domain that handles every read and change right listed here
 * but grants only file reading, beneath the workbook's descriptor and each folder named. The
 * workbook is checked first, then the kernel's Landlock ABI, then the ruleset is built and finally
 * applied to the process itself. Each Descriptor closes its descriptor on every return path. Any
 * failure before the last call leaves the process unrestricted and returns false.
 */
#include "platform/workbook/XlsHelperDomain.h"

#include <linux/landlock.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <fcntl.h>
#include <unistd.h>

namespace platform::xls_helper {

namespace {

// Every right here is in the first Landlock ABI, so every kernel with Landlock handles them all.
constexpr __u64 kReading = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
// These rights are handled but no rule ever grants them, so writing, making and removing are all
// refused.
constexpr __u64 kChanging = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR
    | LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR
    | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO
    | LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;

class Descriptor
{
public:
    explicit Descriptor(long fd)
        : m_fd(int(fd))
    { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool allowReading(int ruleset, int beneath)
{
    landlock_path_beneath_attr rule {};
    // READ_DIR is handled but never granted, so no folder can be listed even beneath an allowed
    // one.
    rule.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE;
    rule.parent_fd = beneath;
    return syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

} // namespace

bool enterReadingDomain(int workbook, const std::vector<std::string> &readableFolders)
{
    struct stat file
    { };
    if (fstat(workbook, &file) != 0 || S_ISDIR(file.st_mode)) // a folder's rule would open all beneath it
        return false;
    // The version query returns the ABI version, 1 or more, and fails with a negative result where
    // Landlock is absent or disabled.
    if (syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) < 1)
        return false;
    landlock_ruleset_attr handled {};
    handled.handled_access_fs = kReading | kChanging;
    const Descriptor ruleset(syscall(SYS_landlock_create_ruleset, &handled, sizeof handled, 0));
    if (ruleset.get() < 0 || !allowReading(ruleset.get(), workbook))
        return false;
    for (const std::string &folder : readableFolders) {
        // O_PATH gives only a reference for the rule; a failed open gives -1, which Descriptor
        // leaves unclosed.
        const Descriptor beneath(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        // a folder named but absent holds nothing to read
        if (beneath.get() >= 0 && !allowReading(ruleset.get(), beneath.get()))
            return false;
    }
    // Past this call the rules hold for this process, with no way back.
    return syscall(SYS_landlock_restrict_self, ruleset.get(), 0) == 0;
}

} // namespace platform::xls_helper
