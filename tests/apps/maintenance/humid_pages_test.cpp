// The humidifier schedule page set over fake controls: the weekday rules, the
// buttons with no day checked, the off road and the extension step, and the
// exact operations each step makes.
#include <gtest/gtest.h>

#include "apps/maintenance/humid_pages.h"
#include "page_set_fixture.h"

namespace vemra::mainte {
namespace {

using testing::FakeCheck;
using testing::FakeField;
using testing::FakeMatrix;
using testing::FakeSteps;
using testing::FakeText;
using Calls = std::vector<std::string>;

// The page set with its controls replaced. The outlets of HumidPages can be reached from a
// subclass, so the fakes live here and loadView points each outlet at one of them; the tests then
// read and change the fakes directly.
class FakeHumidPages : public HumidPages {
 public:
  using HumidPages::HumidPages;
  FakeSteps steps{4};
  FakeText texts[24];
  FakeMatrix schedule, extension;
  std::array<FakeCheck, kHumidDays> days;
  std::array<FakeField, kHumidDays> starts, stops;
  // These indexes follow the order of the outlets array in loadView: 16 is label3Step, 20 is
  // label4Step and 9 is text2Time. An entry put in or moved there shifts them.
  FakeText& step3() { return texts[16]; }
  FakeText& step4() { return texts[20]; }
  FakeText& clock() { return texts[9]; }

 protected:
  void loadView() override {
    _tab = &steps;
    wizard::TextControl** outlets[] = {
        &label1Step,    &label1Title, &label1Message, &radio1Schedule1,    &radio1Schedule2,    &label2Step,
        &label2Title,   &label2Time,  &label2Weekday, &text2Time,          &label2Start,        &label2End,
        &label2Note,    &label2Message, &label3Title, &label3Message,      &label3Step,         &label3Note,
        &radio3Extension[0], &radio3Extension[1], &label4Step, &radio3Extension[2], &label4Title, &label4Message};
    for (std::size_t i = 0; i < std::size(outlets); ++i) *outlets[i] = &texts[i];
    matrix1Schedule = &schedule;
    // Row 0 is the schedule road through the weekday step; tests of the off road pick row 1
    // themselves.
    schedule.selectCell(0, 0);
    matrix3Extension = &extension;
    for (std::size_t d = 0; d < kHumidDays; ++d) {
      check2Day[d] = &days[d];
      text2Start[d] = &starts[d];
      text2Stop[d] = &stops[d];
    }
  }
};

struct HumidPagesTest : ::testing::Test, testing::PageSetFixture {
  std::shared_ptr<FakeHumidPages> pages = std::make_shared<FakeHumidPages>(ops);

  void show() {
    sheet.setPages(pages);
    pages->loadViewIfNeeded();
  }
  // Checks only the given day with its two texts.
  void only(std::size_t day, const std::string& start, const std::string& stop) {
    // The other days get a start after their stop, 09:00 to 08:00, so a check that looked at an
    // unchecked day would report an error and be noticed.
    for (std::size_t d = 0; d < kHumidDays; ++d) {
      pages->days[d].setOn(d == day);
      pages->starts[d].setText(d == day ? start : "09:00");
      pages->stops[d].setText(d == day ? stop : "08:00");
    }
  }
  void next() { sheet.actionNextButton(); }
  void back() { sheet.actionBackButton(); }
};

TEST_F(HumidPagesTest, WeekdayRules) {
  struct Case {
    const char* start;
    const char* stop;
    int result;
    const char* startAfter;
    const char* stopAfter;
  };
  show();
  // The rows show that the check also rewrites the fields: 900 becomes 09:00, and a text that is
  // no time, such as 25:00 or 9h, is emptied and then counts as missing. The stop 9:0 becomes
  // 09:00, equal to the start, and equal times are refused, so the start must be strictly earlier.
  for (const Case c : {Case{"09:00", "18:00", 0, "09:00", "18:00"}, Case{"900", "1800", 0, "09:00", "18:00"},
                       Case{"18:00", "09:00", kHumidStartNotBeforeStop, "18:00", "09:00"},
                       Case{"09:00", "9:0", kHumidStartNotBeforeStop, "09:00", "09:00"},
                       Case{"09:00", "", kHumidTimeMissing, "09:00", ""},
                       Case{"", "18:00", kHumidTimeMissing, "", "18:00"},
                       Case{"25:00", "18:00", kHumidTimeMissing, "", "18:00"},
                       Case{"9h", "18:00", kHumidTimeMissing, "", "18:00"},
                       Case{"00:00", "23:59", 0, "00:00", "23:59"}}) {
    SCOPED_TRACE(std::string(c.start) + " to " + c.stop);
    only(3, c.start, c.stop);
    EXPECT_EQ(pages->validateTimeTable(), c.result);
    EXPECT_EQ(pages->starts[3].text(), c.startAfter);
    EXPECT_EQ(pages->stops[3].text(), c.stopAfter);
  }
  only(3, "09:00", "18:00");
  pages->days[3].setOn(false);
  EXPECT_EQ(pages->validateTimeTable(), 0) << "no checked day passes";
}

TEST_F(HumidPagesTest, DemoScheduleAndExtensionAreShown) {
  ops.setDemoMode(true);
  show();
  for (std::size_t d = 0; d < kHumidDays; ++d) {
    const bool on = d == 1 || d == 3 || d == 6;
    SCOPED_TRACE(d);
    EXPECT_EQ(pages->days[d].isOn(), on);
    EXPECT_EQ(pages->starts[d].isEnabled(), on);
    EXPECT_EQ(pages->stops[d].isEnabled(), on);
    EXPECT_EQ(pages->starts[d].text(), on ? "09:00" : "");
    EXPECT_EQ(pages->stops[d].text(), on ? "18:00" : "");
  }
  EXPECT_EQ(pages->texts[0].text(), "<IDS_STEP1>");
  EXPECT_EQ(pages->days[0].text(), "<IDS_CHECK_HUMID2_7>");
  EXPECT_EQ(pages->days[1].text(), "<IDS_CHECK_HUMID2_1>");
  next();
  next();
  EXPECT_EQ(pages->page(), 2);
  EXPECT_EQ(pages->extension.selectedRow(), 0);
  EXPECT_EQ(pages->step3().text(), "<IDS_STEP3>");
  EXPECT_EQ(pages->step4().text(), "<IDS_STEP4>");
  next();
  next();
  EXPECT_EQ(pageCodes(), std::vector<int>{-1});
  EXPECT_TRUE(flat.calls.empty());
  EXPECT_TRUE(desktop.alerts.shown.empty());
}

TEST_F(HumidPagesTest, WithNoDayCheckedNextIsRemoved) {
  show();
  next();
  ASSERT_EQ(pages->page(), 1);
  for (auto& day : pages->days) day.setOn(false);
  // pushDay2 counts boxes from 1 while the days array counts from 0, so box 5 below is days[4]. It
  // enables the texts of that day and reports the buttons: mask 3 is without Next, 7 with it.
  pages->pushDay2(1);
  EXPECT_EQ(lastMask(), 3);
  pages->days[4].setOn(true);
  pages->pushDay2(5);
  EXPECT_EQ(lastMask(), 7);
  EXPECT_TRUE(pages->starts[4].isEnabled());
  EXPECT_TRUE(pages->stops[4].isEnabled());
  pages->pushDay2(9);
  EXPECT_EQ(lastMask(), 7) << "an unknown box only reports the buttons";
}

TEST_F(HumidPagesTest, StoredScheduleSendsUncheckedDaysAsNoTimeAndKeepsOneClock) {
  // Day 0 has both times and is checked. Day 2 has only the comma between two empty times, which
  // reads as unchecked.
  flat.texts["fetch_humidify_schedule"] = R"({"0":"08:05,17:00","2":","})";
  flat.values["fetch_humidify_extension"] = 3;
  show();
  EXPECT_TRUE(pages->days[0].isOn());
  EXPECT_EQ(pages->starts[0].text(), "08:05");
  EXPECT_FALSE(pages->days[2].isOn());
  next();
  back();
  next();
  EXPECT_EQ(timers.alive, 1) << "coming back into the step keeps one clock";
  // 1700000000 seconds leave 80000 after whole days, which is 22:13:20, so the clock shows the
  // same time that is sent below.
  EXPECT_EQ(pages->clock().text(), "22:13");
  pages->days[2].setOn(true);
  pages->starts[2].type("0930");
  EXPECT_EQ(pages->starts[2].text(), "09:30");
  pages->stops[2].setText("1745");
  pages->stops[2].endEditing();
  EXPECT_EQ(pages->stops[2].text(), "17:45");
  pages->days[5].setOn(false);
  pages->starts[5].setText("junk");  // unchecked: whatever it holds is not sent
  flat.calls.clear();
  next();
  EXPECT_TRUE(desktop.alerts.shown.empty());
  // The printer's clock is set first, then the schedule, and the extension is read last for the
  // step that follows. The schedule carries seven entries here; an unchecked day goes as 255:255
  // at both ends, so the junk in day 5 is neither sent nor refused.
  EXPECT_EQ(flat.operations(),
            (Calls{"update_local_time(1700000000)",
                   "update_humidify_schedule(count=7 0@8:5-17:0 1@255:255-255:255 2@9:30-17:45 "
                   "3@255:255-255:255 4@255:255-255:255 5@255:255-255:255 6@255:255-255:255)",
                   "fetch_humidify_extension"}));
  // Leaving the step must undo what entering it set up: the clock timer ends and the fields are no
  // longer observed.
  EXPECT_EQ(timers.alive, 0);
  EXPECT_FALSE(pages->starts[0].observed());
  ASSERT_EQ(pages->page(), 2);
  // The setting counts from 1 and the rows from 0: stored 3 selects row 2, and row 1 is sent as 2.
  EXPECT_EQ(pages->extension.selectedRow(), 2);
  pages->extension.selectCell(1, 0);
  flat.calls.clear();
  next();
  EXPECT_EQ(flat.operations(), Calls{"update_humidify_extension(2)"});
  EXPECT_EQ(pages->page(), 3);
}

TEST_F(HumidPagesTest, OffRowSkipsTheDaysAndLabelsTheLaterSteps) {
  flat.values["fetch_humidify_extension"] = 1;
  show();
  pages->schedule.selectCell(1, 0);
  flat.calls.clear();
  next();
  // Off is sent as a schedule of no entries, without setting the printer's clock, and the page
  // goes from 0 to 2. With the weekday step left out the later steps are numbered 2 and 3, and
  // Back returns to 0.
  EXPECT_EQ(flat.operations(), (Calls{"update_humidify_schedule(count=0)", "fetch_humidify_extension"}));
  ASSERT_EQ(pages->page(), 2);
  EXPECT_EQ(pages->step3().text(), "<IDS_STEP2>");
  EXPECT_EQ(pages->step4().text(), "<IDS_STEP3>");
  EXPECT_EQ(pages->extension.selectedRow(), 0);
  flat.calls.clear();
  back();
  EXPECT_EQ(pages->page(), 0);
  EXPECT_TRUE(flat.calls.empty()) << "Back sends nothing and runs no hook";
}

TEST_F(HumidPagesTest, ASettingOfNoRowSelectsNone) {
  flat.values["fetch_humidify_extension"] = 7;
  show();
  pages->schedule.selectCell(1, 0);
  next();
  ASSERT_EQ(pages->page(), 2);
  // 7 would be row 6, and there are three rows, so none is selected and Next stays off until the
  // operator picks one.
  EXPECT_EQ(pages->extension.selectedRow(), -1);
  EXPECT_EQ(lastMask(), 3);
}

TEST_F(HumidPagesTest, FailuresStayOnTheStepWithTheirCodes) {
  show();
  next();
  only(0, "10:00", "09:00");
  next();
  only(0, "10:00", "");
  next();
  only(0, "10:00", "11:00");
  // The times now pass the check, so this code comes from the send itself and is reported
  // unchanged, unlike the two negative ones the page makes.
  flat.codes["update_humidify_schedule"] = 19;
  next();
  EXPECT_EQ(alertDetails(), (Calls{"Error code : -228", "Error code : -227", "Error code : 19"}));
  EXPECT_EQ(pages->page(), 1);
  EXPECT_EQ(timers.alive, 1);
  flat.codes.clear();
  flat.codes["fetch_humidify_extension"] = 1005;
  next();
  EXPECT_EQ(pages->page(), 2) << "an unread extension is not reported";
  EXPECT_EQ(pages->extension.selectedRow(), -1);
  EXPECT_EQ(lastMask(), 3) << "Next waits for a row";
  flat.calls.clear();
  next();
  EXPECT_EQ(pages->page(), 2) << "nothing is chosen, nothing is sent";
  EXPECT_TRUE(flat.calls.empty());
  pages->extension.selectCell(2, 0);
  pages->selectExtension();
  EXPECT_EQ(lastMask(), 7);
  flat.codes["update_humidify_extension"] = 19;
  next();
  EXPECT_EQ(pages->page(), 2);
  EXPECT_EQ(alertDetails().back(), "Error code : 19");
}

}  // namespace
}  // namespace vemra::mainte
