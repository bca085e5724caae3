#pragma once

#include <string>
#include <vector>

// A Landlock domain of the helper's own. In it the helper reads one workbook and the files beneath the conversion
// modules' folders, and nothing else: no other file, no terminal, no folder's listing. Files may not be opened for
// writing, made, removed or renamed either. Nor may it reach any process outside the domain: not through
// /proc/<pid>/mem, environ or fd, nor by tracing, whatever the kernel's ptrace setting and the user's rights.
namespace platform::xls_helper {

// Needs no-new-privileges set first. `workbook` is a descriptor of the workbook (not a folder), opened before: that
// file may be opened again, by any name, and what is already open stays readable. False when the kernel offers no
// Landlock (before Linux 5.13, or not enabled) or the domain could not be entered.
bool enterReadingDomain(int workbook, const std::vector<std::string> &readableFolders);

} // namespace platform::xls_helper
