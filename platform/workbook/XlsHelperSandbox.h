#pragma once

// What kelvora-xls may still do once it has restricted itself: read files, write to the pipes it was given, use
// memory, end. Anything else a damaged workbook might steer it into fails with EPERM (ENOSYS for the calls whose
// arguments a filter cannot see), which the helper meets as its usual failure: no network, no file opened for
// writing, created, emptied, removed or renamed, no new process (threads may still start), no access to another
// process's memory.
namespace platform::xls_helper {

// Sets no-new-privileges and loads the filter into this process for good. False when it could not be done; the
// helper then reads nothing.
bool restrictHelperProcess();

} // namespace platform::xls_helper
