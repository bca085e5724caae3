#pragma once

// A Landlock domain of the helper's own. Once in it, the helper may not reach any process outside it: not through
// /proc/<pid>/mem, environ or fd, nor by tracing, whatever the kernel's ptrace setting and the user's rights. Files
// may not be opened for writing, made, removed or renamed in it either.
namespace platform::xls_helper {

// Needs no-new-privileges set first. False when the kernel offers no Landlock or the domain could not be entered.
bool enterDomainOfItsOwn();

} // namespace platform::xls_helper
