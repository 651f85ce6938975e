// A job in side-file making mode writes a transparency side file that a later
// job at the same resolution and page size accepts for applying.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "library/small_page_option.h"
#include "vemra/print_job.h"

namespace {

namespace fs = std::filesystem;
using vemra::testing::kSmallPageWidth;

TEST(SideFileJob, AMadeSideFileIsAcceptedByTheApplyingJob) {
  const fs::path path = fs::temp_directory_path() / ("vemra-side-" + std::to_string(::getpid()) + ".qovm");
  _VEMRA_OPTION making = vemra::testing::smallPageOption("side file");
  making.sideFileMode = VEMRA_SIDE_FILE_MAKE;
  std::snprintf(making.outputPath, sizeof making.outputPath, "%s", path.c_str());
  QZPrintJob* job = nullptr;
  ASSERT_EQ(QZOpenPrinter(&job, "Vemra", making), 0);
  // Left half dark, right half the bare garment.
  std::vector<std::uint8_t> band(std::size_t(kSmallPageWidth) * 20 * 3, 255);
  for (int y = 0; y < 20; ++y) std::memset(&band[std::size_t(y) * kSmallPageWidth * 3], 30, kSmallPageWidth * 3 / 2);
  EXPECT_EQ(QZProcessImage(job, QZ_PACK_SIZE(kSmallPageWidth, 20), band.data(), 0), 0);
  ASSERT_EQ(QZClosePrinter(job), 0);

  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GE(bytes.size(), 16u);

  _VEMRA_OPTION applying = vemra::testing::smallPageOption("applying");
  applying.sideFileMode = VEMRA_SIDE_FILE_APPLY;
  std::snprintf(applying.sideFilePath, sizeof applying.sideFilePath, "%s", path.c_str());
  EXPECT_EQ(Vemra_CheckOption(0, applying), 0);
  applying.resolution = VEMRA_RESOLUTION_1212;
  EXPECT_EQ(Vemra_CheckOption(0, applying), VEMRA_OPTION_SIDE_FILE_RESOLUTION);
  fs::remove(path);
}

}  // namespace
