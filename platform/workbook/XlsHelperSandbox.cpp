#include "platform/workbook/XlsHelperSandbox.h"

#include "platform/workbook/XlsHelperConversions.h"
#include "platform/workbook/XlsHelperDomain.h"

#include <seccomp.h>

#include <sys/ioctl.h>
#include <sys/prctl.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <initializer_list>

namespace platform::xls_helper {

namespace {

// A seccomp allow-list: a call passes when one of its rules matches, else it fails with EPERM.
class Filter
{
public:
    Filter()
        : m_ctx(seccomp_init(SCMP_ACT_ERRNO(EPERM)))
    { }
    ~Filter()
    {
        if (m_ctx)
            seccomp_release(m_ctx);
    }
    Filter(const Filter &) = delete;
    Filter &operator=(const Filter &) = delete;

    bool ready() const { return m_ctx != nullptr; }

    // Allowed when every comparison holds (none: always).
    void allow(int call, std::initializer_list<scmp_arg_cmp> when = {})
    {
        add(seccomp_rule_add_array(
            m_ctx, SCMP_ACT_ALLOW, call, static_cast<unsigned>(when.size()), when.size() ? when.begin() : nullptr));
    }
    bool load() { return m_ok && seccomp_load(m_ctx) == 0; }

private:
    void add(int result) { m_ok = m_ok && result == 0; }

    scmp_filter_ctx m_ctx;
    bool m_ok = true;
};

scmp_arg_cmp argumentIs(unsigned argument, scmp_datum_t value)
{
    return {argument, SCMP_CMP_EQ, value, 0};
}

scmp_arg_cmp argumentWithout(unsigned argument, scmp_datum_t bits)
{
    return {argument, SCMP_CMP_MASKED_EQ, bits, 0};
}

void allowEach(Filter &filter, std::initializer_list<int> calls)
{
    for (const int call : calls)
        filter.allow(call);
}

} // namespace

bool restrictHelperProcess(int workbook)
{
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || !enterReadingDomain(workbook, conversionModuleFolders()))
        return false;
    Filter filter;
    if (!filter.ready())
        return false;

    // reading files (those the domain lets it): opened read-only (never created or emptied), read, looked at, closed
    filter.allow(SCMP_SYS(openat), {argumentWithout(2, O_ACCMODE | O_CREAT | O_TRUNC)});
    allowEach(filter,
        {SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(lseek), SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(close)});

    // the answer: written to standard output and error only
    for (const int call : {SCMP_SYS(write), SCMP_SYS(writev)})
        for (const scmp_datum_t fd : {STDOUT_FILENO, STDERR_FILENO})
            filter.allow(call, {argumentIs(0, fd)});
    // the C library asks whether a standard stream is a terminal; nothing else goes through ioctl
    filter.allow(SCMP_SYS(ioctl), {{0, SCMP_CMP_LE, STDERR_FILENO, 0}, argumentIs(1, TCGETS)});

    // memory; mappings may execute, as the C library loads its text converters (iconv) when first asked for them
    allowEach(filter,
        {SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect), SCMP_SYS(madvise)});

    // no clone of any kind: neither a new process nor a thread (freexl starts none; each would cost the user's
    // process count and kernel memory outside the memory limit)
    allowEach(filter,
        {SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(futex), SCMP_SYS(sched_yield), SCMP_SYS(getpid),
            SCMP_SYS(gettid)});

    // signals within this process only (abort() signals itself)
    allowEach(filter, {SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn)});
    const auto self = static_cast<scmp_datum_t>(getpid());
    filter.allow(SCMP_SYS(kill), {argumentIs(0, self)});
    filter.allow(SCMP_SYS(tgkill), {argumentIs(0, self)});

    // time, randomness, the end
    allowEach(filter,
        {SCMP_SYS(clock_gettime), SCMP_SYS(gettimeofday), SCMP_SYS(getrandom), SCMP_SYS(restart_syscall),
            SCMP_SYS(exit), SCMP_SYS(exit_group)});

    return filter.load();
}

} // namespace platform::xls_helper
