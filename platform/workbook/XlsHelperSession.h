#pragma once

// How kelvora-xls starts: in a session of its own without a controlling terminal, holding no descriptor but standard
// input, output and error. The client sets this up in the child before the helper's program runs, and the helper
// does it again first thing. Both steps are plain system calls, safe between fork and exec.
namespace platform::xls_helper {

// Leaves the caller's session for a new one, which has no terminal. A process that already leads a session passes
// when it has none. False otherwise (a shell's job leads its process group and may not leave it).
bool leaveTerminalSession();

// Closes every descriptor above standard error; with `atExec`, marks them to close when the next program starts,
// so that the starter may still report a failed start.
bool closeInheritedDescriptors(bool atExec = false);

} // namespace platform::xls_helper
