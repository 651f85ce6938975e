// The extraction: the 220-byte record byte by byte from a hand-built file
// whose every setting has a value of its own, the preview's size and
// resolution under the caller's limits, and each failure code.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "comm/scoped_time_zone.h"
#include "printfile/bounded_run.h"
#include "printfile/extract.h"
#include "printfile/hand_built_files.h"
#include "printfile/png_image.h"
#include "printfile/reader_fixture.h"

namespace vemra::printfile {
namespace {

using testing::GraphicStartFields;
using testing::PrintFileBuilder;
using testing::ScratchFile;

// The record as the table lays it out, written here byte by byte.
std::vector<std::uint8_t> expectedRecord() {
  std::vector<std::uint8_t> r(220, 0);
  auto text = [&](std::size_t at, const char* s) { std::memcpy(r.data() + at, s, std::strlen(s)); };
  auto le32 = [&](std::size_t at, std::int32_t v) {
    for (std::size_t i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
  };
  text(0, "three graphics");
  text(128, "14/11/2023 22:13");
  r[148] = 2;             // sheet
  text(149, "16x18 pl");  // 8 bytes, no terminator
  r[157] = 1;
  r[158] = 5;
  r[159] = 2;  // white and colour
  r[160] = 1;  // eco
  r[161] = 1;  // 1200 x 1200
  r[162] = 9;
  r[163] = 4;
  r[164] = 7;
  r[165] = 2;
  le32(166, 1940);
  le32(170, 400);
  r[174] = 1;
  r[175] = 40;
  r[176] = 1;
  r[177] = 30;
  r[178] = 1;  // black-ink setting 0
  r[179] = 1;  // multi-pass 2
  r[180] = 1;
  le32(181, 0x332211);
  r[185] = 15;
  r[186] = 6;
  r[187] = 5;
  r[188] = 11;
  r[189] = 22;
  r[190] = 12;
  le32(191, -2);
  le32(195, 3);
  le32(199, -1);
  le32(203, -5);
  r[207] = 1;
  le32(208, 44);
  le32(212, 33);
  le32(216, 12);
  return r;
}

class Extract : public ::testing::Test {
 protected:
  void SetUp() override { file_.write(testing::threeGraphics("16x18 platen")); }
  int extract(EXTRACT_INFO* info, const char* png, std::uint64_t maxSize = 0) {
    return extractData(file_.string().c_str(), info, png, maxSize);
  }
  ScratchFile file_;
  ScratchFile png_{".png"};
};

TEST_F(Extract, FillsEveryFieldOfTheRecord) {
  QzBidi::test::ScopedTimeZone utc("UTC");
  EXTRACT_INFO info;
  std::memset(&info, 0xCC, sizeof info);
  ASSERT_EQ(extract(&info, nullptr), 0);
  std::vector<std::uint8_t> got(sizeof info);
  std::memcpy(got.data(), &info, sizeof info);
  const auto expected = expectedRecord();
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "byte " << i;
}

TEST_F(Extract, WritesThePreviewAtItsOwnSizeOrWithinTheLimits) {
  struct Row {
    std::uint64_t maxSize;
    int width, height, dpi;
  };
  // The bitmap is 300 x 450 (2 x 3 inches at 150 pixels an inch).
  for (const Row r : {Row{0, 300, 450, 150}, Row{100, 100, 150, 50}, Row{std::uint64_t(90) << 32, 60, 90, 30},
                      Row{(std::uint64_t(900) << 32) | 600, 300, 450, 150}}) {
    ASSERT_EQ(extract(nullptr, png_.string().c_str(), r.maxSize), 0);
    PngImage image;
    ASSERT_TRUE(loadPng(png_.string().c_str(), image));
    EXPECT_EQ(image.width, r.width) << r.maxSize;
    EXPECT_EQ(image.height, r.height) << r.maxSize;
    EXPECT_EQ(image.channels, 4);
    EXPECT_TRUE(image.hasDpi);
    EXPECT_EQ(image.dpiX, r.dpi);
    EXPECT_EQ(image.dpiY, r.dpi);
  }
}

TEST(ExtractPreview, TwoBitFilesHaveTheirWidthHalvedAndAreNeverScaledUp) {
  GraphicStartFields g;
  g.dotModes = 1;
  ScratchFile file, png(".png");
  file.write(PrintFileBuilder().header(0x10, 1, 1).graphicStart(g).compression(0).graphicEnd().finish().bytes);
  // A picture of 150 x 150 (of a 300-column bitmap), whatever room the
  // limits leave past it; a smaller limit scales it down.
  const struct {
    std::uint64_t maxSize;
    int width, height;
  } rows[] = {{0, 150, 150},
              {(std::uint64_t(600) << 32) | 600, 150, 150},
              {1000, 150, 150},
              {std::uint64_t(65535) << 32, 150, 150},
              {75, 75, 75}};
  for (const auto& r : rows) {
    ASSERT_EQ(extractData(file.string().c_str(), nullptr, png.string().c_str(), r.maxSize), 0) << r.maxSize;
    PngImage image;
    ASSERT_TRUE(loadPng(png.string().c_str(), image));
    EXPECT_EQ(image.width, r.width) << r.maxSize;
    EXPECT_EQ(image.height, r.height) << r.maxSize;
    EXPECT_EQ(image.dpiX, 150 * r.width / 150) << r.maxSize;
  }
}

TEST(ExtractPreview, LowerResolutionsStillGiveTheirTrueSize) {
  // A 600 x 600 dpi file: its preview is as many inches wide as its platen.
  GraphicStartFields g;
  g.dpiX = g.dpiY = 600;
  ScratchFile file, png(".png");
  file.write(PrintFileBuilder().header(0x10, 2, 1).graphicStart(g).compression(0).graphicEnd().finish().bytes);
  ASSERT_EQ(extractData(file.string().c_str(), nullptr, png.string().c_str(), 0), 0);
  PngImage image;
  ASSERT_TRUE(loadPng(png.string().c_str(), image));
  EXPECT_EQ(image.width, 300);
  EXPECT_EQ(image.dpiX, 150);
  EXPECT_EQ(image.dpiY, 150);
}

TEST_F(Extract, PngNameAndWriteFailures) {
  EXTRACT_INFO info{};
  // Any case of ".png" will do.
  ScratchFile upper(".PNG");
  EXPECT_EQ(extract(&info, upper.string().c_str()), 0);
  EXPECT_TRUE(checkPng(upper.string().c_str()));
  // Another name fails after the record is filled.
  std::memset(&info, 0, sizeof info);
  EXPECT_EQ(extract(&info, "/tmp/preview.jpg"), QZ_EXTRACT_PNG_NAME);
  EXPECT_STREQ(info.jobName, "three graphics");
  EXPECT_EQ(extract(&info, "/tmp/preview"), QZ_EXTRACT_PNG_NAME);
  EXPECT_EQ(extract(&info, "/nonexistent/folder/preview.png"), QZ_EXTRACT_PNG_WRITE);
  EXPECT_FALSE(std::filesystem::exists("/nonexistent/folder/preview.png"));
}

// The preview is written as the edits write their outputs (the refusals are
// with every editor's in edit_files_test.cpp): a file that stood at its path
// stays when the preview cannot be written, and a link there is replaced,
// never written through.
TEST_F(Extract, APreviewThatCannotBeWrittenLeavesTheFileThatStoodAndALinkIsNotFollowed) {
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  ScratchFile victim(".png");
  victim.write(old);
  std::filesystem::create_symlink(victim.path(), png_.path());
  ASSERT_EQ(extract(nullptr, png_.string().c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(png_.path())));
  EXPECT_TRUE(checkPng(png_.string().c_str()));
  std::ifstream kept(victim.path(), std::ios::binary);
  EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(kept), {}), old);
  // Too large to write within the file-size limit: the old preview stays.
  const auto before = std::filesystem::file_size(png_.path());
  const int code = vemra::testing::runBounded([&] {
    const rlimit small{before / 2, before / 2};
    ::setrlimit(RLIMIT_FSIZE, &small);
    return extract(nullptr, png_.string().c_str());
  });
  EXPECT_EQ(code, QZ_EXTRACT_PNG_WRITE);
  EXPECT_EQ(std::filesystem::file_size(png_.path()), before);
  EXPECT_TRUE(checkPng(png_.string().c_str()));
}

TEST(ExtractFailures, UnreadableFilesAndFilesWithNothingToShow) {
  EXTRACT_INFO info;
  std::memset(&info, 0xCC, sizeof info);
  EXPECT_EQ(extractData("/nonexistent/file.qovm", &info, nullptr, 0), QZ_EXTRACT_UNREADABLE);
  EXPECT_EQ(extractData(nullptr, &info, nullptr, 0), QZ_EXTRACT_UNREADABLE);
  ScratchFile broken, empty;
  broken.write(PrintFileBuilder().header().bytes);  // no job end
  EXPECT_EQ(extractData(broken.string().c_str(), &info, nullptr, 0), QZ_EXTRACT_UNREADABLE);
  empty.write(PrintFileBuilder().header().finish().bytes);  // no graphic
  EXPECT_EQ(extractData(empty.string().c_str(), &info, nullptr, 0), QZ_EXTRACT_NOTHING_TO_SHOW);
  // The record is only written once the file loaded and rendered.
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&info)[0], 0xCC);
}

TEST(ExtractFailures, AFileWithoutDateLeavesTheDateEmpty) {
  ScratchFile file;
  auto b = PrintFileBuilder().startBlock().platen(1, 1);
  file.write(b.graphicStart({}).compression(0).graphicEnd().finish().bytes);
  EXTRACT_INFO info;
  std::memset(&info, 0xCC, sizeof info);
  ASSERT_EQ(extractData(file.string().c_str(), &info, nullptr, 0), 0);
  EXPECT_EQ(std::string(info.jobDate, sizeof info.jobDate), std::string(20, '\0'));
}

}  // namespace
}  // namespace vemra::printfile
