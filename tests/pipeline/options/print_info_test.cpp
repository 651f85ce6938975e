// The platen table as PRINT_INFO carries it, checked against the entries
// written out by hand (name, five zero words, geometry).
#include <gtest/gtest.h>

#include <cstring>

#include "pipeline/options/print_info.h"

namespace vemra::pipeline {
namespace {

// Looks up page sizes 0 to 6 through platenEntry and compares each result with a hand-written row,
// then checks that sizes past the table give an empty optional.
TEST(PlatenTable, EntriesCarryNameZeroWordsAndGeometry) {
  struct Case {
    unsigned pageSize;
    const char* name;
    int width, height, x, y;
  };
  // Width and height are 600 times the numbers in the name, and x is (8400 - width) / 2: 10x12
  // gives 6000, 7200 and 1200. The y values follow no such single rule.
  const Case cases[] = {
      {0, "16x21", 9600, 12600, -600, -591},  {1, "16x18", 9600, 10800, -600, -600},
      {2, "14x16", 8400, 9600, 0, 0},         {3, "10x12", 6000, 7200, 1200, 1200},
      {4, "7 x 8", 4200, 4800, 2100, 1800},   {5, "24x24", 14400, 14400, -3000, -1169},
      {6, "18x22", 10800, 13200, -1200, -694},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto entry = platenEntry(c.pageSize);
    ASSERT_TRUE(entry.has_value());
    // Zero-filled so that the 16-byte compare also requires zeros after the name.
    char expectedName[16] = {};
    std::memcpy(expectedName, c.name, std::strlen(c.name));
    EXPECT_EQ(0, std::memcmp(entry->name, expectedName, 16));
    for (int word : entry->reservedWords) EXPECT_EQ(0, word);
    EXPECT_EQ(c.width, entry->width);
    EXPECT_EQ(c.height, entry->height);
    EXPECT_EQ(c.x, entry->xOffset);
    EXPECT_EQ(c.y, entry->yOffset);
  }
}

TEST(PlatenTable, PageSizeOutsideTableHasNoEntry) {
  EXPECT_FALSE(platenEntry(7).has_value());
  EXPECT_FALSE(platenEntry(255).has_value());
}

}  // namespace
}  // namespace vemra::pipeline
