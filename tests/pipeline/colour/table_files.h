// Test helpers: table files written byte by byte in the layouts of the driver
// folder (116-byte header, little-endian fields), and a private temporary folder.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vemra::pipeline::testing {

// magic (with its zero byte) at 0, kind at 32 and second at 36, both little-endian.
inline std::vector<std::uint8_t> header(const char* magic, std::size_t magicBytes, std::uint32_t kind,
                                        std::uint32_t second) {
  std::vector<std::uint8_t> b(116, 0);
  std::memcpy(b.data(), magic, std::min(std::strlen(magic) + 1, magicBytes));
  for (int i = 0; i < 4; ++i) {
    b[32 + i] = static_cast<std::uint8_t>(kind >> (8 * i));
    b[36 + i] = static_cast<std::uint8_t>(second >> (8 * i));
  }
  return b;
}

inline void putLe16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A folder under the temporary folder, removed with the object.
class TempFolder {
 public:
  explicit TempFolder(const std::string& tag)
      : path_(std::filesystem::temp_directory_path() / (tag + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream(path_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file(name);
  }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
    return file(name);
  }

 private:
  std::filesystem::path path_;
};

// The build's generated driver folder.
inline std::string generatedDriverFile(const std::string& name) {
  const char* dir = std::getenv("VEMRA_DRIVER_DIR");
  return std::string(dir ? dir : VEMRA_BINARY_DIR "/driver/") + name;
}

}  // namespace vemra::pipeline::testing
