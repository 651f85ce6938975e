// Halftoning as a client of libVemraApi calls it: a handle opened through the
// exported C names, lines in line records made by the library, and the
// BH13v4 types reading the table files of the build's driver folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vemra/halftoning.h"
#include "vemra/line_records.h"

namespace {

// A full-ink line must come out with a dot at each pixel in all five planes, and a line marked
// null must pass that mark on to its output.
TEST(LibraryHalftoning, VariableHandleHalftonesALineOfEveryPlane) {
  constexpr int kWidth = 100;
  LAYER_INFO layer = {1, 4, -1, 0, 1, 0};
  // Starts at 1 so that the 0 checked below must have been written by the open.
  int err = 1;
  void* h = OpenQOBinarizationParam(BINARIZATION_VARIABLE, RESOLUTION{0, 0}, 0, kWidth, 1, 0, 0, nullptr, 1, &layer, &err);
  ASSERT_EQ(err, 0);
  _LINE_ORDERING_DATA* in = QOAlloc_N_LineOrderingData(1, kWidth, 5, 1);
  // One bit a pixel, rounded up to whole bytes: (100 + 7) / 8 = 13. The last argument is 0 for
  // rows read as bytes, 1 for the 16-bit input rows.
  _LINE_ORDERING_DATA* out = QOAlloc_N_LineOrderingData(1, (kWidth + 7) / 8, 5, 0);
  for (int p = 0; p < 5; ++p) {
    for (int x = 0; x < kWidth; ++x) QOGet16bitData_LineOrdering(in, p)[x] = 0xFF00;
  }
  ASSERT_EQ(QOBinarization(h, in, out, 0), 0);
  EXPECT_EQ(QOGetBNULL_LineOrderingData(out), 0);
  for (int p = 0; p < 5; ++p) {
    const std::uint8_t* row = QOGetByteData_LineOrdering(out, p);
    EXPECT_EQ(std::vector<std::uint8_t>(row, row + 12), std::vector<std::uint8_t>(12, 0xFF));
    // 100 pixels fill 12 bytes and 4 bits; pixels go from the high bit down, so the last byte is
    // 0xF0 with its unused low bits clear.
    EXPECT_EQ(row[12], 0xF0);
  }
  // The first call left the output's null flag at 0, so the 1 read after this call comes from the
  // input's mark.
  QOSetBNULL_LineOrderingData(in, 1);
  ASSERT_EQ(QOBinarization_W(h, in, out, 1), 0);
  EXPECT_EQ(QOGetBNULL_LineOrderingData(out), 1);
  EXPECT_EQ(CloseQOBinarizationParam(h), 0);
  QOFree_N_LineOrderingData(in, 1);
  QOFree_N_LineOrderingData(out, 1);
}

TEST(LibraryHalftoning, TypeFiveReadsTheDriverFoldersTableFiles) {
  constexpr int kWidth = 30;
  LAYER_INFO layer = {1, 4, -1, 0, 1, 0};
  for (int horizontal : {0, 3}) {
    int err = 1;
    void* h = OpenQOBinarizationParam(BINARIZATION_BH13V4_V2W, RESOLUTION{horizontal, 0}, 0, kWidth, 1, 0, 0, nullptr, 1,
                                      &layer, &err);
    ASSERT_EQ(err, 0) << "the table files of " << (horizontal ? "1200" : "600") << " dpi";
    // At 1200 dpi across, each input pixel gives two output pixels: 30 become 60.
    const int outPixels = horizontal == 3 ? kWidth * 2 : kWidth;
    _LINE_ORDERING_DATA* in = QOAlloc_N_LineOrderingData(1, kWidth, 5, 1);
    // Two bits a pixel: 8 bytes for 30 pixels, 15 for 60.
    _LINE_ORDERING_DATA* out = QOAlloc_N_LineOrderingData(1, (outPixels * 2 + 7) / 8, 5, 0);
    for (int p = 0; p < 5; ++p) {
      for (int x = 0; x < kWidth; ++x) QOGet16bitData_LineOrdering(in, p)[x] = 0xFF00;
    }
    ASSERT_EQ(QOBinarization(h, in, out, 0), 0);
    for (int p = 0; p < 4; ++p) {
      const std::uint8_t* row = QOGetByteData_LineOrdering(out, p);
      // Four pixels a byte, the first in the top two bits: pixel 5 is in byte 1, shifted down by
      // 4. Full ink may give any dot size but none.
      for (int i = 0; i < outPixels; ++i) EXPECT_NE((row[i / 4] >> (6 - 2 * (i % 4))) & 3, 0) << p << " " << i;
    }
    EXPECT_EQ(CloseQOBinarizationParam(h), 0);
    QOFree_N_LineOrderingData(in, 1);
    QOFree_N_LineOrderingData(out, 1);
  }
}

TEST(LibraryHalftoning, UnknownTypeFailsTheOpen) {
  int err = 0;
  void* h = OpenQOBinarizationParam(static_cast<BINARIZATION_TYPE>(7), RESOLUTION{0, 0}, 0, 16, 1, 0, 0, nullptr, 0,
                                    nullptr, &err);
  // A failed open gives -1, not null, so a null check would miss it; there is no handle to close.
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(h), -1);
  EXPECT_EQ(err, QO_BIN_OPEN_FAILED);
}

}  // namespace
