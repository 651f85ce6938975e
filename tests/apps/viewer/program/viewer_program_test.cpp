// VemraFileViewer itself: it opens the finished print files already in its
// cache folder at start, those finished later by themselves, leaves the rest,
// and stays open with no document. It runs under another process name: unit
// tests that run beside it expect no VemraFileViewer process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "viewer/viewer_fixture.h"
#include "viewer/viewer_program.h"

namespace vemra::viewer {
namespace {

TEST(ViewerProgramTest, OpensFinishedCacheFilesByItself) {
  testing::TempFolder cache("program-cache");
  const auto first = testing::writePrintFile(testing::Kind::WhiteColour, cache.path(), "100.qovm");
  ::chmod(first.c_str(), 0777);
  const auto later = testing::writePrintFile(testing::Kind::ColourOnly, cache.path(), "200.qovm");
  ::chmod(later.c_str(), 0644);
  testing::ViewerProgram program(VEMRA_VIEWER_PROGRAM, cache.path().string() + "/", cache.path() / "viewer.log",
                                 "viewer-under-test");
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitForLog("opened " + first.string() + " (untitled)")) << program.log();
  EXPECT_EQ(program.log().find("200.qovm"), std::string::npos);
  ::chmod(later.c_str(), 0777);
  ASSERT_TRUE(program.waitForLog("opened " + later.string() + " (untitled)")) << program.log();
  EXPECT_TRUE(program.running());
}

}  // namespace
}  // namespace vemra::viewer
