// The colour adjustment's steps over fake controls and a strict mock of its
// operations: the confirmation, the optional reset before the first print,
// the value map of the pop-up, the result question and where Back leads.
#include "apps/maintenance/color_pages.h"

#include <gtest/gtest.h>

#include "adjust_pages_fixture.h"

namespace vemra::mainte {
namespace {

using testing::AdjustFixture;
using testing::FakeCheck;
using testing::FakeImage;
using testing::FakePanel;
using testing::FakePopup;
using testing::FakeText;

// The masks are sums of bits: 1 for Close, 2 for Back and 4 for Next. So 7 has all three, 3 lacks
// Next and 5 lacks Back.
constexpr int kBackNext = 7, kBackOnly = 3, kNextOnly = 5;

// The strict mock belongs to the fixture, so an operation still expected when a test ends is
// reported as a failure too.
class ColorPagesTest : public ::testing::Test, protected AdjustFixture<ColorPages> {
 protected:
  void SetUp() override { show(); }
  // From step 0 to the value step, printing without reset.
  void toValueStep() {
    fake<FakeCheck>("check0Finish").setOn(true);
    // The print is sent on leaving step 1, so the walk from step 0 to step 3 makes exactly this
    // one call.
    ops.expect("resetColorAndSendCheckColor(NO)");
    nextTo(3);
  }
};

TEST_F(ColorPagesTest, TextsAndPicturesComeFromTheirKeys) {
  EXPECT_EQ(fake<FakeText>("label0Step").text(), "IDS_STEP1");
  EXPECT_EQ(fake<FakeText>("label2Title").text(), "IDS_FIRE2_1");
  EXPECT_EQ(fake<FakeCheck>("check2Reset").text(), "IDS_POS2_RESET");
  EXPECT_EQ(fake<FakeText>("label7Title").text(), "IDS_RADIO_COLOR");
  EXPECT_EQ(fake<FakeImage>("image2").file, "/images/Impact3.png");
  EXPECT_EQ(fake<FakeImage>("image5").file, "/images/Impact4.png");
  EXPECT_EQ(fake<FakePopup>("popup4Number").titles(),
            (std::vector<std::string>{"-4", "-3", "-2", "-1", "0", "+1", "+2", "+3", "+4"}));
  // Titles and values run in parallel, so item i must be titled and sent as i - 4.
  EXPECT_EQ(fake<FakePopup>("popup4Number").values(), testing::signedValues(4, false)) << "the values they send";
}

TEST_F(ColorPagesTest, NextWaitsForThePreparationsToBeConfirmed) {
  EXPECT_EQ(mask(), kBackOnly);
  fake<FakeCheck>("check0Finish").setOn(true);
  // Changing the box and running its action are separate here; the mask is read after the action
  // has reported it.
  pages->pushCheck();
  EXPECT_EQ(mask(), kBackNext);
  fake<FakeCheck>("check0Finish").setOn(false);
  pages->pushCheck();
  EXPECT_EQ(mask(), kBackOnly);
}

TEST_F(ColorPagesTest, FirstPrintResetsOnlyWithTheBoxOn) {
  fake<FakeCheck>("check0Finish").setOn(true);
  next();
  ASSERT_EQ(step(), 1);
  fake<FakeCheck>("check2Reset").setOn(true);
  // An expectation is used up by one call, so the retry after the failure needs its own. The box
  // stays on in between, which is why the second print resets as well.
  ops.expect("resetColorAndSendCheckColor(YES)", 1005);
  next();
  EXPECT_EQ(step(), 1) << "a failed print keeps the step";
  EXPECT_EQ(ops.alerts, std::vector<int>{1005});
  ops.expect("resetColorAndSendCheckColor(YES)");
  next();
  EXPECT_EQ(step(), 2);
  // Back to the print step clears the box, so the next print does not reset.
  back();
  EXPECT_EQ(step(), 1);
  EXPECT_FALSE(fake<FakeCheck>("check2Reset").isOn());
  ops.expect("resetColorAndSendCheckColor(NO)");
  next();
  EXPECT_EQ(step(), 2);
}

TEST_F(ColorPagesTest, PopupItemsSendTheirOffsetFromTheMiddle) {
  struct Case {
    int item;
    int sent;
  };
  for (const Case c : {Case{0, -4}, Case{4, 0}, Case{8, 4}, Case{5, 1}}) {
    // A new page set is needed for each item, because once a value is sent the next step offers no
    // Back to choose another.
    AdjustFixture<ColorPages> f;
    f.show();
    f.fake<FakeCheck>("check0Finish").setOn(true);
    f.ops.expect("resetColorAndSendCheckColor(NO)");
    f.nextTo(3);
    EXPECT_EQ(f.fake<FakePopup>("popup4Number").selectedIndex(), 4) << "the value step starts at no change";
    f.fake<FakePopup>("popup4Number").selectItem(c.item);
    // The value sent is the item less 4, the middle item: item 0 sends -4 and item 5 sends 1.
    f.ops.expect("adjustColor(" + std::to_string(c.sent) + ")");
    f.next();
    EXPECT_EQ(f.step(), 4) << "item " << c.item;
    EXPECT_EQ(f.mask(), kNextOnly) << "no Back after the value was sent";
  }
}

TEST_F(ColorPagesTest, RefusedValueShowsTheAlertAndStays) {
  toValueStep();
  // The pop-up was left on its middle item, so Next sends 0; the answer 19 is treated as a
  // failure.
  ops.expect("adjustColor(0)", 19);
  next();
  EXPECT_EQ(step(), 3);
  EXPECT_EQ(ops.alerts, std::vector<int>{19});
}

TEST_F(ColorPagesTest, NoOffersReadjustAndBackFromThereReturnsToTheQuestion) {
  toValueStep();
  // Only the step from 3 to 4 sends something; going on from 4 to the question on step 5 makes no
  // call.
  ops.expect("adjustColor(0)");
  nextTo(5);
  EXPECT_EQ(mask(), kBackOnly) << "nothing answered yet";
  EXPECT_TRUE(fake<FakeText>("button6Readjust").isHidden());
  answer("matrix6Result", 1);
  EXPECT_EQ(mask(), kBackOnly);
  EXPECT_FALSE(fake<FakeText>("button6Readjust").isHidden());
  EXPECT_TRUE(fake<FakeText>("label6Note").isHidden());
  // Readjust jumps from step 5 to step 3, and Back returns straight to 5. No operation is expected
  // on the way, so the strict mock would report a value sent by either move.
  pages->pushReadjust();
  EXPECT_EQ(step(), 3);
  EXPECT_EQ(fake<FakePopup>("popup4Number").selectedIndex(), 4);
  back();
  EXPECT_EQ(step(), 5);
  EXPECT_EQ(fake<testing::FakeMatrix>("matrix6Result").selectedRow(), -1) << "the question starts afresh";
  answer("matrix6Result", 0);
  EXPECT_EQ(mask(), kBackNext);
  EXPECT_TRUE(fake<FakeText>("button6Readjust").isHidden());
  EXPECT_FALSE(fake<FakeText>("label6Note").isHidden());
  next();
  EXPECT_EQ(step(), 6);
  // Step 6 is the last one, so Next reports the main page code instead of moving on.
  next();
  EXPECT_EQ(callbacks.back(), wizard::kMainPageCode);
}

TEST_F(ColorPagesTest, BackOnTheValueStepReturnsToTheQuestionOnlyRightAfterReadjust) {
  toValueStep();
  ops.expect("adjustColor(0)");
  nextTo(5);
  answer("matrix6Result", 1);
  // Return prints again from step 1; No stays selected on the question meanwhile.
  pages->pushReturn();
  EXPECT_EQ(step(), 1);
  // The reset box was not ticked in this test, so the repeated print does not reset either.
  ops.expect("resetColorAndSendCheckColor(NO)");
  nextTo(3);
  // The answer No is still selected at this point, so Back cannot decide by the answer alone; it
  // must know how the value step was reached. Here it goes to 2, not to 5.
  back();
  EXPECT_EQ(step(), 2) << "the value step was reached forward, not by Readjust";
}

TEST_F(ColorPagesTest, ExampleButtonsShowTheExamplePanel) {
  // The panel is named by its outlet, and the same name must be given to close it.
  pages->pushExample("panel4Example");
  EXPECT_TRUE(fake<FakePanel>("panel4Example").shown);
  pages->pushClose("panel4Example");
  EXPECT_FALSE(fake<FakePanel>("panel4Example").shown);
}

TEST_F(ColorPagesTest, BackOnTheFirstStepReturnsToTheMainPage) {
  back();
  EXPECT_EQ(callbacks.back(), wizard::kMainPageCode);
}

}  // namespace
}  // namespace vemra::mainte
