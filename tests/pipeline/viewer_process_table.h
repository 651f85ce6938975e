// Test helper: a process named VemraFileViewer (a link of that name to sleep),
// which file-output jobs require, ended by its pid.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace vemra::testing {

class StandInViewer {
 public:
  explicit StandInViewer(const std::filesystem::path& folder) {
    const auto link = folder / "VemraFileViewer";
    std::filesystem::create_directories(folder);
    std::filesystem::remove(link);
    std::filesystem::create_symlink("/bin/sleep", link);
    const std::string path = link.string();
    char* const argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("60"), nullptr};
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = 0;
    // Wait until the process table shows the name.
    for (int i = 0; i < 100 && pid_ > 0; ++i) {
      std::ifstream comm("/proc/" + std::to_string(pid_) + "/comm");
      std::string name;
      std::getline(comm, name);
      if (name == "VemraFileViewer") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~StandInViewer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  StandInViewer(const StandInViewer&) = delete;
  StandInViewer& operator=(const StandInViewer&) = delete;
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = 0;
};

}  // namespace vemra::testing
