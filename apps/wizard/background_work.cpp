// The work on its own thread, the main thread's events handled meanwhile.
#include "apps/wizard/background_work.h"

#include <chrono>
#include <future>
#include <thread>

namespace vemra::wizard {
namespace {

// How long the window may wait for its events at the most while the work runs.
constexpr std::chrono::milliseconds kTurn{10};

}  // namespace

int runWithWindowAlive(MainQueue& queue, const std::function<int()>& work) {
  std::packaged_task<int()> task(work);
  std::future<int> result = task.get_future();
  std::jthread worker(std::move(task));
  while (result.wait_for(kTurn) != std::future_status::ready) queue.processPending();
  return result.get();
}

}  // namespace vemra::wizard
