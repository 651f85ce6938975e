// Test helper: the VemraFileViewer program started as a user starts it, on
// Qt's offscreen platform with the build's texts and a cache folder of the
// test's choice, its log kept in a file; ended by its pid.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vemra::viewer::testing {

class ViewerProgram {
 public:
  // asName: when not empty, the program runs through a link of that name
  // beside the log, so that the process table does not show a running
  // VemraFileViewer to tests that run meanwhile and expect none.
  ViewerProgram(std::string program, const std::string& cacheFolder, const std::filesystem::path& log,
                const std::string& asName = "")
      : log_(log) {
    if (!asName.empty()) {
      const auto link = log.parent_path() / asName;
      std::error_code ec;
      std::filesystem::remove(link, ec);
      std::filesystem::create_symlink(program, link, ec);
      program = link.string();
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      if (entry.rfind("VEMRA_CACHE_DIR=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0) env.push_back(entry);
    }
    env.push_back("VEMRA_CACHE_DIR=" + cacheFolder);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    if (!std::getenv("VEMRA_RESOURCE_DIR")) env.push_back("VEMRA_RESOURCE_DIR=" VEMRA_BINARY_DIR "/resources/");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ViewerProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ViewerProgram(const ViewerProgram&) = delete;
  ViewerProgram& operator=(const ViewerProgram&) = delete;

  bool started() const { return pid_ > 0; }
  // Whether the program still runs.
  bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  std::string log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Waits until the log holds the text; whether it does.
  bool waitForLog(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (log().find(text) != std::string::npos) return true;
      if (!running()) return log().find(text) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::filesystem::path log_;
  pid_t pid_ = 0;
};

}  // namespace vemra::viewer::testing
