// The PNG-to-ink-planes program run on a fixture of swatches (paper white,
// black, red, a small gradient): five 16-bit PGM files, ink shown dark.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Pgm {
  int width = 0, height = 0, maxval = 0;
  std::vector<std::uint16_t> samples;
  // Ink at (x, y) on 0 .. 65535 (the file shows ink dark).
  int ink(int x, int y) const { return 65535 - samples[static_cast<std::size_t>(y * width + x)]; }
};

Pgm readPgm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Pgm p;
  std::string magic;
  in >> magic >> p.width >> p.height >> p.maxval;
  in.get();
  EXPECT_EQ(magic, "P5");
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes.size(), static_cast<std::size_t>(p.width * p.height * 2)) << path;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) p.samples.push_back(static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1]));
  return p;
}

class InkPlanes : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  int run(const std::string& options) {
    const std::string cmd = std::string(VEMRA_BINARY_DIR) + "/tools/ink-planes/vemra-ink-planes " + options + " " +
                            VEMRA_SOURCE_DIR + "/tests/tools/fixtures/swatches.png " + prefix() + " 2>/dev/null";
    return std::system(cmd.c_str());
  }
  std::string prefix() const { return (dir_ / "out").string(); }
  Pgm plane(const char* name) const { return readPgm(prefix() + "_" + name + ".pgm"); }
  std::filesystem::path dir_ = std::filesystem::temp_directory_path() / ("vemra-inkplanes-" + std::to_string(::getpid()));
};

TEST_F(InkPlanes, WritesFiveSixteenBitPlanesOfTheSwatches) {
  ASSERT_EQ(run("--white 2"), 0);
  const Pgm k = plane("K"), y = plane("Y"), c = plane("C"), m = plane("M"), w = plane("W");
  for (const Pgm* p : {&k, &y, &c, &m, &w}) {
    EXPECT_EQ(p->width, 16);
    EXPECT_EQ(p->height, 8);
    EXPECT_EQ(p->maxval, 65535);
  }
  // Paper white (columns 0-3): no ink at all.
  for (const Pgm* p : {&k, &y, &c, &m, &w}) EXPECT_EQ(p->ink(1, 3), 0);
  // Black (4-7): black ink; red (8-11): yellow and magenta, little cyan; both on white.
  EXPECT_GT(k.ink(5, 3), 50000);
  EXPECT_GT(y.ink(9, 3), 30000);
  EXPECT_GT(m.ink(9, 3), 30000);
  EXPECT_LT(c.ink(9, 3), 10000);
  EXPECT_GT(w.ink(9, 3), 30000);
}

TEST_F(InkPlanes, WithoutWhiteTheWhitePlaneIsEmptyAndBadArgumentsFail) {
  ASSERT_EQ(run("--no-white --hr"), 0);
  const Pgm w = plane("W");
  for (int x = 0; x < 16; ++x) EXPECT_EQ(w.ink(x, 0), 0);
  EXPECT_GT(plane("K").ink(5, 0), 30000);
  EXPECT_NE(run("--bogus"), 0);
  EXPECT_NE(run("--driver /nonexistent/"), 0);
}

}  // namespace
