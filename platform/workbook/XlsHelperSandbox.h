#pragma once

// What kelvora-xls may still do once it has restricted itself: read its workbook and the character conversions'
// modules (XlsHelperDomain.h), write its answer to standard output and error, use memory, signal itself, end. Every
// other system call fails with EPERM, among them opening a file other than read-only, changing a file or its mode,
// the network, new processes, threads and programs, any ioctl but the terminal query of the C library's streams, and
// any signal, limit or priority set on another process. Its Landlock domain also keeps it out of every other
// process's memory and descriptors under /proc.
namespace platform::xls_helper {

// Sets no-new-privileges, enters the domain in which only `workbook` (a descriptor of the file, opened before)
// and the conversion modules may be read, and loads the filter into this process for good. False when any of it
// could not be done; the helper then reads nothing.
bool restrictHelperProcess(int workbook);

} // namespace platform::xls_helper
