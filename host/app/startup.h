#pragma once
// The start-up hook: runs once on the main thread before the window exists,
// so the page never sees a store in the middle of its repair.
#include "host/expected.h"

namespace kestrum::host {

// 1. create the app data folder (mode 0777 before the umask) when the store
//    folder can be named; 2. repair an interrupted game import; 3. empty the
//    mod store. The first failure ends start-up.
Expected<void> run_startup_hook();

}  // namespace kestrum::host
