// Test helper: loads print-file bytes with CQopFile from a file of the
// test's own, and hands back the result, the message and the reader.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "printfile/print_file_reader.h"

namespace vemra::printfile::testing {

// A file name of its own for every call, removed with the object.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& extension = ".qovm") {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("vemra-printfile-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + extension);
  }
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }
  void write(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path path_;
};

struct Loaded {
  int code = 0;
  std::string message;
  unsigned colour = 0;
  std::unique_ptr<CQopFile> file;
};

struct LoadSettings {
  int whiteSelect = 0;
  bool headerOnly = false;
  bool reportColour = false;
  unsigned colourBefore = 0x123456;  // what the colour output holds before the load
  const PreviewColour* colour = nullptr;
  std::uint64_t readLimit = UINT64_MAX;  // bytes the load may read
};

inline Loaded loadBytes(const std::vector<std::uint8_t>& bytes, const LoadSettings& s = {}) {
  ScratchFile file;
  file.write(bytes);
  Loaded out;
  out.file = std::make_unique<CQopFile>(file.string().c_str(), s.colour ? *s.colour : libraryPreviewColour());
  char message[128];
  std::memset(message, 0, sizeof message);
  out.colour = s.colourBefore;
  out.file->SetReadLimit(s.readLimit);
  out.code = out.file->LoadData(message, s.whiteSelect, &out.colour, s.headerOnly, false, s.reportColour, 0);
  out.message = message;
  return out;
}

}  // namespace vemra::printfile::testing
