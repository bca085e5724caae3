#pragma once

#include "AppServerClient.h"

namespace platform::appserver {

// Runs one call to its end in a local event loop and returns its result, for callers that wait for the answer.
// While it runs, user input is held back (the windows do not react to clicks or keys) but painting, timers and the
// network go on; it returns at the latest after the call timeout. The caller shows a busy indicator (a wait cursor
// or a note) for its duration and keeps its own timers from starting another call meanwhile.
CallResult CallWithLocalLoop(AppServerClient &client, const Call &call);

} // namespace platform::appserver
