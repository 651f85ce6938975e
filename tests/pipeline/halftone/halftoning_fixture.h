// Shared helpers of the halftoning tests: hand-written level table files in a
// private driver folder, plane buffers, dot counting and output hashing.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace vemra::pipeline::testing {

// Four-level table as the driver folder holds it: colour planes with the large,
// medium and small dot a third of the level range apart, white one dot size,
// then the noise parameters.
inline constexpr const char* kFourLevelTableText =
    "682,341,0,1023,682,341,0,388\n"
    "682,341,0,1023,682,341,0,388\n"
    "682,341,0,1023,682,341,0,388\n"
    "682,341,0,1023,682,341,0,388\n"
    "0,0,0,1023,1023,1023,0,388\n"
    "128,80,3,5\n";

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Folders made by driverFolderWithTables, removed when the test program ends.
inline std::vector<std::filesystem::path>& madeFolders() {
  static std::vector<std::filesystem::path> folders;
  return folders;
}

// VEMRA_DRIVER_DIR as it was before the first private folder, so that tests
// of other suites in the same program read the folder they expect.
struct SavedDriverFolder {
  bool saved = false;
  bool present = false;
  std::string value;
};
inline SavedDriverFolder& savedDriverFolder() {
  static SavedDriverFolder saved;
  return saved;
}

// Puts VEMRA_DRIVER_DIR back as it was before driverFolderWithTables.
inline void restoreDriverFolder() {
  const auto& saved = savedDriverFolder();
  if (!saved.saved) return;
  if (saved.present) {
    ::setenv("VEMRA_DRIVER_DIR", saved.value.c_str(), 1);
  } else {
    ::unsetenv("VEMRA_DRIVER_DIR");
  }
}

// A private driver folder with the four halftone table files, named by
// VEMRA_DRIVER_DIR until restoreDriverFolder. The names in `missing` are left out.
inline std::filesystem::path driverFolderWithTables(const std::vector<std::string>& missing = {}) {
  auto& saved = savedDriverFolder();
  if (!saved.saved) {
    const char* value = std::getenv("VEMRA_DRIVER_DIR");
    saved = {true, value != nullptr, value ? value : ""};
  }
  std::string tag;
  for (const auto& m : missing) tag += "-" + m;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("vemra-halftone-" + std::to_string(::getpid()) + tag);
  std::filesystem::create_directories(dir);
  if (madeFolders().empty()) {
    std::atexit([] {
      std::error_code ignored;
      for (const auto& folder : madeFolders()) std::filesystem::remove_all(folder, ignored);
    });
  }
  madeFolders().push_back(dir);
  for (const char* name : {"Vemra_CO.qobh", "Vemra_WCMYK.qobh", "Vemra_HR_CO.qobh", "Vemra_HR_WCMYK.qobh"}) {
    bool skip = false;
    for (const auto& m : missing) skip = skip || m == name;
    if (!skip) writeFile(dir / name, kFourLevelTableText);
  }
  ::setenv("VEMRA_DRIVER_DIR", (dir.string() + "/").c_str(), 1);
  return dir;
}

// Five 16-bit input rows and five output rows, with the pointer arrays that
// the C writers take.
struct PlaneRows {
  PlaneRows(int width, int outBytes) : width(width) {
    for (int p = 0; p < 5; ++p) {
      input[p].assign(static_cast<std::size_t>(width), 0);
      output[p].assign(static_cast<std::size_t>(outBytes), 0);
      in[p] = input[p].data();
      out[p] = output[p].data();
    }
  }
  void fill(std::uint16_t v) {
    for (auto& row : input) row.assign(row.size(), v);
  }
  int width;
  std::vector<std::uint16_t> input[5];
  std::vector<std::uint8_t> output[5];
  std::uint16_t* in[5];
  std::uint8_t* out[5];
};

// Level of output pixel i of a packed row (first pixel in the top bits).
inline int levelAt(std::span<const std::uint8_t> row, int bitsPerPixel, int i) {
  const int bit = i * bitsPerPixel;
  return (row[bit >> 3] >> (8 - bitsPerPixel - (bit & 7))) & ((1 << bitsPerPixel) - 1);
}

// Sum of the levels of the first `pixels` output pixels.
inline long sumLevels(std::span<const std::uint8_t> row, int bitsPerPixel, int pixels) {
  long sum = 0;
  for (int i = 0; i < pixels; ++i) sum += levelAt(row, bitsPerPixel, i);
  return sum;
}

// 64-bit FNV-1a, to pin output bytes and tables.
inline std::uint64_t fnv1a(std::span<const std::uint8_t> bytes, std::uint64_t h = 0xcbf29ce484222325ull) {
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}
template <typename T>
std::uint64_t fnv1aOf(std::span<const T> values) {
  return fnv1a(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()));
}

}  // namespace vemra::pipeline::testing
