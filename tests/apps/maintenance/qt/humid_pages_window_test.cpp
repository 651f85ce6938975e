// The humidifier schedule page set in the window: walked in demo mode with a
// screenshot of every step, Next taken away while no day is checked, and a
// start after its stop shown as the error alert.
#include <QCheckBox>
#include <QLabel>

#include "page_walk_fixture.h"

namespace vemra::mainte::qt {
namespace {

using HumidWindow = PageWalk;

TEST_F(HumidWindow, DemoWalkThroughEveryStep) {
  open("radioHumid", true);
  ASSERT_EQ(step(), 0);
  EXPECT_EQ(find<QLabel>("label1Title")->text(), "Humidifier schedule");
  shot("humid", "step0-choice");
  press("btnNext");
  ASSERT_EQ(step(), 1);
  EXPECT_EQ(find<QCheckBox>("check2Day1")->text(), "Sunday");
  EXPECT_TRUE(find<QCheckBox>("check2Day2")->isChecked());
  EXPECT_FALSE(find<QCheckBox>("check2Day3")->isChecked());
  EXPECT_FALSE(find<QLineEdit>("text2Start3")->isEnabled());
  EXPECT_EQ(find<QLineEdit>("text2Stop7")->text(), "18:00");
  shot("humid", "step1-days");
  // No day checked: Next goes away.
  for (const char* day : {"check2Day2", "check2Day4", "check2Day7"}) find<QCheckBox>(day)->click();
  testing::settle();
  EXPECT_FALSE(find<QPushButton>("btnNext")->isEnabled());
  shot("humid", "step1-no-day");
  find<QCheckBox>("check2Day3")->click();
  EXPECT_TRUE(find<QLineEdit>("text2Start3")->isEnabled());
  type("text2Start3", "0800");
  type("text2Stop3", "1200");
  EXPECT_EQ(find<QLineEdit>("text2Start3")->text(), "08:00");
  shot("humid", "step1-days-typed");
  press("btnNext");
  ASSERT_EQ(step(), 2);
  EXPECT_TRUE(find<QRadioButton>("radio3Extension1")->isChecked());
  shot("humid", "step2-extension");
  press("btnNext");
  ASSERT_EQ(step(), 3);
  EXPECT_EQ(find<QLabel>("label4Step")->text(), "Step 4");
  shot("humid", "step3-done");
  press("btnNext");
  EXPECT_EQ(step(), -1);
}

TEST_F(HumidWindow, StartAfterStopShowsTheAlert) {
  flat.texts["fetch_humidify_schedule"] = R"({"1":"09:00,18:00"})";
  open("radioHumid", false);
  press("btnNext");
  ASSERT_EQ(step(), 1);
  type("text2Start2", "1900");
  press("btnNext");
  QMessageBox* box = alert();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), "The start time must be earlier than the stop time.");
  EXPECT_EQ(box->informativeText(), "Error code : -228");
  EXPECT_EQ(step(), 1);
  shot("humid", "alert-start-after-stop");
  shotAlert("humid", "alert-start-after-stop-box", box);
  box->accept();
  testing::settle();
}

}  // namespace
}  // namespace vemra::mainte::qt
