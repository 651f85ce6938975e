// The preview functions as a client of libVemraApi calls them: a builder from
// the job's settings, bands, and the preview as RGB and as PNG in malloc'd buffers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "vemra/job_options.h"
#include "vemra/preview_image.h"

namespace {

std::uint32_t be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

TEST(LibraryPreview, AllWhite14x16PageGivesAWhitePreviewAndItsPng) {
  _VEMRA_OPTION o{};
  o.copies = 1;
  o.pageSize = 2;  // 14x16: 8400 x 9600 pixels, a 138 x 159 preview
  o.ink = VEMRA_INK_COLOR_ONLY;
  o.resolution = VEMRA_RESOLUTION_1212;
  o.mask = 1;
  o.inkVolume = 10;
  o.transparentColor = 0xFFFFFF;
  const PRINT_INFO print = Vemra_OptionToPrintInfo(o);
  const OUTPUT_INFO output = Vemra_OptionToOutputInfo(o, false);
  void* builder = OpenQOMakePreViewParam(8400, print, output);
  ASSERT_NE(builder, nullptr);
  std::vector<std::uint8_t> band(8400u * 600u * 3u, 255);
  for (int first = 0; first < 9600; first += 600) {
    EXPECT_EQ(QOMakePreview(builder, band.data(), nullptr, first, 600), 0);
  }
  EXPECT_EQ(QOMakePreview(builder, nullptr, nullptr, 0, 600), 0);
  EXPECT_EQ(QOResetMakePreviewParam(), 0);

  int32_t size = 0;
  std::uint8_t* rgb = nullptr;
  ASSERT_EQ(QOGetPreviewRAW(builder, &size, &rgb), 0);
  ASSERT_EQ(size, 138 * 159 * 3);
  for (int32_t i = 0; i < size; ++i) ASSERT_EQ(rgb[i], 255) << i;
  std::free(rgb);

  std::uint8_t* png = nullptr;
  ASSERT_EQ(QOGetPreviewPNG(builder, &size, &png), 0);
  ASSERT_GT(size, 33);
  const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  EXPECT_EQ(std::vector<std::uint8_t>(png, png + 8), std::vector<std::uint8_t>(signature, signature + 8));
  EXPECT_EQ(be32(png + 12), 0x49484452u);  // IHDR
  EXPECT_EQ(be32(png + 16), 138u);
  EXPECT_EQ(be32(png + 20), 159u);
  EXPECT_EQ(png[24], 8);  // bit depth
  EXPECT_EQ(png[25], 2);  // RGB
  std::free(png);
  EXPECT_EQ(CloseQOMakePreViewParam(builder), 0);
}

TEST(LibraryPreview, MissingBuilderOrPlaceIsRefused) {
  int32_t size = 0;
  std::uint8_t* out = nullptr;
  EXPECT_EQ(QOGetPreviewRAW(nullptr, &size, &out), QO_PREVIEW_NO_BUILDER);
  EXPECT_EQ(QOGetPreviewPNG(nullptr, &size, &out), QO_PREVIEW_NO_BUILDER);
  EXPECT_EQ(QOMakePreview(nullptr, nullptr, nullptr, 0, 1), 0);
  EXPECT_EQ(CloseQOMakePreViewParam(nullptr), 0);
}

}  // namespace
