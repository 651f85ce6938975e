// The printer clock page set in the window, walked in demo mode with a
// screenshot of each step.
#include <QLabel>

#include "page_walk_fixture.h"

namespace vemra::mainte::qt {
namespace {

using TimeWindow = PageWalk;

TEST_F(TimeWindow, DemoWalkThroughEveryStep) {
  open("radioTime", true);
  ASSERT_EQ(step(), 0);
  EXPECT_EQ(find<QLabel>("label1Title")->text(), "Printer clock");
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d$").match(find<QLabel>("text1Time")->text()).hasMatch());
  shot("time", "step0-clock");
  press("btnNext");
  ASSERT_EQ(step(), 1);
  EXPECT_EQ(find<QLabel>("label2Message")->text(), "The printer's clock has been set.");
  shot("time", "step1-done");
  press("btnNext");
  EXPECT_EQ(step(), -1);
}

}  // namespace
}  // namespace vemra::mainte::qt
