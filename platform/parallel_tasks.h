// Work spread over a few threads for the span of one call: tasks pulled in
// order by the caller and up to threads - 1 workers, all joined before the
// call returns. A task is told which of the threads runs it (0 = the caller),
// so it can use that thread's own scratch state.
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace vemra::platform {

// The most threads a job spreads its pages over.
inline constexpr int kMaxThreads = 8;

// The machine's hardware threads, held to 1 .. kMaxThreads.
inline int defaultThreads() {
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxThreads);
}

// Runs task(index, thread) once for every index in [0, count) and returns
// when all have run. With threads <= 1 the caller runs them in index order.
template <typename Task>
void runTasks(int threads, int count, const Task& task) {
  const int helpers = std::min(std::clamp(threads, 1, kMaxThreads), count) - 1;
  if (helpers <= 0) {
    for (int i = 0; i < count; ++i) task(i, 0);
    return;
  }
  std::atomic<int> next{0};
  const auto pull = [&](int thread) {
    for (int i = next.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next.fetch_add(1, std::memory_order_relaxed)) {
      task(i, thread);
    }
  };
  std::vector<std::jthread> workers;
  workers.reserve(static_cast<std::size_t>(helpers));
  for (int t = 1; t <= helpers; ++t) workers.emplace_back(pull, t);
  pull(0);
}

}  // namespace vemra::platform
