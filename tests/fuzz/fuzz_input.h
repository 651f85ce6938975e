// What the fuzz targets share: the input written to a file for readers that
// take a path or a descriptor, and a byte cursor that splits an input into the
// small choices a target makes and the bytes the parser reads.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

namespace vemra::fuzz {

// One file per fuzz process, rewritten for every input and removed at exit;
// `suffix` keeps readers that look at the name happy. It lies in
// $VEMRA_FUZZ_FOLDER, a folder the process has to itself (the fuzz tests give
// each target one, so that the path the readers see, and so the run, is the
// same every time), else in a folder of its own under $TMPDIR.
class InputFile {
 public:
  explicit InputFile(std::string_view suffix = {}) {
    const char* given = std::getenv("VEMRA_FUZZ_FOLDER");
    const char* tmp = std::getenv("TMPDIR");
    if (given && *given) {
      dir_ = given;
    } else {
      dir_ = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("vemra-fuzz-" + std::to_string(::getpid()));
      owned_ = true;
    }
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / ("input" + std::string(suffix))).string();
  }
  ~InputFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    if (owned_) std::filesystem::remove_all(dir_, ignored);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Writes the bytes and returns the file's path.
  const std::string& write(std::span<const std::uint8_t> bytes) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path_;
  }
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  bool owned_ = false;  // made for this process, removed with it
  std::string path_;
};

// Takes choices from the front of an input; the rest is the parser's.
class Choices {
 public:
  explicit Choices(std::span<const std::uint8_t> input) : input_(input) {}
  // The next byte, 0 once the input is used up.
  std::uint8_t byte() {
    if (input_.empty()) return 0;
    const std::uint8_t b = input_.front();
    input_ = input_.subspan(1);
    return b;
  }
  std::span<const std::uint8_t> rest() const { return input_; }

 private:
  std::span<const std::uint8_t> input_;
};

}  // namespace vemra::fuzz
