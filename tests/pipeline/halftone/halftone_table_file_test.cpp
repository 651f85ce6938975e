// Halftone level tables: table files read from hand-written bytes, malformed
// files refused, the built-in table, and the choice of source by key.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "halftoning_fixture.h"
#include "pipeline/halftone/halftone_table_file.h"

namespace vemra::pipeline {
namespace {

using testing::writeFile;

TEST(HalftoneTableFile, ReadsFivePlaneLinesAndTheNoiseLine) {
  // The text mixes CRLF and LF endings, negative numbers and blanks after commas, all of which
  // must parse. The seventh line holds no numbers and would be refused if it were read.
  const std::string text =
      "682,341,0,1023,682,341,0,388\r\n"
      "1,2,3,4,5,6,7,8\n"
      "-1,-2,-3,-4,-5,-6,-7,-8\n"
      "100, 200, 300,400,500,600,700,800\n"
      "0,0,0,1023,1023,1023,0,388\n"
      "128,80,3,5\n"
      "this line and any after it are not read\n";
  const auto t = parseHalftoneTable(text);
  // Stops here on a refused table, since the lines below dereference the result.
  ASSERT_TRUE(t);
  EXPECT_EQ(t->planes[0], (PlaneLevels{682, 341, 0, 1023, 682, 341, 0, 388}));  // K
  EXPECT_EQ(t->planes[1], (PlaneLevels{1, 2, 3, 4, 5, 6, 7, 8}));              // C
  EXPECT_EQ(t->planes[2], (PlaneLevels{-1, -2, -3, -4, -5, -6, -7, -8}));      // M
  EXPECT_EQ(t->planes[3], (PlaneLevels{100, 200, 300, 400, 500, 600, 700, 800}));  // Y
  EXPECT_EQ(t->planes[4], (PlaneLevels{0, 0, 0, 1023, 1023, 1023, 0, 388}));  // W
  // The noise line's order is high offset, split level, high shift, low shift.
  EXPECT_EQ(t->noise.highOffset, 128);
  EXPECT_EQ(t->noise.splitLevel, 80);
  EXPECT_EQ(t->noise.highShift, 3);
  EXPECT_EQ(t->noise.lowShift, 5);
}

TEST(HalftoneTableFile, CommentLinesKeepTheirPlaceAndLeaveZeros) {
  // A line starting with # or : still uses up its position. If it were skipped instead, the row of
  // threes would land in plane 1 and too few plane lines would remain.
  const auto t = parseHalftoneTable(
      "1,1,1,1,1,1,1,1\n# cyan left out\n3,3,3,3,3,3,3,3\n:yellow too\n5,5,5,5,5,5,5,5\n#noise\n");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->planes[1], PlaneLevels{});
  EXPECT_EQ(t->planes[2], (PlaneLevels{3, 3, 3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(t->planes[3], PlaneLevels{});
  EXPECT_EQ(t->noise.highOffset, 0);
  EXPECT_EQ(t->noise.lowShift, 0);
  // Without a sixth line the noise parameters are 0 as well.
  const auto five = parseHalftoneTable("1,1,1,1,1,1,1,1\n2,2,2,2,2,2,2,2\n3,3,3,3,3,3,3,3\n4,4,4,4,4,4,4,4\n5,5,5,5,5,5,5,5");
  ASSERT_TRUE(five);
  // The fifth line has no newline at its end, and its last number must still be read.
  EXPECT_EQ(five->planes[4][7], 5);
  EXPECT_EQ(five->noise.splitLevel, 0);
}

TEST(HalftoneTableFile, RefusesMalformedTables) {
  const std::string good = "1,1,1,1,1,1,1,1\n";
  // Eight valid numbers followed by blanks make 275 characters, so only the length can cause the
  // refusal.
  const std::string longLine = "1,1,1,1,1,1,1,1" + std::string(260, ' ') + "\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"four plane lines", good + good + good + good},
      {"seven numbers", good + good + "1,1,1,1,1,1,1\n" + good + good},
      {"a word for a number", good + good + good + "1,1,x,1,1,1,1,1\n" + good},
      {"blank plane line", good + "\n" + good + good + good},
      {"value beyond 16 bits", good + good + good + good + "1,1,1,1,1,1,1,70000\n"},
      {"line over 259 characters", good + longLine + good + good + good},
      {"three noise values", good + good + good + good + good + "128,80,3\n"},
      {"noise shift of 16", good + good + good + good + good + "128,80,16,5\n"},
      {"negative noise shift", good + good + good + good + good + "128,80,3,-1\n"},
  };
  // EXPECT lets the remaining cases run after a failure, and the label tells which one failed.
  for (const auto& c : cases) EXPECT_FALSE(parseHalftoneTable(c.text)) << c.what;
}

TEST(HalftoneTableFile, BuiltInTableOfBh13v2AndUnknownKeys) {
  const auto t = sethalftone(kKeyBh13v2);
  ASSERT_TRUE(t);
  // All five planes share one row. The two-level kernel uses its first value, 0, as the dot
  // threshold offset, the fourth, 1023, as the amount a dot takes off the error, and the last,
  // 388, as the drop for empty pixels.
  for (const auto& plane : t->planes) EXPECT_EQ(plane, (PlaneLevels{0, 0, 0, 1023, 1023, 1023, 0, 388}));
  EXPECT_EQ(t->noise.highOffset, 128);
  EXPECT_EQ(t->noise.splitLevel, 80);
  EXPECT_EQ(t->noise.highShift, 3);
  EXPECT_EQ(t->noise.lowShift, 5);
  EXPECT_FALSE(sethalftone(0x301));
  EXPECT_FALSE(sethalftone(kKey600NoWhite));  // file keys have no built-in table
}

TEST(HalftoneTableFile, SourceByKeyDriverFolderCallerPathOrBuiltIn) {
  // The file named here is the one left out of the folder, which is why the kKey1200White lookup
  // below fails.
  const auto dir = testing::driverFolderWithTables({"Vemra_HR_WCMYK.qobh"});
  // The 9 in the first plane marks this file, so the lookup below proves that the table came from
  // the driver folder.
  writeFile(dir / "Vemra_CO.qobh", "9,9,9,9,9,9,9,9\n1,1,1,1,1,1,1,1\n1,1,1,1,1,1,1,1\n1,1,1,1,1,1,1,1\n1,1,1,1,1,1,1,1\n");
  const auto co = sethalftonerun(kKey600NoWhite, false, "");
  ASSERT_TRUE(co);
  EXPECT_EQ(co->planes[0][0], 9);
  // The file keys read the driver folder even when the caller names a file.
  EXPECT_TRUE(sethalftonerun(kKey600White, true, "/nonexistent.qobh"));
  EXPECT_FALSE(sethalftonerun(kKey1200White, false, ""));
  // Other keys: the caller's file with the flag, the built-in table without.
  const auto own = dir / "own.qobh";
  // Every value is 7, whereas the built-in table ends its planes with 388, so planes[4][7] tells
  // which source was used.
  writeFile(own, "7,7,7,7,7,7,7,7\n7,7,7,7,7,7,7,7\n7,7,7,7,7,7,7,7\n7,7,7,7,7,7,7,7\n7,7,7,7,7,7,7,7\n");
  const auto fromFile = sethalftonerun(kKeyBh13v2, true, own.string());
  ASSERT_TRUE(fromFile);
  EXPECT_EQ(fromFile->planes[4][7], 7);
  // With the flag set, a missing file is a failure; the built-in table does not step in for it.
  EXPECT_FALSE(sethalftonerun(kKeyBh13v2, true, (dir / "missing.qobh").string()));
  // The file exists this time, yet without the flag its path has no effect.
  const auto builtIn = sethalftonerun(kKeyBh13v2, false, own.string());
  ASSERT_TRUE(builtIn);
  EXPECT_EQ(builtIn->planes[4][7], 388);
  testing::restoreDriverFolder();
}

}  // namespace
}  // namespace vemra::pipeline
