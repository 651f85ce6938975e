// The heads alignment over fake controls and a strict mock of its
// operations: the group choice, the optional reset and its effect on the done
// marks, the offset map, and the end once colour and white are done.
#include "apps/maintenance/same_pages.h"

#include <gtest/gtest.h>

#include "adjust_pages_fixture.h"

namespace vemra::mainte {
namespace {

using testing::AdjustFixture;
using testing::FakeCheck;
using testing::FakeImage;
using testing::FakeMatrix;
using testing::FakePanel;
using testing::FakePopup;
using testing::FakeText;

// Every test starts at step 1, the group choice, because SetUp has already passed step 0. A round
// goes from the choice over the reset box (2) to the offset (4) and the result question (6), and
// alignGroup walks it whole. Printer calls must be announced with ops.expect before the Next that
// triggers them. Finished groups collect as bits in ops.sameDone: 1 for colour, 2 for white, 4 for
// special. After a confirmed result, those bits decide between another choice and the end at step
// 7.
class SamePagesTest : public ::testing::Test, protected AdjustFixture<SamePages> {
 protected:
  void SetUp() override {
    show();
    fake<FakeCheck>("check0Finish").setOn(true);
    next();
  }
  // One group from the choice to a confirmed result.
  void alignGroup(int group, bool reset = false, int item = 8) {
    ASSERT_EQ(step(), 1);
    fake<FakeMatrix>("matrix1Head").selectCell(group, 0);
    next();
    // Set only after Next has reached step 2, because the box is switched off on each visit and an
    // earlier setting would be lost.
    fake<FakeCheck>("check2Reset").setOn(reset);
    ops.expect("sendCheckSameHead(" + std::to_string(group) + "," + (reset ? "YES" : "NO") + ")");
    nextTo(4);
    fake<FakePopup>("popup4Number").selectItem(item);
    // The list runs downwards from +8, so the offset is 8 - item: item 0 sends 8, the default item
    // 8 sends 0 and item 16 sends -8.
    ops.expect("adjustSameHead(" + std::to_string(group) + "," + std::to_string(8 - item) + ")");
    nextTo(6);
    // Row 0 confirms the result and finishes the group; row 1 is the answer that goes with
    // Readjust.
    answer("matrix6Result", 0);
    next();
  }
};

TEST_F(SamePagesTest, ChoicePreselectsWhiteAfterColourAndColourAgainAfterBoth) {
  EXPECT_EQ(fake<FakeMatrix>("matrix1Head").selectedRow(), 0);
  alignGroup(0);
  ASSERT_EQ(step(), 1);
  EXPECT_EQ(fake<FakeMatrix>("matrix1Head").selectedRow(), 1);
  EXPECT_EQ(fake<FakeText>("label1Color").text(), "IDS_DONE");
  EXPECT_EQ(fake<FakeText>("label1White").text(), "IDS_NOT_DONE");
  alignGroup(1);
  EXPECT_EQ(step(), 7) << "colour and white done";
  pages->pushReturn();  // not offered there; shows the choice again for the check below
  EXPECT_EQ(fake<FakeMatrix>("matrix1Head").selectedRow(), 0);
}

TEST_F(SamePagesTest, OffsetItemsAreTitledWithTheOffsetTheySend) {
  const auto& popup = fake<FakePopup>("popup4Number");
  EXPECT_EQ(popup.titles(), (std::vector<std::string>{"+8", "+7", "+6", "+5", "+4", "+3", "+2", "+1", "0", "-1", "-2",
                                                      "-3", "-4", "-5", "-6", "-7", "-8"}));
  EXPECT_EQ(popup.values(), testing::signedValues(8, true));
  struct Case {
    int item;
    const char* title;
    int sent;
  };
  for (const Case c : {Case{0, "+8", 8}, Case{8, "0", 0}, Case{16, "-8", -8}, Case{5, "+3", 3}}) {
    // A fresh fixture for each case, so no page state or expectation carries over. SetUp does not
    // run for it, hence the box on step 0 is switched on here again.
    AdjustFixture<SamePages> f;
    f.show();
    f.fake<FakeCheck>("check0Finish").setOn(true);
    f.ops.expect("sendCheckSameHead(0,NO)");
    f.nextTo(4);
    // Offset 0 is preselected, so an operator who just presses Next changes nothing.
    EXPECT_EQ(f.fake<FakePopup>("popup4Number").selectedIndex(), 8);
    f.fake<FakePopup>("popup4Number").selectItem(c.item);
    EXPECT_EQ(f.fake<FakePopup>("popup4Number").itemTitle(c.item), c.title);
    f.ops.expect("adjustSameHead(0," + std::to_string(c.sent) + ")");
    f.next();
    EXPECT_EQ(f.step(), 5) << "item " << c.item;
  }
}

TEST_F(SamePagesTest, ResetClearsTheGroupsDoneMarkEvenWhenThePrintFails) {
  ops.sameDone = 0b011;
  fake<FakeMatrix>("matrix1Head").selectCell(1, 0);
  next();
  ops.expect("sendCheckSameHead(1,NO)");
  next();
  EXPECT_EQ(ops.sameDone, 0b011) << "no reset, the mark stays";
  // Switched on just before leaving, so that finding it off after Back proves the visit cleared
  // it.
  fake<FakeCheck>("check2Reset").setOn(true);
  back();
  ASSERT_EQ(step(), 2);
  EXPECT_FALSE(fake<FakeCheck>("check2Reset").isOn()) << "the box starts off on each visit";
  fake<FakeCheck>("check2Reset").setOn(true);
  // The mock answers this call with code 1005. The page stays on step 2 and shows the alert, yet
  // white's bit is gone: 0b011 becomes 0b001.
  ops.expect("sendCheckSameHead(1,YES)", 1005);
  next();
  EXPECT_EQ(step(), 2);
  EXPECT_EQ(ops.sameDone, 0b001);
  EXPECT_EQ(ops.alerts, std::vector<int>{1005});
}

TEST_F(SamePagesTest, SpecialDoneToo) {
  // Colour and special are done, so adding white makes 0b111. The end must test the two low bits,
  // not compare the whole value with 0b011.
  ops.sameDone = 0b101;
  alignGroup(1, true);
  EXPECT_EQ(step(), 7) << "colour and white done; special does not hold the end back";
}

TEST_F(SamePagesTest, SpecialAloneLeadsBackToTheChoice) {
  alignGroup(2);
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(ops.sameDone, 0b100);
}

TEST_F(SamePagesTest, GroupsShowTheirOwnTextsAndPictures) {
  // The number picks the head group, 1 for white and 2 for special. Texts of later steps change at
  // once, while the page is still on step 1.
  pages->setLanguageType(1);
  EXPECT_EQ(fake<FakeText>("label3Message").text(), "IDS_SAME3_2_WHITE");
  EXPECT_EQ(fake<FakeImage>("image2").file, "/images/FireW1.png");
  pages->setLanguageType(2);
  EXPECT_EQ(fake<FakeText>("label5Message").text(), "IDS_FIRE5_2_S");
  EXPECT_EQ(fake<FakeText>("label6GoodMessage").text(), "IDS_IMPACT_EXAM2_1\n\nIDS_SAME_EXAM2_1");
}

TEST_F(SamePagesTest, ResultExampleShowsTheGoodAndBadPanel) {
  pages->pushExample("panel6Example");
  EXPECT_TRUE(fake<FakePanel>("panel6Example").shown);
  EXPECT_FALSE(fake<FakePanel>("panel4Example").shown);
}

TEST_F(SamePagesTest, ReadjustThenBackReturnsToTheQuestion) {
  ops.expect("sendCheckSameHead(0,NO)");
  ops.expect("adjustSameHead(0,0)");
  nextTo(6);
  answer("matrix6Result", 1);
  // Readjust jumps from 6 to 4, and Back must undo that jump; going to the step before 4 would be
  // wrong here.
  pages->pushReadjust();
  ASSERT_EQ(step(), 4);
  back();
  EXPECT_EQ(step(), 6);
}

}  // namespace
}  // namespace vemra::mainte
