// Walks /proc/<pid>/comm and skips zombies by the state letter of
// /proc/<pid>/stat (the field after the parenthesised command name).
#include "platform/process_table.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vemra::platform {
namespace {

// Looks for a live process by name among the numbered folders of a process table. processRunning()
// compares each command name first and has isZombie() read the state only for a match. Nothing is
// kept between calls, so the answer holds only for the moment of the scan.
constexpr std::size_t kCommandNameLength = 15;

bool isZombie(const std::filesystem::path& processFolder) {
  std::ifstream stat(processFolder / "stat");
  const std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
  // The command name may itself hold parentheses, so the last one counts: in "7 (a)b) Z 1" it is
  // at index 6, and the state letter at 8.
  const auto close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return true;  // gone meanwhile
  return text[close + 2] == 'Z' || text[close + 2] == 'X';
}

}  // namespace

std::string processTableFolder() {
  const char* folder = std::getenv("VEMRA_PROC_DIR");
  return folder != nullptr && *folder != 0 ? folder : "/proc";
}

bool processRunning(std::string_view name, const std::string& procFolder) {
  if (name.empty()) return false;
  const std::string_view wanted = name.substr(0, kCommandNameLength);
  std::error_code error;
  // A folder that cannot be opened sets the error and yields no entries, so the answer is false.
  for (const auto& entry : std::filesystem::directory_iterator(procFolder, error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string command;
    if (!std::getline(comm, command) || command != wanted) continue;
    // After a zombie the search goes on, as a live process may bear the same name.
    if (!isZombie(entry.path())) return true;
  }
  return false;
}

}  // namespace vemra::platform
