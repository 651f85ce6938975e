// Long printer work that leaves the window alive: the work runs on a thread
// of its own while the main thread goes on handling its events (input,
// repaints, posted work) until the work has ended. The caller turns the
// wizard buttons off first and holds the window's close back meanwhile;
// nothing else may touch what the work uses until it returns.
#pragma once

#include <functional>

#include "apps/wizard/services.h"

namespace vemra::wizard {

// The work's result, once it has ended.
int runWithWindowAlive(MainQueue& queue, const std::function<int()>& work);

}  // namespace vemra::wizard
