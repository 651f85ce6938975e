// Long printer work that leaves the window alive: the work runs on a thread
// of its own and the main thread goes back to its events at once; what the
// work reports, and its end, come back to the main thread. The caller turns
// the wizard buttons off first and holds the window's close back meanwhile;
// nothing on the main thread may touch what the work uses until it has ended.
#pragma once

#include <functional>
#include <memory>

namespace vemra::wizard {

// Work under way. Dropping it delivers nothing more of the work and waits
// until the work has returned, so that what the work uses may go then.
class RunningWork {
 public:
  virtual ~RunningWork() = default;
};

class BackgroundWork {
 public:
  // Called by the work, on its own thread, with a count that only grows.
  using Report = std::function<void(int count)>;
  // The work; its result is handed to the end.
  using Work = std::function<int(const Report& report)>;

  virtual ~BackgroundWork() = default;
  // Starts the work and returns at once. progress receives the counts the
  // work reports (only the latest when they come faster than a window
  // shows them), ended the work's result, both on the main thread and ended
  // last; either may be empty. A work that throws ends with -1.
  virtual std::unique_ptr<RunningWork> start(Work work, std::function<void(int)> progress,
                                             std::function<void(int)> ended) = 0;
};

}  // namespace vemra::wizard
