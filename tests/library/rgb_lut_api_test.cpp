// RGB look-up tables and line records as a client of libVemraApi calls them:
// through the exported C names only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vemra/line_records.h"
#include "vemra/rgb_lut.h"

namespace {

// An 8-bit identity table of kind 1, byte by byte.
std::string writeIdentityTable() {
  std::vector<std::uint8_t> b(116, 0);
  // Sixteen bytes are the 15 characters and their terminating zero.
  std::memcpy(b.data(), "Quolte LUT File", 16);
  b[32] = 1;
  b[36] = 8;
  // The first channel varies slowest. Node (1, 2, 16) holds 16, 32, 255 at byte 116 + 3 * (289 +
  // 34 + 16) = 1133; the last node is 255 because 256 does not fit a byte.
  for (int i = 0; i < 17; ++i)
    for (int j = 0; j < 17; ++j)
      for (int k = 0; k < 17; ++k)
        for (int n : {i, j, k}) b.push_back(static_cast<std::uint8_t>(n == 16 ? 255 : 16 * n));
  const auto path = std::filesystem::temp_directory_path() / ("vemra-rgblut-api-" + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return path.string();
}

TEST(LibraryRgbLut, OpenConvertAdjustClose) {
  const std::string path = writeIdentityTable();
  std::int32_t error = 1;
  void* lut = OpenQOLutParam(path.c_str(), 1, &error);
  // Removed before the first assertion, so a failed open leaves no file behind.
  std::filesystem::remove(path);
  ASSERT_NE(lut, reinterpret_cast<void*>(-1));
  EXPECT_EQ(error, 0);
  // Two RGB pixels whose values all occur at grid nodes, such as 128 = 16 * 8, so exact equality
  // can be expected.
  const std::uint8_t in[6] = {0, 128, 255, 32, 64, 96};
  std::uint8_t out[6] = {};
  ASSERT_EQ(QOLut(lut, in, out, 2), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 6), std::vector<std::uint8_t>(in, in + 6));
  const std::uint16_t curve[256] = {};
  EXPECT_EQ(QOAdjustLUT(lut, curve, 16), -709);  // a 16-bit curve on an 8-bit table
  EXPECT_EQ(CloseQOLutParam(lut), 0);

  // A failed open returns -1, not null, and closing that handle is refused too.
  EXPECT_EQ(OpenQOLutParam("/nonexistent.qol", 0, &error), reinterpret_cast<void*>(-1));
  EXPECT_EQ(error, -701);
  EXPECT_EQ(CloseQOLutParam(reinterpret_cast<void*>(-1)), -605);
  EXPECT_EQ(QOLut(nullptr, in, out, 1), -707);
}

TEST(LibraryLineRecords, CopyAndResetThroughTheCInterface) {
  _LINE_ORDERING_DATA* src = QOAlloc_N_LineOrderingData(1, 4, 5, 1);
  _LINE_ORDERING_DATA* dst = QOAlloc_N_LineOrderingData(1, 4, 2, 1);
  ASSERT_NE(src, nullptr);
  QOGet16bitData_LineOrdering(src, 3)[2] = 0xFF00;
  // Source planes 3 and 4 fill the two planes of dst, so the sample set in plane 3 is read back
  // from plane 0.
  EXPECT_EQ(QOCopyLineOrderingDataPlanes(dst, src, 3, 4), 0);
  EXPECT_EQ(QOGet16bitData_LineOrdering(dst, 0)[2], 0xFF00);
  // A whole copy is refused because the records have 5 and 2 planes.
  EXPECT_EQ(QOCopyLineOrderingData(dst, src), -228);
  EXPECT_EQ(QOReset_N_LineOrderingData(dst, 1), 0);
  EXPECT_EQ(QOGet16bitData_LineOrdering(dst, 0)[2], 0);
  EXPECT_EQ(QOFree_N_LineOrderingData(src, 1), 0);
  EXPECT_EQ(QOFree_N_LineOrderingData(dst, 1), 0);
}

}  // namespace
