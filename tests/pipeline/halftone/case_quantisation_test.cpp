// Direct four-level quantisation: the top two bits of each sample, packed two
// bits a pixel or, in double-width mode, the level in both halves of a nibble.
#include <gtest/gtest.h>

#include "halftoning_fixture.h"
#include "vemra/halftoning.h"

namespace vemra::pipeline {
namespace {

TEST(CaseQuantisation, PacksTheTopTwoBitsOfEachSample) {
  testing::PlaneRows rows(7, 4);
  rows.input[0] = {0, 0x3FFF, 0x4000, 0x8000, 0xC000, 0xFF00, 0xFFFF};  // levels 0 0 1 2 3 3 3
  rows.in[0] = rows.input[0].data();
  for (auto& row : rows.output) row.assign(row.size(), 0xAA);
  ASSERT_EQ(WriteCase_BH13v4_KY(0, rows.in, rows.out, 7), 0);
  EXPECT_EQ(rows.output[0], (std::vector<std::uint8_t>{0x06, 0xFC, 0xAA, 0xAA}));
  ASSERT_EQ(WriteCase_BH13v4_KY(1, rows.in, rows.out, 7), 0);
  EXPECT_EQ(rows.output[0], (std::vector<std::uint8_t>{0x00, 0x5A, 0xFF, 0xF0}));
  // Each writer covers its planes only.
  rows.output[4].assign(4, 0xAA);
  ASSERT_EQ(WriteCase_BH13v4_CMYK(0, rows.in, rows.out, 7), 0);
  EXPECT_EQ(rows.output[4][0], 0xAA);
  ASSERT_EQ(WriteCase_BH13v4_WHITE(0, rows.in, rows.out, 7), 0);
  EXPECT_EQ(rows.output[4][0], 0x00);
  rows.in[3] = nullptr;
  EXPECT_EQ(WriteCase_BH13v4_CM(0, rows.in, rows.out, 7), QO_BIN_LINE_MISFIT);
}

}  // namespace
}  // namespace vemra::pipeline
