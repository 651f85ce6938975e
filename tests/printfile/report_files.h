// Test helper: the hand-written report files and a private folder for the
// reports a test writes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace vemra::testing {

// Binary mode keeps every byte as written, so line endings count in a comparison; a path that
// cannot be opened gives an empty string.
inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Golden(const std::string& name) {
  return ReadText(std::filesystem::path(VEMRA_SOURCE_DIR) / "tests/printfile/golden" / name);
}

class ReportFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // Parameterised tests have slashes in their names: "A/B" becomes "A_B", since a slash would
    // nest folders and TearDown would remove only the innermost.
    for (char& c : name)
      if (c == '/') c = '_';
    folder_ = std::filesystem::temp_directory_path() / ("vemra-report-" + std::to_string(::getpid()) + "-" + name);
    // Clears what a killed run with the same process id may have left; a missing folder is no
    // error.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  std::filesystem::path folder_;
};

}  // namespace vemra::testing
