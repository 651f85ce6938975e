// Test helpers of the viewer: its English string table, and print files made
// by our own page pipeline (white and colour, white only, colour only, black
// only, and white and colour for film) written into a temporary folder.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "apps/wizard/string_table.h"
#include "printfile/pipeline_print_files.h"

namespace vemra::viewer::testing {

inline const wizard::StringFile& viewerStrings() {
  static const wizard::StringFile table = [] {
    std::string error;
    auto loaded = wizard::StringFile::load(VEMRA_SOURCE_DIR "/apps/viewer/resources/Localizable.strings", &error);
    EXPECT_TRUE(loaded.has_value()) << error;
    return loaded ? *loaded : *wizard::StringFile::parse("");
  }();
  return table;
}

enum class Kind { WhiteColour, WhiteOnly, ColourOnly, BlackOnly, Film };

inline const char* kindName(Kind k) {
  static const char* names[] = {"white and colour", "white only", "colour only", "black only", "film"};
  return names[static_cast<int>(k)];
}

// A blue square at (150, 150) and a black one at (700, 600), 600 dpi, on a
// 2 x 2 inch platen.
inline const std::vector<printfile::testing::Square>& designSquares() {
  static const std::vector<printfile::testing::Square> squares = {
      {150, 150, 300, 0, 64, 255},
      {700, 600, 300, 0, 0, 0},
  };
  return squares;
}

inline _VEMRA_OPTION optionOf(Kind kind) {
  const int ink = kind == Kind::WhiteOnly    ? VEMRA_INK_WHITE_ONLY
                  : kind == Kind::ColourOnly ? VEMRA_INK_COLOR_ONLY
                  : kind == Kind::BlackOnly  ? VEMRA_INK_BLACK_ONLY
                                             : VEMRA_INK_WHITE_COLOR;
  _VEMRA_OPTION o = printfile::testing::testJobOption(ink, VEMRA_RESOLUTION_1212);
  std::snprintf(o.jobName, sizeof o.jobName, "%s", kindName(kind));
  if (kind == Kind::Film) {
    o.printMethod = VEMRA_METHOD_CUTSHEET;
    o.minimumWhite = 2;
  }
  return o;
}

// The print file of a kind, made once per build of the test program and kept
// in the build folder, so that the test processes share it (each test runs in
// a process of its own). It is kept only when made whole: a job the pipeline
// could not make (no driver folder, say) fails the test that asked for it,
// and the next run makes it again.
inline std::filesystem::path madePrintFile(Kind kind, int inches) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto built = fs::last_write_time("/proc/self/exe", ec).time_since_epoch().count();
  const fs::path folder = fs::path(VEMRA_BINARY_DIR) / "test-data" / "viewer";
  const fs::path file = folder / (std::to_string(static_cast<int>(kind)) + "-" + std::to_string(inches) + "in-" +
                                  std::to_string(built) + ".qovm");
  if (fs::exists(file, ec)) return file;
  fs::create_directories(folder, ec);
  const auto made = printfile::testing::makePipelineFile(optionOf(kind), 1, inches, inches, designSquares());
  // Whole: the job's start block, and its end block after it.
  const std::string_view bytes(reinterpret_cast<const char*>(made.bytes.data()), made.bytes.size());
  const auto start = bytes.find("\x1b|10@");
  if (start == std::string_view::npos || bytes.find("\x1b|10$", start) == std::string_view::npos) {
    ADD_FAILURE() << "the " << kindName(kind) << " print file could not be made";
    return file;  // not there: whatever opens it fails too
  }
  const fs::path partial = file.string() + ".partial-" + std::to_string(::getpid());
  std::ofstream out(partial, std::ios::binary);
  out.write(reinterpret_cast<const char*>(made.bytes.data()), static_cast<std::streamsize>(made.bytes.size()));
  out.close();
  if (!out) {
    fs::remove(partial, ec);
    ADD_FAILURE() << "the " << kindName(kind) << " print file could not be written";
    return file;
  }
  // Another process may have made it meanwhile, and the file carries the
  // time it was made: the first copy stays, so that every process reads the
  // same bytes under the name.
  if (::link(partial.c_str(), file.c_str()) != 0 && errno != EEXIST)
    ADD_FAILURE() << "the " << kindName(kind) << " print file could not be kept: " << std::strerror(errno);
  fs::remove(partial, ec);
  return file;
}

// Writes the print file of a kind into `folder` as `name`; its path.
inline std::filesystem::path writePrintFile(Kind kind, const std::filesystem::path& folder, const std::string& name,
                                            int inches = 2) {
  std::filesystem::create_directories(folder);
  const auto path = folder / name;
  std::filesystem::copy_file(madePrintFile(kind, inches), path, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(path, std::filesystem::perms(0644));
  return path;
}

// Sets the time stamp of a print file's driver settings (record 0x2D, body
// bytes 2-5, little-endian seconds since 1970); whether the record was found.
inline bool setJobTime(const std::filesystem::path& path, std::uint32_t seconds) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto at = bytes.find(std::string("##\x00\x2D", 4));
  if (at == std::string::npos) return false;
  file.clear();
  file.seekp(static_cast<std::streamoff>(at + 8 + 2));
  for (int shift = 0; shift < 32; shift += 8) file.put(static_cast<char>((seconds >> shift) & 0xFF));
  return static_cast<bool>(file);
}

// Makes a folder immutable (nothing in it can be deleted, even by root) or
// not again; false where the file system or the process cannot.
inline bool setImmutable(const std::filesystem::path& folder, bool immutable) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

// Sets the umask for a scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

// The bytes of a file.
inline std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A folder of its own per test process, removed at the end.
class TempFolder {
 public:
  explicit TempFolder(const std::string& what)
      : path_(std::filesystem::temp_directory_path() /
              ("vemra-viewer-" + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path path_;
};

}  // namespace vemra::viewer::testing
