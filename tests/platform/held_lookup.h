// A host-name lookup that the test drives, for a HostResolver of the test's
// own: it answers when the test lets it, or after a set time, counts the
// lookups made, and gives up when its resolver stops. Also the number of
// threads the test process has, to see what lookups leave behind.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/host_lookup.h"

namespace vemra::platform::test {

class HeldLookup {
 public:
  // Held until answer(), or until the resolver stops (then with nothing).
  HeldLookup() = default;
  // Answers at once with `addresses` (none: the name does not resolve).
  explicit HeldLookup(std::vector<SocketAddress> addresses) { answer(std::move(addresses)); }
  // Answers with `addresses` once `delay` has passed since the lookup began.
  HeldLookup(std::chrono::milliseconds delay, std::vector<SocketAddress> addresses) {
    state_->delay = delay;
    state_->delayed = std::move(addresses);
  }
  // Lets go of whatever still waits, so no lookup outlives the test.
  ~HeldLookup() { answer({}); }
  HeldLookup(const HeldLookup&) = delete;
  HeldLookup& operator=(const HeldLookup&) = delete;

  HostLookup lookup() const {
    return [state = state_](const std::string& name, std::stop_token stop) {
      std::unique_lock lock(state->mutex);
      ++state->calls;
      state->names.push_back(name);
      const auto let = [&] { return state->answered; };
      if (state->delay) {
        const auto until = std::chrono::steady_clock::now() + *state->delay;
        if (!state->changed.wait_until(lock, stop, until, let) && !stop.stop_requested()) return state->delayed;
      } else {
        state->changed.wait(lock, stop, let);
      }
      return state->answered ? state->addresses : std::vector<SocketAddress>{};
    };
  }
  // Every lookup held now or made later answers with `addresses`.
  void answer(std::vector<SocketAddress> addresses) {
    const std::lock_guard lock(state_->mutex);
    if (state_->answered) return;
    state_->addresses = std::move(addresses);
    state_->answered = true;
    state_->changed.notify_all();
  }
  int calls() const {
    const std::lock_guard lock(state_->mutex);
    return state_->calls;
  }
  std::vector<std::string> names() const {
    const std::lock_guard lock(state_->mutex);
    return state_->names;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool answered = false;
    std::vector<SocketAddress> addresses;
    std::optional<std::chrono::milliseconds> delay;
    std::vector<SocketAddress> delayed;
    int calls = 0;
    std::vector<std::string> names;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A resolver's limits with one of them changed.
template <typename T>
HostResolver::Limits LimitsWith(T HostResolver::Limits::*limit, T value) {
  HostResolver::Limits limits;
  limits.*limit = value;
  return limits;
}

// The addresses a name resolves to: the numeric address, port 0.
inline std::vector<SocketAddress> AddressesOf(const std::string& numeric) {
  return numericAddresses(numeric, 0).value_or(std::vector<SocketAddress>{});
}

// The threads of this process now. A sanitizer starts a thread of its own
// with the first thread a process makes: one is made (and joined) first, so
// that the count does not grow by it between two looks.
inline std::size_t ProcessThreads() {
  static const bool started = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)started;
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

}  // namespace vemra::platform::test
