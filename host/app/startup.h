#pragma once
// The start-up hook: runs once on the main thread before the window exists,
// so the page never sees a store in the middle of its repair.
#include "host/expected.h"

namespace kestrum::host {

// 1. create the app data folder (mode 0777 before the umask) when the store
//    folder can be named; 2. repair an interrupted game import; 3. empty the
//    mod store. The first failure ends start-up.
Expected<void> run_startup_hook();

// Raises the soft limit on open descriptors to the hard limit. The usual soft
// limit of 1,024 is a relic of select(); the web view, its processes and the
// scheme requests in flight all draw on it. Best effort: a failure leaves the
// limit as it was.
void raise_descriptor_limit();

}  // namespace kestrum::host
