// The printer clock page set over fake controls: the clock shown and ticking,
// the time sent being the moment Next is pressed, and a refused time.
#include <gtest/gtest.h>

#include "apps/maintenance/time_pages.h"
#include "page_set_fixture.h"

namespace vemra::mainte {
namespace {

using testing::FakeSteps;
using testing::FakeText;
using Calls = std::vector<std::string>;

class FakeTimePages : public TimePages {
 public:
  using TimePages::TimePages;
  FakeSteps steps{2};
  FakeText texts[9];
  // Index 3 is text1Time's place in the list in loadView; reordering that list moves this and the
  // texts[8] used below.
  FakeText& clock() { return texts[3]; }

 protected:
  void loadView() override {
    _tab = &steps;
    wizard::TextControl** outlets[] = {&label1Step, &label1Title,   &label1Time, &text1Time,    &label1Note,
                                       &label1Message, &label2Step, &label2Title, &label2Message};
    // The nine outlets fill texts exactly, so another outlet needs a larger array.
    for (std::size_t i = 0; i < std::size(outlets); ++i) *outlets[i] = &texts[i];
  }
};

struct TimePagesTest : ::testing::Test, testing::PageSetFixture {
  std::shared_ptr<FakeTimePages> pages = std::make_shared<FakeTimePages>(ops);
  void show() {
    sheet.setPages(pages);
    pages->loadViewIfNeeded();
  }
};

TEST_F(TimePagesTest, ClockTicksAndNextSendsTheMomentItIsPressed) {
  clock.at = std::chrono::system_clock::time_point(std::chrono::seconds(1700000399));  // 22:19:59
  show();
  EXPECT_EQ(pages->clock().text(), "22:19");
  clock.at += std::chrono::seconds(1);
  timers.tickAll();
  EXPECT_EQ(pages->clock().text(), "22:20") << "the minute changes on the next tick";
  // No tick follows, so the display is 25 seconds behind. The 1700000425 sent must therefore come
  // from the clock at the press, not from the last tick.
  clock.at += std::chrono::seconds(25);
  sheet.actionNextButton();
  EXPECT_EQ(flat.operations(), Calls{"update_local_time(1700000425)"});
  EXPECT_EQ(pages->page(), 1);
  EXPECT_EQ(timers.alive, 0);
  EXPECT_EQ(pages->texts[8].text(), "<IDS_LOCAL_TIME_SETTING1_MESSAGEBOX>");
  sheet.actionBackButton();
  EXPECT_EQ(pages->page(), 0);
  EXPECT_EQ(timers.alive, 0) << "Back runs no hook: the clock stays where it stopped";
  flat.calls.clear();
  sheet.actionNextButton();
  EXPECT_EQ(flat.operations(), Calls{"update_local_time(1700000425)"}) << "sent again";
  EXPECT_EQ(timers.alive, 0);
  sheet.actionBackButton();
  sheet.actionBackButton();
  EXPECT_EQ(pageCodes(), std::vector<int>{-1});
  // The sheet and the test both hold the page set, so both must let go before it can be destroyed.
  sheet.setPages(nullptr);
  pages.reset();
  EXPECT_EQ(timers.alive, 0) << "the timer stops with the page set";
}

TEST_F(TimePagesTest, RefusedTimeStaysWithTheClockRunning) {
  show();
  flat.codes["update_local_time"] = 19;
  sheet.actionNextButton();
  EXPECT_EQ(alertDetails(), Calls{"Error code : 19"});
  EXPECT_EQ(pages->page(), 0);
  // A successful Next stops the timer; after a refusal it must live on, as the clock is still on
  // show.
  EXPECT_EQ(timers.alive, 1);
}

TEST_F(TimePagesTest, DemoModeSucceedsWithoutPrinterTraffic) {
  ops.setDemoMode(true);
  show();
  sheet.actionNextButton();
  sheet.actionNextButton();
  EXPECT_EQ(pageCodes(), std::vector<int>{-1});
  // Checks the raw call list, so any recorded call would fail, not just a time update.
  EXPECT_TRUE(flat.calls.empty());
}

}  // namespace
}  // namespace vemra::mainte
