// The print position adjustment over fake controls and a strict mock of its
// operations: the medium and its pattern and pictures, the horizontal range
// after the correction, the unchecked vertical correction, and the result
// question.
#include "apps/maintenance/pos_pages.h"

#include <gtest/gtest.h>

#include "adjust_pages_fixture.h"

namespace vemra::mainte {
namespace {

using testing::AdjustFixture;
using testing::FakeCheck;
using testing::FakeImage;
using testing::FakeMatrix;
using testing::FakePopup;
using testing::FakeText;

// Each test begins at step 0 with the pages already shown. What an operation should be asked is
// announced through ops before the Next that triggers it.
class PosPagesTest : public ::testing::Test, protected AdjustFixture<PosPages> {
 protected:
  void SetUp() override { show(); }
  void toValueStep() {
    // Leaving step 1 sends the state of the reset box, unticked here and so NO. The expectation
    // must stand before nextTo passes that step.
    ops.expect("sendCheckPos(NO)");
    nextTo(3);
  }
};

// The two lists run in opposite directions: item i of popup3X means 6 - i, item i of popup3Y means
// i - 6. Item 2 therefore sends 4 and item 3 sends -3.
TEST_F(PosPagesTest, ItemsAreTitledWithTheCorrectionTheySend) {
  EXPECT_EQ(fake<FakePopup>("popup3X").titles(), (std::vector<std::string>{"+6", "+5", "+4", "+3", "+2", "+1", "0",
                                                                           "-1", "-2", "-3", "-4", "-5", "-6"}));
  EXPECT_EQ(fake<FakePopup>("popup3X").values(), testing::signedValues(6, true));
  EXPECT_EQ(fake<FakePopup>("popup3Y").titles(), (std::vector<std::string>{"-6", "-5", "-4", "-3", "-2", "-1", "0",
                                                                           "+1", "+2", "+3", "+4", "+5", "+6"}));
  EXPECT_EQ(fake<FakePopup>("popup3Y").values(), testing::signedValues(6, false));
  toValueStep();
  fake<FakePopup>("popup3X").selectItem(2);  // "+4"
  fake<FakePopup>("popup3Y").selectItem(3);  // "-3"
  // The second argument is the code the call returns, the third the position it reads. The
  // position is read before the correction goes out.
  ops.expect("getPositionX()", 0, 0);
  ops.expect("adjustPos(4,-3)");
  next();
  EXPECT_EQ(step(), 4);
}

// The sum of current position and correction must lie in -64 to 63. So 57 + 6 = 63 and -58 - 6 =
// -64 are sent, while 58 + 6 = 64 and -59 - 6 = -65 are refused. Item 6 corrects by 0, which
// leaves both limits themselves valid.
TEST_F(PosPagesTest, HorizontalPositionMustStayWithinItsRange) {
  struct Case {
    std::int8_t current;
    int xItem;
    bool sent;
  };
  for (const Case c : {Case{57, 0, true}, Case{58, 0, false}, Case{-58, 12, true}, Case{-59, 12, false},
                       Case{63, 6, true}, Case{-64, 6, true}}) {
    // A set of its own for each case, because a sent correction moves on to step 4 and a refusal
    // leaves an alert behind.
    AdjustFixture<PosPages> f;
    f.show();
    f.ops.expect("sendCheckPos(NO)");
    f.nextTo(3);
    f.fake<FakePopup>("popup3X").selectItem(c.xItem);
    f.ops.expect("getPositionX()", 0, c.current);
    // A refused case still reads the position, but expects no adjustPos.
    if (c.sent) f.ops.expect("adjustPos(" + std::to_string(6 - c.xItem) + ",0)");
    f.next();
    EXPECT_EQ(f.step(), c.sent ? 4 : 3) << int(c.current) << " item " << c.xItem;
    EXPECT_EQ(f.ops.alerts, c.sent ? std::vector<int>{} : std::vector<int>{kPositionOutOfRange});
  }
}

// Both ends of the vertical list and its middle go out as item - 6.
TEST_F(PosPagesTest, VerticalCorrectionIsNotRangeChecked) {
  for (const auto& [yItem, sent] : {std::pair{0, -6}, std::pair{12, 6}, std::pair{6, 0}}) {
    AdjustFixture<PosPages> f;
    f.show();
    f.ops.expect("sendCheckPos(NO)");
    f.nextTo(3);
    EXPECT_EQ(f.fake<FakePopup>("popup3Y").selectedIndex(), 6);
    f.fake<FakePopup>("popup3Y").selectItem(yItem);
    // The horizontal item stays at 0, so 63 + 0 is just within range and only the vertical value
    // is on trial.
    f.ops.expect("getPositionX()", 0, 63);
    f.ops.expect("adjustPos(0," + std::to_string(sent) + ")");
    f.next();
    EXPECT_EQ(f.step(), 4);
  }
}

// A code other than 0 from the read keeps the operator on step 3; without a position there is
// nothing to check the correction against.
TEST_F(PosPagesTest, UnreadablePositionShowsItsCodeAndSendsNothing) {
  toValueStep();
  ops.expect("getPositionX()", 1005);
  next();
  EXPECT_EQ(step(), 3);
  EXPECT_EQ(ops.alerts, std::vector<int>{1005});
}

TEST_F(PosPagesTest, PaperChoosesItsPatternTextsAndPictures) {
  EXPECT_EQ(fake<FakeMatrix>("matrix0Background").selectedRow(), 0) << "T-shirt at first";
  fake<FakeMatrix>("matrix0Background").selectCell(1, 0);
  next();
  EXPECT_EQ(ops.posBack, 1);
  EXPECT_EQ(fake<FakeText>("label1Message").text(), "IDS_POS2_2_B");
  EXPECT_EQ(fake<FakeText>("label4Message").text(), "IDS_POS5_2_B");
  EXPECT_EQ(fake<FakeImage>("image1").file, "/images/Pos3.png");
  EXPECT_EQ(fake<FakeImage>("image4").file, "/images/Pos4.png");
  EXPECT_EQ(fake<FakeImage>("image5Good").file, "/images/sample15.png");
  EXPECT_EQ(fake<FakeImage>("image3").file, "/images/sample14.png");
  // Choosing again after Back must replace the texts and pictures of the first choice, not just
  // set them once.
  back();
  fake<FakeMatrix>("matrix0Background").selectCell(0, 0);
  next();
  EXPECT_EQ(ops.posBack, 0);
  EXPECT_EQ(fake<FakeText>("label1Message").text(), "IDS_POS2_2_A");
  EXPECT_EQ(fake<FakeImage>("image5Bad").file, "/images/sample12.png");
}

TEST_F(PosPagesTest, ResetBoxResetsBeforeThePrintAndIsClearedOnTheWayBack) {
  next();
  fake<FakeCheck>("check1Reset").setOn(true);
  // The failed send keeps step 1 and leaves the box ticked, which is why the second Next asks for
  // YES again.
  ops.expect("sendCheckPos(YES)", -1001);
  next();
  EXPECT_EQ(step(), 1);
  ops.expect("sendCheckPos(YES)");
  next();
  back();
  EXPECT_EQ(step(), 1);
  EXPECT_FALSE(fake<FakeCheck>("check1Reset").isOn());
  EXPECT_EQ(ops.alerts, std::vector<int>{-1001});
}

// Row 0 of the matrix is Yes, row 1 is No. Only Yes adds 4 to the mask, 3 becoming 7, which opens
// Next; No shows the readjust button instead.
TEST_F(PosPagesTest, ResultQuestionOffersReadjustAfterNoAndReturnToTheMedium) {
  toValueStep();
  ops.expect("getPositionX()");
  ops.expect("adjustPos(0,0)");
  nextTo(5);
  EXPECT_EQ(mask(), 3);
  answer("matrix5Result", 1);
  EXPECT_EQ(mask(), 3);
  EXPECT_FALSE(fake<FakeText>("button5Readjust").isHidden());
  EXPECT_TRUE(fake<FakeText>("label5Note").isHidden());
  answer("matrix5Result", 0);
  EXPECT_EQ(mask(), 7);
  EXPECT_TRUE(fake<FakeText>("button5Readjust").isHidden());
  EXPECT_FALSE(fake<FakeText>("label5Note").isHidden());
  answer("matrix5Result", 1);
  pages->pushReadjust();
  EXPECT_EQ(step(), 3);
  // Back after a readjust returns to the question at step 5, not to step 2 before the value step.
  back();
  EXPECT_EQ(step(), 5);
  answer("matrix5Result", 1);
  pages->pushReturn();
  EXPECT_EQ(step(), 0);
}

TEST_F(PosPagesTest, SecondPrintStepOffersNoBack) {
  toValueStep();
  ops.expect("getPositionX()");
  ops.expect("adjustPos(0,0)");
  next();
  EXPECT_EQ(step(), 4);
  // 5 is the full mask 7 without the 2 that stands for Back.
  EXPECT_EQ(mask(), 5);
}

}  // namespace
}  // namespace vemra::mainte
