#pragma once

// What kelvora-xls may still do once it has restricted itself: read files, write its answer to standard output and
// error, use memory and threads, signal itself, end. Every other system call fails with EPERM (clone3 with ENOSYS,
// so that the C library starts threads through clone), among them opening a file other than read-only, changing a
// file or its mode, the network, new processes and programs, any ioctl but the terminal query of the C library's
// streams, and any signal, limit or priority set on another process. A Landlock domain of its own
// (XlsHelperDomain.h) keeps it out of every other process's memory and descriptors under /proc.
namespace platform::xls_helper {

// Sets no-new-privileges, enters the domain and loads the filter into this process for good. False when any of it
// could not be done; the helper then reads nothing.
bool restrictHelperProcess();

} // namespace platform::xls_helper
