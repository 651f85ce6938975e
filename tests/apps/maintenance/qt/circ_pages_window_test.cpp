// The ink circulation schedule page set in the window: walked in demo mode
// with a screenshot of every step, typed times formatted as they are typed,
// and a refused schedule shown as the error alert.
#include <QLabel>

#include "page_walk_fixture.h"

namespace vemra::mainte::qt {
namespace {

using CircWindow = PageWalk;

TEST_F(CircWindow, DemoWalkThroughEveryStep) {
  open("radioCirc", true);
  ASSERT_EQ(step(), 0);
  EXPECT_EQ(find<QLabel>("label1Title")->text(), "Ink circulation schedule");
  shot("circ", "step0-choice");
  press("btnNext");
  ASSERT_EQ(step(), 1);
  EXPECT_EQ(find<QLineEdit>("text2Sche1")->text(), "00:00");
  EXPECT_EQ(find<QLineEdit>("text2Sche6")->text(), "18:00");
  EXPECT_TRUE(find<QRadioButton>("long1")->isChecked());
  EXPECT_EQ(find<QLabel>("text2Time")->text().size(), 5) << "the computer's clock, HH:mm";
  shot("circ", "step1-times");
  type("text2Sche7", "2100");
  EXPECT_EQ(find<QLineEdit>("text2Sche7")->text(), "21:00");
  find<QRadioButton>("long7")->click();
  shot("circ", "step1-times-typed");
  press("btnNext");
  ASSERT_EQ(step(), 2);
  EXPECT_EQ(find<QLabel>("label3Step")->text(), "Step 3");
  shot("circ", "step2-done");
  press("btnBack");
  ASSERT_EQ(step(), 1);
  press("btnBack");
  press("btnBack");
  EXPECT_EQ(step(), -1) << "Back on the first step returns to the main page";
  // The off road.
  find<QRadioButton>("radioCirc")->click();
  press("btnNext");
  find<QRadioButton>("radio1Schedule2")->click();
  press("btnNext");
  ASSERT_EQ(step(), 2);
  EXPECT_EQ(find<QLabel>("label3Step")->text(), "Step 2");
  shot("circ", "step2-done-schedule-off");
  press("btnNext");
  EXPECT_EQ(step(), -1);
}

TEST_F(CircWindow, OutOfRangeTimeAndRefusedScheduleShowTheAlert) {
  open("radioCirc", false);
  press("btnNext");
  ASSERT_EQ(step(), 1);
  type("text2Sche1", "2500");
  QMessageBox* box = alert();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), "Enter times from 00:00 to 23:59.");
  EXPECT_EQ(box->informativeText(), "Error code : -222");
  EXPECT_EQ(find<QLineEdit>("text2Sche1")->text(), "");
  shot("circ", "alert-out-of-range");
  shotAlert("circ", "alert-out-of-range-box", box);
  box->accept();
  testing::settle();
}

}  // namespace
}  // namespace vemra::mainte::qt
