// The waiting cache-folder paths.
#include "apps/viewer/auto_open_queue.h"

namespace vemra::viewer {

// Holds each waiting path twice, in order_ for arrival order and in waiting_ for the duplicate
// check; add and next must change both together.
void AutoOpenQueue::add(const std::string& path) {
  // Tested before the limit, so a repeat never makes a sweep due.
  if (waiting_.count(path) != 0) return;
  if (order_.size() >= limit_) {
    sweep_ = true;
    return;
  }
  waiting_.insert(path);
  order_.push_back(path);
}

std::optional<std::string> AutoOpenQueue::next() {
  if (order_.empty()) return std::nullopt;
  std::string path = std::move(order_.front());
  order_.pop_front();
  waiting_.erase(path);
  return path;
}

bool AutoOpenQueue::takeSweep() {
  const bool due = sweep_;
  sweep_ = false;
  return due;
}

}  // namespace vemra::viewer
