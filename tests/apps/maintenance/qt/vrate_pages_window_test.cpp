// The V-rating and serial number page set in the window, walked in demo mode
// through the four required heads with a screenshot of every step, and a
// serial number of the wrong group shown as the error alert.
#include <QComboBox>
#include <QLabel>

#include "page_walk_fixture.h"

namespace vemra::mainte::qt {
namespace {

using VRateWindow = PageWalk;

TEST_F(VRateWindow, DemoWalkThroughTheFourRequiredHeads) {
  open("radioVRate", true);
  ASSERT_EQ(step(), 0);
  EXPECT_TRUE(find<QRadioButton>("radio1Color1")->isChecked());
  EXPECT_EQ(find<QLabel>("label1Color1")->text(), "Not done");
  shot("vrate", "step0-heads");
  for (int head = 0; head < 4; ++head) {
    press("btnNext");
    ASSERT_EQ(step(), 1) << head;
    EXPECT_EQ(find<QComboBox>("popup2VRate")->currentText(), head < 2 ? "6" : "9");
    if (head == 0) {
      EXPECT_EQ(find<QLineEdit>("text2Number")->text(), "6CA1234");
      shot("vrate", "step1-colour1");
    }
    if (head == 2) shot("vrate", "step1-white1");
    press("btnNext");
    if (head == 1) {
      ASSERT_EQ(step(), 0);
      EXPECT_EQ(find<QLabel>("label1Color2")->text(), "Done");
      EXPECT_TRUE(find<QRadioButton>("radio1White1")->isChecked());
      shot("vrate", "step0-colour-done");
    }
  }
  ASSERT_EQ(step(), 2);
  shot("vrate", "step2-done");
  press("btnNext");
  EXPECT_EQ(step(), -1);
}

TEST_F(VRateWindow, SerialNumberOfAnotherGroupShowsTheAlert) {
  open("radioVRate", true);
  press("btnNext");
  ASSERT_EQ(step(), 1);
  type("text2Number", "6WA1234");
  press("btnNext");
  QMessageBox* box = alert();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->informativeText(), "Error code : -223");
  EXPECT_EQ(step(), 1);
  shotAlert("vrate", "alert-serial-box", box);
  box->accept();
  testing::settle();
}

}  // namespace
}  // namespace vemra::mainte::qt
