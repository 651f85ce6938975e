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
  // Keeps entries in memory; with a path, also appends each line to that file.
  explicit Journal(const std::optional<std::filesystem::path>& path = std::nullopt);

  void write(const nlohmann::json& entry);
  std::vector<nlohmann::json> entries() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::ofstream file_;
  std::vector<nlohmann::json> entries_;
};

}  // namespace vemra::emulator
