// The print-time estimate: carriage scans by resolution, kind of layer and
// settings, the waits between layers, and the estimate written as text.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/staging_names.h"
#include "printfile/edit_fixture.h"
#include "printfile/edit_functions.h"
#include "printfile/print_time.h"

namespace {

using namespace vemra::testing;
namespace pf = vemra::printfile;
using Layer = pf::CPrintTime::Layer;

// Builds a layer with one pass and leaves the remaining settings at their defaults; cases that
// need double print, a white kind or more passes change the copy.
Layer layer(bool colour, bool white, std::uint16_t dpi, std::uint32_t lines) {
  Layer l;
  l.colour = colour;
  l.white = white;
  l.resolution = dpi;
  l.lines = lines;
  l.passes = 1;
  return l;
}

TEST(PrintTime, ScansFollowResolutionKindOfLayerAndSettings) {
  Layer doubled = layer(true, false, 1200, 1000), whiteKind9 = layer(false, true, 600, 1000),
        twoPasses = layer(true, false, 900, 100);
  doubled.doublePrint = true;
  whiteKind9.whiteKind = 9;
  twoPasses.passes = 2;
  // The quotient beside a row is rounded up, the extra scans are added, and the sum is multiplied
  // for double print or several passes. 2680 / 420 = 6.4 gives 7, and 2 more make 9. The last row
  // divides exactly, 840 / 420 = 2, so it catches a rounding that adds one too many.
  const struct {
    const char* name;
    Layer layer;
    bool pause;
    std::uint32_t scans;
  } cases[] = {
      {"colour, 1200 dpi, 1000 lines", layer(true, false, 1200, 1000), false, 7 + 2},  // 2680 / 420
      {"the same with a pause", layer(true, false, 1200, 1000), true, 7 + 3},
      {"colour and white, 900 dpi, in one sweep", layer(true, true, 900, 5140), false, 31 + 1},  // 10279 / 336
      {"colour and white, 900 dpi, short", layer(true, true, 900, 3880), false, 27},               // 9020 / 336
      {"colour and white, 900 dpi, shorter", layer(true, true, 900, 100), false, 9},               // 2720 / 336
      {"colour and white, 1200 dpi", layer(true, true, 1200, 5173), false, 36},                    // 12026 / 336
      {"colour and white, 600 dpi", layer(true, true, 600, 2586), true, 21},                       // 6852 / 336
      {"double print", doubled, false, (8 + 2) * 2},                                               // 2680 / 336
      {"white kind 9", whiteKind9, true, 8 + 2},                                                   // 1840 / 240
      {"two passes", twoPasses, false, (4 + 1) * 2},                                               // 1360 / 420
      {"no lines", layer(true, false, 600, 0), false, 2 + 1},                                      // 840 / 420
  };
  for (const auto& c : cases) EXPECT_EQ(pf::CPrintTime::Scans(c.layer, c.pause), c.scans) << c.name;
}

using PrintTimeFile = EditFolder;

// A one-layer colour file of the given lines on a 14-inch platen.
FileSpec colourLines(std::uint16_t first, int lines) {
  FileSpec spec;
  LayerSpec l;
  l.start = graphicStart(true, false, 1200);
  // The first line number is a parameter so that tests can show the estimate follows the number of
  // lines and not where they start.
  l.bands = bands(0x57, first, lines);
  spec.layers.push_back(l);
  return spec;
}

TEST_F(PrintTimeFile, TheWorkedExampleOf1000ColourLinesAt1200Dpi) {
  ASSERT_EQ(pf::PrintTime(write("in", colourLines(100, 1000)).c_str(), path("time.txt").c_str()), 0);
  // 9 scans of a 14-inch platen: 9 x (14 / 16.65 + 0.6) = 12.97 s.
  EXPECT_EQ(readFile(path("time.txt")), (Bytes{'1', '3'}));
}

// The first layer contributes its wait of 30 s, and the second the larger of its own wait of 120 s
// and the 12.97 s the first takes to print. The first layer's printing time therefore disappears
// from the sum: 30 + 120 plus the white layer.
TEST_F(PrintTimeFile, LayersFollowEachOtherAfterTheLargerOfTheWaitAndThePreviousLayer) {
  FileSpec spec = colourLines(0, 1000);
  LayerSpec second;
  second.start = graphicStart(false, true, 1200);
  // Byte 11 is set to 1 along with the seconds in byte 12, in both layers.
  second.start[11] = 1;
  second.start[12] = 120;
  second.bands = bands(0x5B, 0, 1000);
  spec.layers.push_back(second);
  spec.layers[0].start[11] = 1;
  spec.layers[0].start[12] = 30;
  ASSERT_EQ(pf::PrintTime(write("in", spec).c_str(), path("t").c_str()), 0);
  const double first = 9 * (14 / 16.65 + 0.6);
  // Taken from the code under test on purpose of comparison: this test settles how layers are
  // combined, while the white layer's own time is not checked independently here.
  const double white = pf::CPrintTime::LayerSeconds(layer(false, true, 1200, 1000), false, 14);
  // Adding 0.5 before the cast rounds to the nearest whole second, which is what the text holds.
  const auto expected = static_cast<int>(std::max(30.0, 0.0) + std::max(120.0, first) + white + 0.5);
  const std::string text = std::to_string(expected);
  EXPECT_EQ(readFile(path("t")), Bytes(text.begin(), text.end()));
}

// The captured output is compared whole, so the number must come without a line end or any other
// text around it.
TEST_F(PrintTimeFile, ZeroLayersTakeNoTimeAndAnEmptyPathPrintsOnStandardOutput) {
  FileSpec none;
  ASSERT_EQ(pf::PrintTime(write("none", none).c_str(), path("t").c_str()), 0);
  EXPECT_EQ(readFile(path("t")), (Bytes{'0'}));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(pf::PrintTime(write("in", colourLines(100, 1000)).c_str(), ""), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "13");
}

TEST_F(PrintTimeFile, FailuresAreTheEditorsCodes) {
  EXPECT_EQ(pf::PrintTime(path("missing").c_str(), path("t").c_str()), -101);
  // The text is the edit's second file: one that cannot be made is -102, as
  // in the other edits' Open band; one that cannot be written or put in
  // place is -105, as their outputs are.
  const auto in = write("in", colourLines(0, 10));
  EXPECT_EQ(pf::PrintTime(in.c_str(), path("no/such/folder/t").c_str()), -102);
  // A name of 256 characters is one over the usual limit of 255 for a file name, so making the
  // file fails although its folder exists.
  EXPECT_EQ(pf::PrintTime(in.c_str(), path(std::string(256, 't')).c_str()), -102);
  // Two late failures, one at putting the file at its name and one at syncing it. After both, the
  // input must be the only file in the folder, so this loop has to run before the test creates
  // others.
  for (const bool syncFails : {false, true}) {
    StagingNames failing;
    if (syncFails) {
      failing.syncFails = true;
    } else {
      failing.failing = "t";
    }
    EXPECT_EQ(pf::PrintTime(in.c_str(), path("t").c_str(), failing), -105) << (syncFails ? "sync" : "name");
    EXPECT_EQ(names(), (std::vector<std::string>{"in"}));
  }
  // Root may write into a folder whatever its permission bits say, so the case would not fail as
  // expected there.
  if (::geteuid() != 0) {
    std::filesystem::create_directory(path("read-only"));
    std::filesystem::permissions(path("read-only"), std::filesystem::perms(0555));
    EXPECT_EQ(pf::PrintTime(in.c_str(), path("read-only/t").c_str()), -102);
  }
  writeFile(path("garbage"), Bytes{'X', 'Y'});
  EXPECT_EQ(pf::PrintTime(path("garbage").c_str(), path("t").c_str()), -301);
  // A file cut between two records of a layer is estimated from what it
  // holds; one cut inside a record is refused.
  const auto whole = buildPrintFile(colourLines(100, 1000));
  // The graphic start and the compression record come first, then two records for each line: (1000
  // - 2) / 2 = 499 whole lines stand before record 1000. The estimate is 2179 / 420 rounded up to
  // 6, plus 2, times 1.44 s = 11.5 s, written as 12.
  const auto middle = checkPrintFile(whole).layers[0].records[1000].offset;
  writeFile(path("cut"), Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(middle)));
  EXPECT_EQ(pf::PrintTime(path("cut").c_str(), path("t").c_str()), 0);
  EXPECT_EQ(readFile(path("t")), (Bytes{'1', '2'}));  // 499 lines: 6 + 2 scans of 1.44 s
  // Five bytes more end the file inside the 8-byte head of the next record.
  writeFile(path("cut"), Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(middle + 5)));
  EXPECT_EQ(pf::PrintTime(path("cut").c_str(), path("t").c_str()), -205);
}

TEST_F(PrintTimeFile, WhatIsNoPrintFileIsRefusedAndNoTextWritten) {
  std::filesystem::create_directory(path("folder"));
  writeFile(path("empty"), Bytes{});
  writeFile(path("zeros"), Bytes(4096, 0));
  // A well-formed line-number record with an 8-byte body, but no zeros or start block ahead of it;
  // it has a code of its own, apart from input that holds no data.
  writeFile(path("record"), Bytes{'#', '#', 0, 0x56, 0, 0, 0, 8, 0, 1, 0, 0, 0, 0, 0, 0});
  auto control = buildPrintFile(colourLines(0, 10));
  control[2432 + 6] = 'C';  // the start block's kind: a control job
  writeFile(path("control"), control);
  // Opening a fifo for reading can block for as long as nobody writes to it, which is why the
  // calls below go through `runBounded`: a hang becomes a failure of one case.
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0666), 0);
  const struct {
    const char* name;
    int code;
  } cases[] = {{"folder", -101}, {"empty", -207}, {"zeros", -207}, {"record", -304}, {"control", -303}, {"fifo", -101}};
  for (const auto& c : cases) {
    EXPECT_EQ(runBounded([&] { return pf::PrintTime(path(c.name).c_str(), path("t").c_str()); }), c.code) << c.name;
    EXPECT_FALSE(exists("t")) << c.name;
  }
}

// `symlink_status` looks at the name itself and not at what a link leads to; the plain status
// would report a regular file even if the link were still there. The list of names also shows that
// no temporary file stays behind.
TEST_F(PrintTimeFile, TheTextTakesThePlaceOfALinkAtItsNameAndNeverWritesThroughIt) {
  writeFile(path("victim"), Bytes{'k', 'e', 'e', 'p'});
  std::filesystem::create_symlink(path("victim"), path("t"));
  ASSERT_EQ(pf::PrintTime(write("in", colourLines(100, 1000)).c_str(), path("t").c_str()), 0);
  EXPECT_EQ(readFile(path("victim")), (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path("t"))));
  EXPECT_EQ(readFile(path("t")), (Bytes{'1', '3'}));
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "t", "victim"}));
}

}  // namespace
