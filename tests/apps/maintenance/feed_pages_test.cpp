// The platen feeding adjustment over fake controls and a strict mock of its
// operations: the round-trip values, the second pattern and the four belt and
// head values as bytes, and Return that prints again only when its step is
// left.
#include "apps/maintenance/feed_pages.h"

#include <gtest/gtest.h>

#include "adjust_pages_fixture.h"

namespace vemra::mainte {
namespace {

using testing::AdjustFixture;
using testing::FakeCheck;
using testing::FakePopup;
using testing::FakeText;

// Walks the feeding adjustment by step number, queuing each expected operation before the move
// that triggers it. SetUp shows the pages and ticks the check box of the first step, and
// toValueStep goes on to the round-trip values at step 3. The value popups hold 21 items running
// from +10 down to -10, so item 10 means no change.
class FeedPagesTest : public ::testing::Test, protected AdjustFixture<FeedPages> {
 protected:
  void SetUp() override {
    show();
    fake<FakeCheck>("check1Finish").setOn(true);
  }
  // The reset is sent on leaving step 1, so this works from step 0 as well as from step 1.
  void toValueStep() {
    ops.expect("resetFeedAndSendCheckFeed1()");
    nextTo(3);
  }
};

TEST_F(FeedPagesTest, EveryItemIsTitledWithTheValueItSends) {
  for (const char* name : {"popup4Forward", "popup4Reverse", "popup9A", "popup9B", "popup9C", "popup9D"}) {
    const auto& popup = fake<FakePopup>(name);
    EXPECT_EQ(popup.titles(), testing::signedTitles(10, true)) << name << ": +10 first, -10 last";
    EXPECT_EQ(popup.values(), testing::signedValues(10, true)) << name;
  }
  EXPECT_EQ(fake<FakePopup>("popup9A").itemTitle(13), "-3") << "a belt value of -3 is item 13";
}

TEST_F(FeedPagesTest, RoundTripItemsSendTenMinusTheItem) {
  struct Case {
    int forward, reverse;
    const char* sent;
  };
  // The value sent is 10 minus the item: items 20 and 3 give 10 - 20 = -10 and 10 - 3 = 7.
  for (const Case c :
       {Case{10, 10, "adjustFeed(0,0)"}, Case{0, 10, "adjustFeed(10,0)"}, Case{20, 3, "adjustFeed(-10,7)"}}) {
    // A fresh page set for each case, so that both popups start at item 10 again.
    AdjustFixture<FeedPages> f;
    f.show();
    f.fake<FakeCheck>("check1Finish").setOn(true);
    f.ops.expect("resetFeedAndSendCheckFeed1()");
    f.nextTo(3);
    EXPECT_EQ(f.fake<FakePopup>("popup4Forward").selectedIndex(), 10);
    EXPECT_EQ(f.fake<FakePopup>("popup4Reverse").selectedIndex(), 10);
    f.fake<FakePopup>("popup4Forward").selectItem(c.forward);
    f.fake<FakePopup>("popup4Reverse").selectItem(c.reverse);
    f.ops.expect(c.sent);
    f.next();
    EXPECT_EQ(f.step(), 4);
    EXPECT_EQ(f.mask(), 5);
  }
}

TEST_F(FeedPagesTest, BeltAndHeadValuesGoOutAsBytes) {
  toValueStep();
  ops.expect("adjustFeed(0,0)");
  nextTo(5);
  // Answer 0 leads on to the second pattern, which is sent on the way to step 8; answer 1 is the
  // one the Return and Readjust tests give.
  answer("matrix6Result", 0);
  ops.expect("sendCheckFeed2()");
  nextTo(8);
  EXPECT_EQ(fake<FakePopup>("popup9A").selectedIndex(), 10) << "the first visit starts at no change";
  fake<FakePopup>("popup9A").selectItem(13);  // -3
  fake<FakePopup>("popup9B").selectItem(0);   // +10
  fake<FakePopup>("popup9C").selectItem(20);  // -10
  // Negative values go as two's complement bytes: -3 is 256 - 3 = 253 and -10 is 246. The
  // untouched popup9D sends 0.
  ops.expect("setBeltAndHead2(253,10,246,0)");
  next();
  EXPECT_EQ(step(), 9);
  next();
  EXPECT_EQ(callbacks.back(), wizard::kMainPageCode);
}

TEST_F(FeedPagesTest, RefusedCorrectionsKeepTheirSteps) {
  // The second argument is the code the mocked operation returns; a nonzero one raises an alert
  // and holds the step.
  ops.expect("resetFeedAndSendCheckFeed1()", 14);
  nextTo(1);
  next();
  EXPECT_EQ(step(), 1) << "a failed reset prints nothing and stays";
  // Tries again from step 1, with a new expectation because the failed call used up the first.
  toValueStep();
  ops.expect("adjustFeed(0,0)", 1011);
  next();
  EXPECT_EQ(step(), 3);
  EXPECT_EQ(ops.alerts, (std::vector<int>{14, 1011}));
}

TEST_F(FeedPagesTest, ReturnGoesToTheFirstPrintWhichFollowsWhenItIsLeft) {
  toValueStep();
  ops.expect("adjustFeed(0,0)");
  nextTo(5);
  answer("matrix6Result", 1);
  EXPECT_EQ(mask(), 3);
  // No operation is queued here, so a print sent by Return itself would fail the strict mock.
  pages->pushReturn();
  EXPECT_EQ(step(), 1);
  ops.expect("resetFeedAndSendCheckFeed1()");
  next();
  EXPECT_EQ(step(), 2);
}

TEST_F(FeedPagesTest, ReadjustThenBackReturnsToTheQuestion) {
  toValueStep();
  ops.expect("adjustFeed(0,0)");
  nextTo(5);
  answer("matrix6Result", 1);
  pages->pushReadjust();
  EXPECT_EQ(step(), 3);
  // Back from a readjustment skips step 2 and lands on the question it was started from.
  back();
  EXPECT_EQ(step(), 5);
  EXPECT_TRUE(fake<FakeText>("button6Readjust").isHidden());
}

TEST_F(FeedPagesTest, NotesPairTheirTexts) {
  EXPECT_EQ(fake<FakeText>("label2Note").text(), "IDS_FIRE2_4\n\nIDS_IMPACT1_4");
  EXPECT_EQ(fake<FakeText>("label10Title").text(), "IDS_RADIO_IMPACT");
  EXPECT_EQ(pages->pageMax(), 9);
}

}  // namespace
}  // namespace vemra::mainte
