// The emulator's journal: one JSON object per line for every job, record,
// control frame and print-data stream it received, with the rules it checked.
#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vemra::emulator {

class Journal {
 public:
  // With a path, appends each line to that file; keeps the entries in memory
  // for entries() unless told not to (a long-running program).
  explicit Journal(const std::optional<std::filesystem::path>& path = std::nullopt, bool keepInMemory = true);

  void write(const nlohmann::json& entry);
  std::vector<nlohmann::json> entries() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::ofstream file_;
  bool keep_;
  std::vector<nlohmann::json> entries_;
};

}  // namespace vemra::emulator
