// The extraction and PNG functions through libVemraApi's C interface: a C
// client extracts a print file that the library's own job functions wrote,
// under both exported names, and works its preview through the PNG functions.
// The preview stays in the build folder (test-output/) for a person to see.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "library/print_file_extract_client.h"
#include "library/small_page_option.h"
#include "vemra/job_options.h"
#include "vemra/print_file_tools.h"
#include "vemra/print_job.h"

namespace {

namespace fs = std::filesystem;

// Every setting the record reports, on the small page with white and colour.
_VEMRA_OPTION extractOption() {
  _VEMRA_OPTION o =
      vemra::testing::smallPageOption("extract client", VEMRA_INK_WHITE_COLOR, VEMRA_RESOLUTION_1212);
  o.copies = 3;
  o.platenHeightGiven = 1;
  o.platenHeightIndex = 2;
  o.highlight = 5;
  o.ecoMode = 1;
  o.pause = 1;
  o.pauseSpan = 10;
  o.transparentColorOn = 1;
  o.transparentColor = 0x336699;
  o.tolerance = 12;
  o.minimumWhite = 4;
  o.choke = 3;
  o.saturation = 15;
  o.brightness = 25;
  o.contrast = 30;
  o.cyanBalance = -2;
  o.magentaBalance = 1;
  o.yellowBalance = 3;
  o.blackBalance = -1;
  o.unidirectional = 1;
  return o;
}

// The design: a blue, a black and an orange square on white, in the top
// quarter of the page (the rest is left blank: it is not sent).
constexpr int kDesignLines = 1200;
std::vector<std::uint8_t> page() {
  constexpr int w = vemra::testing::kSmallPageWidth;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * kDesignLines * 3, 255);
  struct Square {
    int x, y, size;
    std::uint8_t r, g, b;
  };
  for (const Square s : {Square{600, 150, 600, 30, 90, 220}, Square{2400, 300, 600, 0, 0, 0},
                         Square{1500, 600, 450, 250, 140, 20}}) {
    for (int y = s.y; y < s.y + s.size; ++y) {
      for (int x = s.x; x < s.x + s.size; ++x) {
        std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * w + x) * 3;
        p[0] = s.r;
        p[1] = s.g;
        p[2] = s.b;
      }
    }
  }
  return rgb;
}

// Prints the page through the library's job functions into a file.
void printInto(const fs::path& path, const _VEMRA_OPTION& option) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), std::fclose);
  ASSERT_TRUE(out);
  QZPrintJob* job = nullptr;
  ASSERT_EQ(QZOpenPrinterFile(&job, out.get(), option), 0);
  const auto rgb = page();
  constexpr int w = vemra::testing::kSmallPageWidth;
  for (int first = 0; first < kDesignLines; first += 600) {
    ASSERT_EQ(QZProcessImage(job, QZ_PACK_SIZE(w, 600), rgb.data() + static_cast<std::size_t>(first) * w * 3, first),
              0);
  }
  ASSERT_EQ(QZClosePrinter(job), 0);
}

std::int32_t le32(const std::uint8_t* record, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | record[at + static_cast<std::size_t>(i)];
  return static_cast<std::int32_t>(v);
}

class LibraryExtract : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = fs::path(VEMRA_BINARY_DIR) / "test-output";
    fs::create_directories(folder_);
    // One print file per test process: ctest runs this suite's tests side by side.
    printFile_ = folder_ / ("extract-client-" + std::to_string(::getpid()) + ".qovm");
    printInto(printFile_, extractOption());
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove(printFile_, ignored);
  }
  static fs::path folder_, printFile_;
};
fs::path LibraryExtract::folder_, LibraryExtract::printFile_;

TEST_F(LibraryExtract, CClientReadsEveryFieldAtItsOffset) {
  ASSERT_EQ(Vemra_CheckOption(0, extractOption()), 0);
  const fs::path png = folder_ / "extract-preview.png";
  const ClientExtractReport report = clientExtract(printFile_.c_str(), png.c_str(), 0);
  ASSERT_EQ(report.familyCode, 0);
  ASSERT_EQ(report.modelCode, 0);
  EXPECT_EQ(std::memcmp(report.familyRecord, report.modelRecord, 220), 0);  // one function, two names

  const std::uint8_t* r = report.familyRecord;
  EXPECT_STREQ(reinterpret_cast<const char*>(r), "extract client");
  EXPECT_STREQ(report.jobName, "extract client");
  const std::string date(reinterpret_cast<const char*>(r + 128));
  EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{2}/\d{2}/\d{4} \d{2}:\d{2})"))) << date;
  EXPECT_EQ(r[148], 0);  // on the garment
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 149), 8), std::string("7 x 8\0\0\0", 8));
  EXPECT_EQ(r[157], 1);
  EXPECT_EQ(r[158], 2);
  EXPECT_EQ(r[159], 2);  // white and colour
  EXPECT_EQ(report.inkSet, 2);
  EXPECT_EQ(r[160], 1);  // eco
  EXPECT_EQ(r[161], 1);  // 1200 x 1200
  EXPECT_EQ(r[162], 5);
  EXPECT_EQ(r[163], 3);
  EXPECT_EQ(r[164], 10);
  EXPECT_EQ(r[165], 0);  // no double print: no enhanced black
  EXPECT_GT(le32(r, 166), 0);
  EXPECT_EQ(le32(r, 166), report.printTime);
  EXPECT_EQ(le32(r, 170), Vemra_GetWhiteness(extractOption()));
  EXPECT_EQ(r[174], 0);
  EXPECT_EQ(r[175], 0);
  EXPECT_EQ(r[176], 1);  // pause on the colour layer
  EXPECT_EQ(r[177], 10);
  EXPECT_EQ(r[178], 0);  // material black off
  EXPECT_EQ(r[179], 0);
  EXPECT_EQ(r[180], 1);
  EXPECT_EQ(le32(r, 181), 0x336699);
  EXPECT_EQ(report.transparentColor, 0x336699u);
  EXPECT_EQ(r[185], 12);
  EXPECT_EQ(r[186], 4);
  EXPECT_EQ(r[187], 3);
  EXPECT_EQ(r[188], 15);
  EXPECT_EQ(r[189], 25);
  EXPECT_EQ(r[190], 30);
  EXPECT_EQ(le32(r, 191), -2);
  EXPECT_EQ(report.cyanBalance, -2);
  EXPECT_EQ(le32(r, 195), 1);
  EXPECT_EQ(le32(r, 199), 3);
  EXPECT_EQ(le32(r, 203), -1);
  EXPECT_EQ(r[207], 1);
  EXPECT_GT(le32(r, 208), 0);
  EXPECT_GT(le32(r, 212), 0);
  EXPECT_EQ(le32(r, 208), report.colourInk);
  EXPECT_EQ(le32(r, 212), report.whiteInk);
  EXPECT_EQ(le32(r, 216), 3);
  EXPECT_EQ(report.printCount, 3);

  // The preview: the 7 x 8 inch platen at 150 pixels an inch, with alpha.
  std::int32_t width = 0, height = 0, channels = 0, dpi = 0;
  const fs::path half = folder_ / "extract-preview-half.png";
  ASSERT_EQ(clientHalvePng(png.c_str(), half.c_str(), &width, &height, &channels, &dpi), 0);
  EXPECT_EQ(width, (7 * 1200 / 4 + 7) / 8 * 4);  // one-bit dots: the line of 2100 bytes as 1052 pixels
  EXPECT_EQ(height, 8 * 150);
  EXPECT_EQ(channels, 4);
  EXPECT_EQ(dpi, 150);
  ImageRecord halved{};
  ASSERT_TRUE(LoadPNG(half.c_str(), &halved));
  EXPECT_EQ(halved.width, width / 2);
  EXPECT_EQ(halved.height, height / 2);
  std::free(halved.data);
}

TEST_F(LibraryExtract, LimitsAndCodesThroughTheCInterface) {
  const fs::path png = folder_ / "extract-preview-small.png";
  const std::uint64_t box = (std::uint64_t(200) << 32) | 200;
  EXPECT_EQ(clientExtract(printFile_.c_str(), png.c_str(), box).familyCode, 0);
  ImageRecord image{};
  ASSERT_TRUE(LoadPNG(png.c_str(), &image));
  EXPECT_EQ(image.height, 200);  // 8 inches high limit the 7 x 8 picture
  EXPECT_EQ(image.width, 200 * 1052 / 1200);
  std::free(image.data);

  EXTRACT_INFO info{};
  EXPECT_EQ(QZExtractData("/nonexistent.qovm", &info, nullptr, 0), QZ_EXTRACT_UNREADABLE);
  EXPECT_EQ(VemraExtractData(printFile_.c_str(), &info, "preview.jpeg", 0), QZ_EXTRACT_PNG_NAME);
  EXPECT_EQ(QZExtractData(printFile_.c_str(), &info, "/nonexistent/folder/p.png", 0), QZ_EXTRACT_PNG_WRITE);
  EXPECT_FALSE(CheckPNG(printFile_.c_str()));
  EXPECT_FALSE(LoadPNG(printFile_.c_str(), &image));
  EXPECT_FALSE(LoadPNG(png.c_str(), nullptr));
  EXPECT_FALSE(SavePNG(png.c_str(), nullptr));
  EXPECT_FALSE(ResizeImage(nullptr, &image));
}

}  // namespace
