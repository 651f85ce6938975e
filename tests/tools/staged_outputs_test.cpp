// The programs in tools/ and the PPD writer write their files as the library
// does: each put at its name only whole, a link at the name replaced and never
// written through, and nothing left beside the outputs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A print file that carries a preview record (0x65) right after its start
// block, as the preview program reads it: 2432 zero bytes, the 32-byte start
// block, "##", the code, the length and the payload padded to 4 bytes.
std::string printFileWithPreview(const std::string& png) {
  std::string bytes(2432, '\0');
  bytes += std::string("\x1b|10@", 5) + std::string(27, '\0');
  bytes += std::string("##\x00\x65", 4);
  const auto length = static_cast<std::uint32_t>(png.size());
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((length >> shift) & 0xFF);
  bytes += png + std::string((4 - png.size() % 4) % 4, '\0');
  return bytes;
}

struct Tool {
  const char* what;
  std::string program;  // under the build folder
  // The arguments after the program, given the folder it writes into.
  std::string (*arguments)(const fs::path& folder);
  std::vector<std::string> outputs;  // the names it writes in the folder
  std::vector<std::string> beside;   // other names a link at which must stay as it is
};

void PrintTo(const Tool& tool, std::ostream* out) { *out << tool.what; }

const Tool kTools[] = {
    {"sample image", "/tools/sample-image/vemra-sample-image",
     [](const fs::path& f) { return (f / "sample.png").string() + " 16 16"; }, {"sample.png"}, {}},
    {"preview", "/tools/print-file-preview/vemra-preview",
     [](const fs::path& f) { return (f / "in.qovm").string() + " " + (f / "preview.png").string(); },
     {"preview.png"}, {}},
    {"ink planes", "/tools/ink-planes/vemra-ink-planes",
     [](const fs::path& f) {
       return std::string(VEMRA_SOURCE_DIR) + "/tests/tools/fixtures/swatches.png " + (f / "ink").string();
     },
     {"ink_C.pgm", "ink_K.pgm", "ink_M.pgm", "ink_W.pgm", "ink_Y.pgm"}, {}},
    {"PPD", "/filter/vemra-make-ppd", [](const fs::path& f) { return (f / "Vemra.ppd").string(); }, {"Vemra.ppd"},
     {}},
    {"driver tables", "/tools/driver-data/vemra-driver-data", [](const fs::path& f) { return f.string(); },
     {"Vemra.plist"}, {}},
    {"pictures", "/tools/mainte-resources/vemra-mainte-resources",
     [](const fs::path& f) { return "pictures " + f.string(); }, {"Impact3.png", "VemraMainte.png"}, {}},
    // The pattern was written under a name beside its own and renamed.
    {"test pattern", "/tools/mainte-resources/vemra-mainte-resources",
     [](const fs::path& f) { return "patterns " + f.string() + " ColorAdjust"; }, {"ColorAdjust.qovm"},
     {"ColorAdjust.qovm.partial"}},
};

// Each tool its own test, so that they run side by side.
class ToolOutputs : public ::testing::TestWithParam<Tool> {};

TEST_P(ToolOutputs, ALinkAtAnOutputIsReplacedNeverWrittenThrough) {
  const std::string build = VEMRA_BINARY_DIR;
  const fs::path root = fs::temp_directory_path() / ("vemra-tool-outputs-" + std::to_string(::getpid()));
  const Tool& tool = GetParam();
  const std::string program = build + tool.program;
  if (!fs::exists(program)) {
    std::printf("%s: not built here\n", tool.what);
    GTEST_SKIP();
  }
  const fs::path folder = root / "out";
  fs::remove_all(root);
  fs::create_directories(folder);
  // Gone however the test ends.
  const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(
      &root, [](const fs::path* p) { fs::remove_all(*p); });
  const fs::path victim = root / "victim";
  std::ofstream(victim) << "kept";
  if (tool.outputs[0] == "preview.png") std::ofstream(folder / "in.qovm") << printFileWithPreview("PNG bytes");
  for (const auto& name : tool.outputs) fs::create_symlink(victim, folder / name);
  for (const auto& name : tool.beside) fs::create_symlink(victim, folder / name);

  // The driver folder (the test's environment names it) for the tools that
  // read its tables.
  const std::string command = program + " " + tool.arguments(folder) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  EXPECT_EQ(read(victim), "kept");
  for (const auto& name : tool.outputs) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / name))) << name;
    EXPECT_GT(fs::file_size(folder / name), 0u) << name;
  }
  for (const auto& name : tool.beside) EXPECT_TRUE(fs::is_symlink(folder / name)) << name;
  if (tool.outputs[0] == "preview.png") {
    EXPECT_EQ(read(folder / "preview.png"), "PNG bytes");
  }
  // Whatever else the tool writes (the other driver tables and pictures),
  // no staged file is left beside it.
  for (const auto& name : namesIn(folder)) EXPECT_FALSE(name.starts_with(".vemra-")) << name;
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolOutputs, ::testing::ValuesIn(kTools), [](const auto& info) {
  std::string name;
  for (const char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

}  // namespace
