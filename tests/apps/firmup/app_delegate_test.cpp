// The application logic: what a mask makes of the four buttons (Finish in the
// place of Next), masks applied later and in the order reported, and the one
// page set.
#include "apps/firmup/app_delegate.h"

#include <gtest/gtest.h>

#include "firmup/recorded_buttons.h"
#include "wizard_fakes.h"

namespace vemra::firmup {
namespace {

using testing::RecordedButtons;

TEST(ButtonStates, FinishTakesThePlaceOfNext) {
  struct Case {
    int mask;
    ButtonStates states;  // close, back, next shown, next enabled
  };
  // Bit 1 turns Close on, bit 2 Back and bit 4 Next, while bit 8 hides Next. So 5 = 4 + 1 gives
  // Close and an enabled Next without Back, and in 15 = 8 + 4 + 2 + 1 the 8 wins over the 4: Next
  // is neither shown nor enabled.
  const Case cases[] = {
      {0, {false, false, true, false}}, {5, {true, false, true, true}},    {7, {true, true, true, true}},
      {3, {true, true, true, false}},   {8, {false, false, false, false}}, {15, {true, true, false, false}},
      {9, {true, false, false, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(buttonStates(c.mask), c.states) << c.mask;
}

class FirmUpDelegateTest : public ::testing::Test {
 protected:
  vemra::testing::FakeServices desktop;
  vemra::testing::FakeHost host;
  RecordedButtons buttons;
  int made = 0;
  int quit = 0;
  // Declared last because it is built from the members above; it is also destroyed first, so they
  // outlive it.
  AppDelegate app{host, desktop.services, buttons,
                  [this] {
                    ++made;
                    return std::make_shared<wizard::NSWizardPages>();
                  },
                  [this] { ++quit; }};
};

TEST_F(FirmUpDelegateTest, MasksAreAppliedLaterInTheOrderReported) {
  app.applicationDidFinishLaunching();
  EXPECT_EQ(made, 1);
  ASSERT_EQ(host.shown.size(), 1u);
  desktop.queue.drain();
  // Whatever the launch queued has run by now; clearing the record leaves entries 0 to 3 below to
  // the two callbacks alone.
  buttons.shown.clear();
  app.wizardCallback(8);
  app.wizardCallback(5);
  // Each callback shows mask 0 at once and leaves its own mask on the desktop queue, so no button
  // is enabled until the drain.
  EXPECT_EQ(buttons.shown, (std::vector<ButtonStates>{buttonStates(0), buttonStates(0)})) << "all off at once";
  desktop.queue.drain();
  EXPECT_EQ(buttons.shown.size(), 4u);
  EXPECT_EQ(buttons.shown[2], buttonStates(8));
  EXPECT_EQ(buttons.shown[3], buttonStates(5)) << "the finish message's Close and Next come last";
}

TEST_F(FirmUpDelegateTest, PageCodes) {
  app.applicationDidFinishLaunching();
  // Code -5 takes the page set down; -1 then shows a newly built wizard, which brings made from
  // the launch's 1 to 2.
  app.wizardCallback(-5);
  EXPECT_TRUE(host.shown.empty()) << "no page set but the wizard's";
  app.wizardCallback(-1);
  EXPECT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(made, 2) << "a new wizard each time";
}

TEST_F(FirmUpDelegateTest, CloseEndsTheProgram) {
  app.applicationDidFinishLaunching();
  app.pushClose();
  EXPECT_EQ(quit, 1);
}

}  // namespace
}  // namespace vemra::firmup
