// The firing adjustment over fake controls and a strict mock of its
// operations: the head choice and its done marks, the reset and print per
// head, the patch-to-value map, and the end once the colour and white heads
// are done.
#include "apps/maintenance/fire_pages.h"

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

class FirePagesTest : public ::testing::Test, protected AdjustFixture<FirePages> {
 protected:
  // Step 0 is left with its box checked, so a test reaches the head choice with one next(). Values
  // such as ops.fireDone can still be set before that call, because the marks are read on entering
  // the choice.
  void SetUp() override {
    show();
    fake<FakeCheck>("check0Finish").setOn(true);
  }
  // One head from the choice to the result step: print, read, patch item, second print.
  void adjustHead(int head, int item = 4) {
    ASSERT_EQ(step(), 1);
    fake<FakeMatrix>("matrix1Head").selectCell(head, 0);
    // Both operations are registered before the step change that makes them, since the strict mock
    // refuses a call it was not told of.
    ops.expect("resetFireAndSendCheckFire(" + std::to_string(head) + ")");
    nextTo(4);
    fake<FakePopup>("popup4Number").selectItem(item);
    // The patch is sent as 4 minus the item: the default item 4 is patch 5 and sends 0, item 0
    // sends 4.
    ops.expect("adjustFire(" + std::to_string(head) + "," + std::to_string(4 - item) + ")");
    nextTo(6);
  }
  void confirm() {
    // Row 0 is Yes. Choosing it marks nothing yet; the done bit is set by the Next that follows.
    answer("matrix6Result", 0);
    next();
  }
};

TEST_F(FirePagesTest, HeadChoicePreselectsTheFirstColourOrWhiteHeadNotDone) {
  // Bit n of fireDone stands for row n: 0b000011 marks both colour heads, so the first clear bit
  // is 2, the row of white 1.
  ops.fireDone = 0b000011;
  next();
  ASSERT_EQ(step(), 1);
  EXPECT_EQ(fake<FakeMatrix>("matrix1Head").selectedRow(), 2) << "white 1";
  EXPECT_EQ(fake<FakeText>("label1Color1").text(), "IDS_DONE");
  EXPECT_EQ(fake<FakeText>("label1Color2").text(), "IDS_DONE");
  EXPECT_EQ(fake<FakeText>("label1White1").text(), "IDS_NOT_DONE");
  EXPECT_EQ(fake<FakeText>("label1Special2").text(), "IDS_NOT_DONE");
}

TEST_F(FirePagesTest, SpecialHeadsAreNeverPreselected) {
  // Bits 0 to 3 are set and only the special heads 4 and 5 are open. Neither is offered, and the
  // choice falls back to row 0, although that head is done.
  ops.fireDone = 0b001111;
  next();
  EXPECT_EQ(fake<FakeMatrix>("matrix1Head").selectedRow(), 0);
}

TEST_F(FirePagesTest, EachHeadShowsItsOwnTextsPicturesAndPatchLabel) {
  struct Case {
    int head;
    const char* read;
    const char* picture;
    const char* number;
  };
  for (const Case c : {Case{0, "IDS_FIRE3_2_COLOR_1", "/images/FireC2.png", "CMYK (1 - 9)"},
                       Case{3, "IDS_FIRE3_2_WHITE_2", "/images/FireW2.png", "W (1 - 9)"},
                       Case{5, "IDS_FIRE3_2_SPECIAL_2", "/images/FireS2.png", "SP (1 - 9)"}}) {
    pages->setLanguageType(c.head);
    EXPECT_EQ(fake<FakeText>("label3Message").text(), c.read);
    EXPECT_EQ(fake<FakeImage>("image5").file, c.picture);
    EXPECT_EQ(fake<FakeText>("label4Number").text(), c.number);
  }
  EXPECT_EQ(fake<FakeText>("label2Note").text(), "IDS_FIRE2_4\n\nIDS_FIRE2_5");
  EXPECT_EQ(fake<FakePopup>("popup4Number").titles(),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_EQ(fake<FakePopup>("popup4Number").values(), (std::vector<std::int64_t>{4, 3, 2, 1, 0, -1, -2, -3, -4}))
      << "the patch numbers carry the values they send";
}

TEST_F(FirePagesTest, PatchItemsSendFourMinusTheItem) {
  for (const auto& [item, sent] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{8, -4}, std::pair{6, -2}}) {
    AdjustFixture<FirePages> f;
    f.show();
    f.fake<FakeCheck>("check0Finish").setOn(true);
    f.ops.expect("resetFireAndSendCheckFire(0)");
    f.nextTo(4);
    EXPECT_EQ(f.fake<FakePopup>("popup4Number").selectedIndex(), 4) << "patch 5, no change";
    f.fake<FakePopup>("popup4Number").selectItem(item);
    f.ops.expect("adjustFire(0," + std::to_string(sent) + ")");
    f.next();
    EXPECT_EQ(f.step(), 5) << "item " << item;
  }
}

TEST_F(FirePagesTest, FailedFirstPrintStaysAndStillClearsTheHeadsDoneMark) {
  ops.fireDone = 0b0111;
  next();
  fake<FakeMatrix>("matrix1Head").selectCell(1, 0);
  // -1001 is the mocked result. nextTo(2) stops before the print; the second Next makes it, and
  // its failure keeps step 2.
  ops.expect("resetFireAndSendCheckFire(1)", -1001);
  nextTo(2);
  next();
  EXPECT_EQ(step(), 2);
  EXPECT_EQ(ops.alerts, std::vector<int>{-1001});
  // Bit 1 goes from 0b0111 to 0b0101 although the print failed: the mark is dropped with the
  // attempt, so a head whose reset was asked for no longer counts as done.
  EXPECT_EQ(ops.fireDone, 0b0101);
}

TEST_F(FirePagesTest, ConfirmingTheFourthColourOrWhiteHeadEnds) {
  next();
  for (int head = 0; head < 4; ++head) {
    adjustHead(head);
    confirm();
    // The end is tested after each Yes: heads 0 to 2 leave a required bit clear and lead back to
    // the choice, head 3 completes 0b1111 and leads to step 7.
    EXPECT_EQ(step(), head < 3 ? 1 : 7) << "after head " << head;
  }
  EXPECT_EQ(ops.fireDone, 0b1111);
  next();
  EXPECT_EQ(callbacks.back(), wizard::kMainPageCode);
}

TEST_F(FirePagesTest, SpecialHeadDoneBeforeDoesNotHoldBackTheEnd) {
  ops.fireDone = 0b010111;  // special 1 and three of the four required
  next();
  EXPECT_EQ(fake<FakeMatrix>("matrix1Head").selectedRow(), 3);
  adjustHead(3);
  confirm();
  EXPECT_EQ(step(), 7);
  EXPECT_EQ(ops.fireDone, 0b011111);
}

TEST_F(FirePagesTest, SpecialHeadAloneLeadsBackToTheChoice) {
  next();
  adjustHead(4, 0);
  confirm();
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(ops.fireDone, 0b010000);
  EXPECT_EQ(fake<FakeText>("label1Special1").text(), "IDS_DONE");
}

TEST_F(FirePagesTest, NoKeepsNextOffAndReadjustThenBackReturnsToTheQuestion) {
  next();
  adjustHead(2);
  answer("matrix6Result", 1);
  EXPECT_EQ(mask(), 3);
  EXPECT_FALSE(fake<FakeText>("button6Readjust").isHidden());
  pages->pushReadjust();
  EXPECT_EQ(step(), 4);
  // Back from a readjustment leads to the question at step 6, not to the steps before 4, and the
  // earlier No is cleared so that it must be answered again.
  back();
  EXPECT_EQ(step(), 6);
  EXPECT_EQ(fake<FakeMatrix>("matrix6Result").selectedRow(), -1);
  EXPECT_EQ(ops.fireDone, 0) << "nothing is marked without Yes and Next";
  // Return goes back to the head choice through the result step's stop, which marks nothing.
  answer("matrix6Result", 1);
  pages->pushReturn();
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(ops.fireDone, 0);
}

TEST_F(FirePagesTest, BackFromThePrintStepRefreshesTheChoice) {
  next();
  fake<FakeMatrix>("matrix1Head").selectCell(5, 0);
  next();
  ASSERT_EQ(step(), 2);
  back();
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(fake<FakeMatrix>("matrix1Head").selectedRow(), 0) << "preselection runs again";
}

}  // namespace
}  // namespace vemra::mainte
