// JSON-lines journal of what the emulated printer received.
#include "journal.h"

#include <stdexcept>

namespace vemra::emulator {

Journal::Journal(const std::optional<std::filesystem::path>& path, bool keepInMemory) : keep_(keepInMemory) {
  if (!path) return;
  file_.open(*path, std::ios::out | std::ios::app);
  if (!file_) throw std::runtime_error("cannot open journal " + path->string());
}

void Journal::write(const nlohmann::json& entry) {
  const std::lock_guard lock(mutex_);
  if (keep_) entries_.push_back(entry);
  if (file_.is_open()) {
    // Replacement of bad UTF-8 keeps a garbled job name from losing the line.
    file_ << entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    file_.flush();
  }
}

std::vector<nlohmann::json> Journal::entries() const {
  const std::lock_guard lock(mutex_);
  return entries_;
}

void Journal::clear() {
  const std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace vemra::emulator
