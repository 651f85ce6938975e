// The cache-folder paths that wait to be opened by themselves: each once, in
// the order they came, and never more than a limit. A path that comes when
// the limit is reached is dropped and a sweep of the folder becomes due
// instead; so is one when the watch lost events. Whatever the folder holds
// is thereby found in bounded memory, however fast it changes.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_set>

namespace vemra::viewer {

class AutoOpenQueue {
 public:
  explicit AutoOpenQueue(std::size_t limit) : limit_(limit) {}

  // Adds a path unless it waits already; when the queue is full, the path
  // is dropped and a sweep becomes due.
  void add(const std::string& path);
  // The path that came first, taken out of the queue; none when none waits.
  std::optional<std::string> next();
  // Asks for a sweep of the folder, and whether one is due (asking clears it).
  void sweepDue() { sweep_ = true; }
  bool takeSweep();
  bool empty() const { return order_.empty() && !sweep_; }
  std::size_t size() const { return order_.size(); }
  std::size_t limit() const { return limit_; }
  void setLimit(std::size_t limit) { limit_ = limit; }

 private:
  std::size_t limit_;
  std::deque<std::string> order_;
  std::unordered_set<std::string> waiting_;
  bool sweep_ = false;
};

}  // namespace vemra::viewer
