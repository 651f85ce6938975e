// Test helper: a private folder for the files of an edit, hand-made print
// files written into it, and the raster records of a file by plane.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "printfile/bounded_run.h"
#include "printfile/print_file_builder.h"
#include "printfile/print_file_checker.h"

namespace vemra::testing {

class EditFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("vemra-edit-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  std::string write(const std::string& name, const FileSpec& spec) {
    writeFile(path(name), buildPrintFile(spec));
    return path(name);
  }
  // The file's structure; a test fails when the file is not sound.
  CheckedFile checked(const std::string& name) const {
    auto file = checkPrintFile(readFile(path(name)));
    EXPECT_EQ(file.error, "") << name;
    return file;
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
  // Names in the folder, so that a test sees that nothing was left behind.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  std::filesystem::path folder_;
};

// Runs a one-input editor (a plane conversion) from in to out, its output
// made and put in place through names (platform::FileNames; nullptr: the
// system's own).
template <typename Editor, typename Names, typename... Mode>
int convertWith(const Names& names, const std::string& in, const std::string& out, Mode... mode) {
  Editor editor;
  if constexpr (!std::is_null_pointer_v<Names>) editor.SetFileNames(names);
  int r = editor.Open(in.c_str(), out.c_str());
  if (r >= 0) r = editor.Process(mode...);
  const int closed = editor.Close();
  return r < 0 ? r : closed;
}
template <typename Editor, typename... Mode>
int convert(const std::string& in, const std::string& out, Mode... mode) {
  return convertWith<Editor>(nullptr, in, out, mode...);
}

// Makes a socket file at path (bound, then closed: the name stays).
inline void makeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// What an output path may name that is not a file: a folder, a FIFO, a
// socket, and where the test may make one (as root) a device node of its
// own with the null device's numbers.
struct NotAFile {
  const char* what;
  std::function<void(const std::string& path)> make;
};
inline std::vector<NotAFile> notAFileKinds() {
  std::vector<NotAFile> kinds = {
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }},
      {"a socket", [](const std::string& p) { makeSocket(p); }},
  };
  if (::geteuid() == 0) {
    kinds.push_back({"a device node", [](const std::string& p) {
                       ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
                     }});
  }
  return kinds;
}

// What a folder holds: each name with its kind, and a regular file's bytes,
// so that one comparison shows that an edit changed nothing.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
    if (S_ISREG(st.st_mode)) {
      const auto bytes = readFile(e.path().string());
      what += " " + std::string(bytes.begin(), bytes.end());
    } else if (S_ISLNK(st.st_mode)) {
      what += " -> " + std::filesystem::read_symlink(e.path()).string();
    }
    out[std::filesystem::relative(e.path(), folder).string()] = what;
  }
  return out;
}

// Raster records as (opcode, body) pairs, for byte-for-byte comparisons.
using Raster = std::pair<int, std::vector<std::uint8_t>>;
inline std::vector<Raster> rastersOf(const CheckedFile& file) {
  std::vector<Raster> out;
  for (const auto& r : file.rasters()) out.emplace_back(r.code, r.body);
  return out;
}
inline std::vector<Raster> rastersOf(const FileLayer& layer) {
  std::vector<Raster> out;
  for (const auto& r : layer.records) {
    if (checker_detail::isRaster(r.code)) out.emplace_back(r.code, r.body);
  }
  return out;
}
// Only the records whose opcode passes keep.
template <typename Keep>
std::vector<Raster> only(const std::vector<Raster>& rasters, Keep keep) {
  std::vector<Raster> out;
  for (const auto& r : rasters) {
    if (keep(r.first)) out.push_back(r);
  }
  return out;
}
inline bool isWhitePlane(int code) { return code >= 0x5B && code <= 0x64; }
inline bool isColourPlane(int code) { return code >= 0x57 && code <= 0x5A; }

// A one-layer layer of the given kind with bands of the planes it prints.
inline LayerSpec layerOf(bool colour, bool white, std::uint16_t firstLine, int lines, std::uint8_t seed = 1,
                         std::uint16_t dpi = 1200) {
  LayerSpec layer;
  layer.start = graphicStart(colour, white, dpi);
  for (int i = 0; i < lines; ++i) {
    const auto line = static_cast<std::uint16_t>(firstLine + i);
    auto add = [&](int opcode, int compression) {
      auto b = bands(opcode, line, 1, compression, static_cast<std::uint8_t>(seed + opcode));
      layer.bands.push_back(b[0]);
    };
    if (white) add(0x5B, 1);
    if (colour) {
      add(0x57, i % 3 == 0 ? 0 : 1);
      add(0x59, 1);
    }
  }
  return layer;
}

}  // namespace vemra::testing
