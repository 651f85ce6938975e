// Line records: zeroed allocation, blank and shape rules of the copies, reset,
// and the point-ordered buffers' free codes.
#include "pipeline/stream/line_records.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vemra::pipeline {
namespace {

// Exercises the line-ordering and point-ordering buffers through their allocation, copy, reset and
// free calls, checking both the result codes and the stored samples. The tests fill records with a
// pattern that gives each plane and position its own value at the sizes used here, so a single
// sample shows which record and plane it came from. Destinations start out zeroed or hold a
// pattern with another base, which is how a refused or skipped copy is told from one that ran.
void fill(const _LINE_ORDERING_DATA& line, uint16_t base) {
  for (int32_t p = 0; p < line.ColorNum; ++p)
    for (int32_t i = 0; i < line.DataSize; ++i) {
      if (line.B16bit)
        line.pData16[p][i] = static_cast<uint16_t>(base + p * 100 + i);
      else
        line.pData[p][i] = static_cast<uint8_t>(base + p * 10 + i);
    }
}

TEST(LineRecords, AllocatesZeroedPlanesWithFlagsClear) {
  // Both sample widths are run because each plane accessor serves one width and returns null for
  // the other.
  for (int8_t sixteen : {0, 1}) {
    // Count, size and plane number all differ, so swapped arguments would show up in the getters.
    LineRecords lines(3, 7, 5, sixteen);
    for (int32_t i = 0; i < 3; ++i) {
      const auto& line = lines[i];
      EXPECT_EQ(QOGetDataSize_LineOrdering(&line), 7);
      EXPECT_EQ(QOGetColorNum_LineOrdering(&line), 5);
      EXPECT_EQ(QOGetB16bit_LineOrderingData(&line), sixteen);
      EXPECT_EQ(QOGetBNULL_LineOrderingData(&line), 0);
      EXPECT_EQ(QOGetInvalid_LineOrderingData(&line), 0);
      for (int32_t p = 0; p < 5; ++p)
        for (int32_t s = 0; s < 7; ++s)
          EXPECT_EQ(sixteen ? QOGet16bitData_LineOrdering(&line, p)[s] : QOGetByteData_LineOrdering(&line, p)[s], 0);
      // The accessor of the other sample width, and planes outside the record, give nothing.
      EXPECT_EQ(sixteen ? static_cast<void*>(QOGetByteData_LineOrdering(&line, 0))
                        : static_cast<void*>(QOGet16bitData_LineOrdering(&line, 0)),
                nullptr);
      // Plane 5 is one past the last of planes 0 to 4. In the 16-bit round the index alone decides
      // the null; in the 8-bit round the width already does.
      EXPECT_EQ(QOGet16bitData_LineOrdering(&line, 5), nullptr);
      EXPECT_EQ(QOGetByteData_LineOrdering(&line, -1), nullptr);
    }
  }
}

TEST(LineRecords, PlanesOfAllRecordsAreDistinct) {
  LineRecords lines(2, 3, 4, true);
  fill(lines[0], 1);
  // Record 1 is filled after record 0, so shared or overlapping planes would replace the 303
  // expected in record 0's last sample.
  fill(lines[1], 1000);
  EXPECT_EQ(lines[0].pData16[3][2], 1 + 300 + 2);
  EXPECT_EQ(lines[1].pData16[0][0], 1000);
}

TEST(LineRecords, RefusesBadSizes) {
  EXPECT_EQ(QOAlloc_N_LineOrderingData(0, 10, 4, 1), nullptr);
  EXPECT_EQ(QOAlloc_N_LineOrderingData(1, -1, 4, 1), nullptr);
  EXPECT_EQ(QOAlloc_N_LineOrderingData(1, 10, 0, 1), nullptr);
  // The product of these three is close to 2 to the 93rd, beyond even 64-bit arithmetic, and the
  // allocation must answer null rather than use a wrapped size.
  EXPECT_EQ(QOAlloc_N_LineOrderingData(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 1), nullptr);
  EXPECT_EQ(QOFree_N_LineOrderingData(nullptr, 1), QO_LINE_FREE_NULL);
}

TEST(LineRecords, CopyOfABlankSourceCopiesOnlyTheFlag) {
  LineRecords src(1, 4, 4, true), dst(1, 4, 4, true);
  fill(src[0], 5);
  fill(dst[0], 9);
  // With the source marked blank, the destination takes the flag but keeps its own sample, 9 + 200
  // + 3 = 212, not the source's 208.
  src[0].BNULL = 1;
  ASSERT_EQ(QOCopyLineOrderingData(&dst[0], &src[0]), 0);
  EXPECT_EQ(dst[0].BNULL, 1);
  EXPECT_EQ(dst[0].pData16[2][3], 9 + 200 + 3);

  // With the flag cleared the same pair copies in full: the sample becomes 208 and the
  // destination's blank flag returns to 0.
  src[0].BNULL = 0;
  ASSERT_EQ(QOCopyLineOrderingData(&dst[0], &src[0]), 0);
  EXPECT_EQ(dst[0].BNULL, 0);
  EXPECT_EQ(dst[0].pData16[2][3], 5 + 200 + 3);
}

TEST(LineRecords, WholeCopyRefusesDifferentShapesAndCopiesNothing) {
  struct Case {
    int32_t size, colours;
    bool sixteen;
  };
  // Each case differs from the 4 x 4, 16-bit source in one property: sample width, data size or
  // colour count.
  for (const Case c : {Case{4, 4, false}, Case{5, 4, true}, Case{4, 5, true}}) {
    LineRecords src(1, 4, 4, true), dst(1, c.size, c.colours, c.sixteen);
    fill(src[0], 3);
    // A blank source would otherwise pass on its flag, so the destination's flag staying 0 shows
    // that the shape is checked first.
    src[0].BNULL = 1;
    EXPECT_EQ(QOCopyLineOrderingData(&dst[0], &src[0]), QO_LINE_COPY_SHAPE);
    EXPECT_EQ(dst[0].BNULL, 0);
  }
  LineRecords one(1, 4, 4, true);
  EXPECT_EQ(QOCopyLineOrderingData(&one[0], nullptr), QO_LINE_COPY_NULL);
}

TEST(LineRecords, PlaneRangeCopyTakesPlanesFirstToLast) {
  LineRecords src(1, 6, 5, false), dst(1, 6, 2, false);
  fill(src[0], 0);
  // The range includes both ends: source planes 2 and 3 land in destination planes 0 and 1, so the
  // destination needs 3 - 2 + 1 = 2 planes.
  ASSERT_EQ(QOCopyLineOrderingData(&dst[0], &src[0], 2, 3), 0);
  EXPECT_EQ(dst[0].pData[0][1], 20 + 1);
  EXPECT_EQ(dst[0].pData[1][5], 30 + 5);
}

TEST(LineRecords, PlaneRangeCopyRefusesMismatchedShapes) {
  struct Case {
    int32_t dstSize, dstColours;
    bool dstSixteen;
    int32_t first, last;
  };
  const Case cases[] = {
      {6, 3, false, 2, 3},  // destination colour count is not last - first + 1
      {6, 2, true, 2, 3},   // sample widths differ
      {7, 2, false, 2, 3},  // data sizes differ
      {6, 2, false, 4, 5},  // range past the source's last plane
      {6, 2, false, -1, 0}, // range before the first plane
  };
  for (const Case& c : cases) {
    LineRecords src(1, 6, 5, false), dst(1, c.dstSize, c.dstColours, c.dstSixteen);
    // Base 1 leaves no zero in the source, so a zero in the destination means nothing was copied.
    fill(src[0], 1);
    EXPECT_EQ(QOCopyLineOrderingData(&dst[0], &src[0], c.first, c.last), QO_LINE_COPY_PLANES_SHAPE);
    EXPECT_EQ(c.dstSixteen ? dst[0].pData16[0][0] : dst[0].pData[0][0], 0);
  }
  LineRecords dst(1, 6, 2, false);
  EXPECT_EQ(QOCopyLineOrderingData(&dst[0], nullptr, 0, 1), QO_LINE_COPY_PLANES_NULL);
}

TEST(LineRecords, ResetClearsFlagsAndZeroesPlanes) {
  LineRecords lines(2, 5, 5, true);
  for (int32_t i = 0; i < 2; ++i) {
    // Base 7 makes every sample nonzero before the reset, so the zeros checked below can only come
    // from it.
    fill(lines[i], 7);
    QOSetBNULL_LineOrderingData(&lines[i], 1);
    QOSetInvalid_LineOrderingData(&lines[i], 1);
  }
  ASSERT_EQ(QOReset_N_LineOrderingData(lines.get(), 2), 0);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(lines[i].BNULL, 0);
    EXPECT_EQ(lines[i].Invalid, 0);
    for (int32_t p = 0; p < 5; ++p)
      for (uint16_t v : plane16(lines[i], p)) EXPECT_EQ(v, 0);
  }
  EXPECT_EQ(QOReset_N_LineOrderingData(nullptr, 1), QO_LINE_RESET_NULL);
}

TEST(PointOrdering, AllocatesZeroedBuffersAndReportsFreeFaults) {
  _POINT_ORDERING_DATA* data = QOAlloc_NLine_PointOrderingData(3, 10, 5);
  ASSERT_NE(data, nullptr);
  for (int i = 0; i < 3; ++i) {
    // The byte size is the product of the last two arguments, 10 x 5 = 50.
    EXPECT_EQ(QOGetByteSize_PointOrdering(&data[i]), 50u);
    EXPECT_EQ(QOGetBNULL_PointOrderingData(&data[i]), 0);
    for (uint32_t b = 0; b < 50; ++b) EXPECT_EQ(QOGetByteData_PointOrdering(&data[i])[b], 0);
  }
  EXPECT_EQ(QOFree_NLine_PointOrderingData(data, 3), 0);

  data = QOAlloc_NLine_PointOrderingData(2, 4, 4);
  ASSERT_NE(data, nullptr);
  // Releasing this buffer here requires that it came from the C heap; the pointer is then nulled
  // so that it is not freed a second time. The free call reports the absent buffer with its own
  // code.
  std::free(data[1].pData);
  data[1].pData = nullptr;
  EXPECT_EQ(QOFree_NLine_PointOrderingData(data, 2), QO_POINT_FREE_NO_BUFFER);
  EXPECT_EQ(QOFree_NLine_PointOrderingData(nullptr, 2), QO_POINT_FREE_NULL);
}

}  // namespace
}  // namespace vemra::pipeline
