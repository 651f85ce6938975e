// Long work on a thread of its own while the main thread's queue is handled:
// the work may wait for something only the window's events bring.
#include "apps/wizard/background_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "wizard_fakes.h"

namespace vemra::wizard {
namespace {

TEST(BackgroundWork, TheQueueIsHandledUntilTheWorkHasEnded) {
  testing::ManualQueue queue;
  std::atomic<bool> handled{false};
  queue.post([&] { handled = true; });
  const int result = runWithWindowAlive(queue, [&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!handled && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return handled ? 7 : -1;
  });
  EXPECT_EQ(result, 7) << "the queued work ran while the work waited for it";
  EXPECT_TRUE(queue.pending.empty());
}

}  // namespace
}  // namespace vemra::wizard
