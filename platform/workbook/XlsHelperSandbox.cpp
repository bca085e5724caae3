#include "platform/workbook/XlsHelperSandbox.h"

#include <seccomp.h>

#include <sys/prctl.h>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>

#include <initializer_list>

namespace platform::xls_helper {

namespace {

class Filter
{
public:
    Filter()
        : m_ctx(seccomp_init(SCMP_ACT_ALLOW))
    { }
    ~Filter()
    {
        if (m_ctx)
            seccomp_release(m_ctx);
    }
    Filter(const Filter &) = delete;
    Filter &operator=(const Filter &) = delete;

    bool ready() const { return m_ctx != nullptr && m_ok; }

    void deny(int call, int error = EPERM) { add(seccomp_rule_add(m_ctx, SCMP_ACT_ERRNO(error), call, 0)); }
    // Denied when any bit of `bits` is set in the argument.
    void denyWithBits(int call, unsigned argument, scmp_datum_t bits)
    {
        for (scmp_datum_t bit = 1; bit != 0 && bit <= bits; bit <<= 1)
            if (bits & bit)
                add(seccomp_rule_add(
                    m_ctx, SCMP_ACT_ERRNO(EPERM), call, 1, scmp_arg_cmp {argument, SCMP_CMP_MASKED_EQ, bit, bit}));
    }
    // Denied when none of `bits` is set in the argument.
    void denyWithoutBits(int call, unsigned argument, scmp_datum_t bits)
    {
        add(seccomp_rule_add(
            m_ctx, SCMP_ACT_ERRNO(EPERM), call, 1, scmp_arg_cmp {argument, SCMP_CMP_MASKED_EQ, bits, 0}));
    }
    bool load() { return ready() && seccomp_load(m_ctx) == 0; }

private:
    void add(int result) { m_ok = m_ok && result == 0; }

    scmp_filter_ctx m_ctx;
    bool m_ok = true;
};

} // namespace

bool restrictHelperProcess()
{
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    Filter filter;
    if (!filter.ready())
        return false;

    // no network
    for (const int call : {SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind), SCMP_SYS(listen),
             SCMP_SYS(accept), SCMP_SYS(accept4)})
        filter.deny(call);

    // no new process or program; a thread shares this process and its filter
    for (const int call : {SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(fork), SCMP_SYS(vfork)})
        filter.deny(call);
    filter.denyWithoutBits(SCMP_SYS(clone), 0, CLONE_THREAD);
    filter.deny(SCMP_SYS(clone3), ENOSYS); // its flags lie in memory; the C library falls back to clone

    // nothing opened for writing, created or emptied
    const scmp_datum_t writing = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC;
    filter.denyWithBits(SCMP_SYS(open), 1, writing);
    filter.denyWithBits(SCMP_SYS(openat), 2, writing);
    filter.deny(SCMP_SYS(creat));
    filter.deny(SCMP_SYS(openat2), ENOSYS); // its flags lie in memory; the C library opens through openat
    // nor changed by its name: emptied, removed, renamed over, or a new name made
    for (const int call : {SCMP_SYS(truncate), SCMP_SYS(unlink), SCMP_SYS(unlinkat), SCMP_SYS(rmdir),
             SCMP_SYS(rename), SCMP_SYS(renameat), SCMP_SYS(renameat2), SCMP_SYS(link), SCMP_SYS(linkat),
             SCMP_SYS(symlink), SCMP_SYS(symlinkat), SCMP_SYS(mkdir), SCMP_SYS(mkdirat), SCMP_SYS(mknod),
             SCMP_SYS(mknodat)})
        filter.deny(call);
    // no reaching into another process of the user (the client that started this one among them), whose memory or
    // descriptors would give back all of the above
    for (const int call : {SCMP_SYS(ptrace), SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev),
             SCMP_SYS(pidfd_getfd)})
        filter.deny(call);
    // a ring's requests (opening files among them) pass no filter
    for (const int call : {SCMP_SYS(io_uring_setup), SCMP_SYS(io_uring_enter), SCMP_SYS(io_uring_register)})
        filter.deny(call, ENOSYS);

    return filter.load();
}

} // namespace platform::xls_helper
