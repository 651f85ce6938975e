// The ink circulation schedule page set over fake controls: typed times, the
// whole-schedule check, the steps and the exact operations each one makes.
#include <gtest/gtest.h>

#include "apps/maintenance/circ_pages.h"
#include "page_set_fixture.h"

namespace vemra::mainte {
namespace {

using testing::FakeField;
using testing::FakeMatrix;
using testing::FakeSteps;
using testing::FakeText;
using Calls = std::vector<std::string>;

// Replaces only the loading of the view; the steps, checks and printer operations under test are
// those of CircPages.
class FakeCircPages : public CircPages {
 public:
  using CircPages::CircPages;
  FakeSteps steps{3};
  FakeText texts[14];
  FakeMatrix schedule, longCells;
  std::array<FakeField, kCircFields> fields;

 protected:
  void loadView() override {
    _tab = &steps;
    // The order matters because tests reach these controls by index: texts[10] is text2Time, the
    // clock, and texts[12] is label3Step. Inserting an outlet earlier shifts both, and the array
    // must keep 14 entries.
    wizard::TextControl** outlets[] = {&label1Step, &label1Title, &label1Message, &radio1Schedule1,
                                       &radio1Schedule2, &label2Step, &label2Title, &label2Note,
                                       &label2Message, &label2Time, &text2Time, &label2Sche,
                                       &label3Step, &label3Title};
    for (std::size_t i = 0; i < std::size(outlets); ++i) *outlets[i] = &texts[i];
    label3Message = &message3;
    matrix1Schedule = &schedule;
    // Row 0 leads to the times step and row 1 switches the schedule off, so by default a test
    // walks through all three steps.
    schedule.selectCell(0, 0);
    matrix2Long = &longCells;
    for (std::size_t i = 0; i < kCircFields; ++i) text2Sche[i] = &fields[i];
  }

 public:
  FakeText message3;
};

struct CircPagesTest : ::testing::Test, testing::PageSetFixture {
  std::shared_ptr<FakeCircPages> pages = std::make_shared<FakeCircPages>(ops);

  void show() {
    sheet.setPages(pages);
    pages->loadViewIfNeeded();
  }
  // Types each time into the fields in order (the others emptied) and marks one row long.
  void enter(const std::vector<std::string>& times, int longRow) {
    for (std::size_t i = 0; i < kCircFields; ++i) pages->fields[i].setText(i < times.size() ? times[i] : "");
    // A negative row clears the column too, which leaves no row marked as long.
    pages->longCells.selectCell(longRow, longRow < 0 ? -1 : 0);
  }
  std::vector<std::string> fieldTexts() const {
    std::vector<std::string> out;
    for (const auto& f : pages->fields) out.push_back(f.text());
    return out;
  }
  void next() { sheet.actionNextButton(); }
  void back() { sheet.actionBackButton(); }
};

// A time is held as hours * 100 + minutes, so "9:3" gives 9 * 100 + 3 = 903. Without a colon the
// last two digits are the minutes: "12" is 00:12, not noon, and "960" is 9 hours 60 minutes and is
// refused. Leading zeros do not count towards the length.
TEST(CircTimes, TypedTimesReadAsHoursAndMinutes) {
  struct Case {
    const char* text;
    int value;
  };
  for (const Case c : {Case{"930", 930}, Case{"0930", 930}, Case{"9:3", 903}, Case{"7", 7}, Case{"", 0},
                       Case{"23:59", 2359}, Case{"12", 12}, Case{"9:", 900}, Case{":30", 30},
                       Case{"2500", kTimeOutOfRange}, Case{"960", kTimeOutOfRange}, Case{"24:00", kTimeOutOfRange},
                       Case{"9:60", kTimeOutOfRange}, Case{"9.30", kTimeForeignCharacters},
                       Case{"９:３０", kTimeForeignCharacters}, Case{" 930", kTimeForeignCharacters},
                       Case{"0000000000000000000930", 930}, Case{"00000000000000000009:0000000000000030", 930},
                       // More than one time holds: refused, not cut to hours and minutes.
                       Case{"1:2:3", kTimeOutOfRange}, Case{"9:30:", kTimeOutOfRange}, Case{"::", kTimeOutOfRange},
                       Case{"12345", kTimeOutOfRange}, Case{"093000", kTimeOutOfRange},
                       // Long runs neither overflow nor wrap round to a time.
                       Case{"100000000", kTimeOutOfRange}, Case{"100000023:00", kTimeOutOfRange},
                       Case{"9:100000059", kTimeOutOfRange}, Case{"99999999999999999999999", kTimeOutOfRange}}) {
    EXPECT_EQ(getTimeFromString(c.text), c.value) << '"' << c.text << '"';
  }
  // The reverse splits at the hundreds: 903 is 9 hours and 3 minutes, both padded to two digits.
  EXPECT_EQ(getStringFromTime(903), "09:03");
  EXPECT_EQ(getStringFromTime(0), "00:00");
}

TEST_F(CircPagesTest, TypingFourDigitsFormatsAtOnceAndAnOutOfRangeTimeAlertsAndEmpties) {
  show();
  // The fields are observed only from the times step on, so typing has to wait until this step is
  // reached.
  next();  // row 0: to the times
  ASSERT_EQ(pages->page(), 1);
  auto& field = pages->fields[2];
  field.type("093");
  EXPECT_EQ(field.text(), "093") << "three characters wait";
  field.type("0930");
  EXPECT_EQ(field.text(), "09:30");
  field.type("2500");
  EXPECT_EQ(field.text(), "");
  EXPECT_EQ(alertDetails(), Calls{"Error code : -222"});
  field.type("ab12");
  EXPECT_EQ(field.text(), "") << "foreign characters are emptied without an alert";
  EXPECT_EQ(desktop.alerts.shown.size(), 1u);
  // Three characters do not trigger the formatting while typing, so a short entry is completed
  // only when editing ends.
  field.setText("9:3");
  field.endEditing();
  EXPECT_EQ(field.text(), "09:03");
  field.setText("1:2:3");
  field.endEditing();
  EXPECT_EQ(field.text(), "") << "a time with a third part is refused, not cut to 01:02";
  EXPECT_EQ(alertDetails(), (Calls{"Error code : -222", "Error code : -222"}));
}

TEST_F(CircPagesTest, EditingEndsNormaliseOnlyOnTheTimesStep) {
  show();
  // The page set is still on step 0, where the end of editing must leave the text as it was.
  pages->fields[0].setText("9:3");
  pages->fields[0].endEditing();
  EXPECT_EQ(pages->fields[0].text(), "9:3");
}

// The check reads the fields, sorts them, drops duplicates and writes the result back, moving the
// long mark along with its time. In the first case row 3 holds 0800, which sorts to row 2, so the
// mark ends there.
TEST_F(CircPagesTest, ScheduleCheckTable) {
  struct Case {
    const char* name;
    std::vector<std::string> times;
    int longRow;
    int result;
    std::vector<std::string> after;  // the fields afterwards (empty: not checked)
    int longAfter = -2;              // the marked row afterwards (-2: not checked)
  };
  // Neighbouring times must lie 1 to 6 hours apart, both limits allowed, and the last is also
  // measured to the first across midnight: 19:30 to 02:00 is 6 h 30 min and fails. At least six
  // distinct times are needed, so a duplicate or a skipped foreign field among six leaves five,
  // too few.
  const std::vector<Case> cases = {
      {"every four hours, 08:00 long, sorted", {"2000", "0:00", "04:00", "0800", "12:00", "16:00"}, 3, 0,
       {"00:00", "04:00", "08:00", "12:00", "16:00", "20:00", "", ""}, 2},
      {"gap of exactly 1 h and 6 h", {"08:00", "09:00", "15:00", "18:00", "21:00", "02:00"}, 0, 0, {}},
      {"gap 08:00 to 08:59", {"08:00", "08:59", "12:00", "16:00", "20:00", "02:00"}, 0, kCircGapOutOfRange, {}},
      {"gap of 6 h 1 min", {"00:00", "06:01", "10:00", "14:00", "18:00", "21:00"}, 0, kCircGapOutOfRange, {}},
      {"wrap-around gap of 4 h", {"01:00", "05:00", "09:00", "13:00", "17:00", "21:00"}, 0, 0, {}},
      {"wrap-around gap of 6 h 30", {"02:00", "06:00", "10:00", "14:00", "17:00", "19:30"}, 0, kCircGapOutOfRange,
       {}},
      {"duplicates collapse: five distinct", {"12:00", "00:00", "04:00", "12:00", "16:00", "08:00"}, 0,
       kCircTooFewTimes, {"00:00", "04:00", "08:00", "12:00", "16:00", "", "", ""}},
      {"a foreign field is skipped", {"00:00", "04:00", "8h", "12:00", "16:00", "20:00"}, 0, kCircTooFewTimes, {}},
      {"out of range ends the check", {"00:00", "04:00", "2500", "12:00", "16:00", "20:00"}, 0, kTimeOutOfRange,
       {}},
      {"no long mark", {"00:00", "04:00", "08:00", "12:00", "16:00", "20:00"}, -1, kCircNoLongMark, {}, -1},
      {"long mark on an empty field", {"00:00", "04:00", "08:00", "12:00", "16:00", "20:00"}, 7,
       kCircLongMarkEmpty, {}, -1},
      {"eight times", {"0", "300", "600", "900", "1200", "1500", "1800", "2100"}, 7, 0, {}, 7},
  };
  show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The check rewrites the fields and may clear the mark, so both are set anew for each case.
    enter(c.times, c.longRow);
    EXPECT_EQ(pages->checkTimetable(), c.result);
    if (!c.after.empty()) {
      EXPECT_EQ(fieldTexts(), c.after);
    }
    if (c.longAfter != -2) {
      EXPECT_EQ(pages->longCells.selectedRow(), c.longAfter);
    }
  }
}

TEST_F(CircPagesTest, DemoScheduleShowsPassesAndIsStoredWithoutPrinterTraffic) {
  ops.setDemoMode(true);
  show();
  // This schedule passes the same check as typed times: six entries with gaps of 3, 3, 3, 3, 6
  // and, from 18:00 round to 00:00, 6 hours.
  EXPECT_EQ(fieldTexts(), (Calls{"00:00", "03:00", "06:00", "09:00", "12:00", "18:00", "", ""}));
  EXPECT_EQ(pages->longCells.selectedRow(), 0);
  next();
  next();
  EXPECT_EQ(pages->page(), 2);
  EXPECT_TRUE(desktop.alerts.shown.empty());
  EXPECT_TRUE(flat.calls.empty());
  EXPECT_EQ(pages->message3.text(), "<IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX2>");
  next();
  EXPECT_EQ(pageCodes(), std::vector<int>{-1});
}

TEST_F(CircPagesTest, NextOnTheTimesSetsTheClockThenStoresTheScheduleAndStopsTheClock) {
  // The printer's answer maps times to kinds; the entry "18:30":"long" is the second one, hence
  // the mark on row 1.
  flat.texts["fetch_circulation_schedule"] = R"({"03:15":"normal","18:30":"long"})";
  show();
  EXPECT_EQ(fieldTexts(), (Calls{"03:15", "18:30", "", "", "", "", "", ""}));
  EXPECT_EQ(pages->longCells.selectedRow(), 1);
  next();
  EXPECT_EQ(timers.alive, 1);
  // 1700000000 seconds is 22:13:20 in UTC; the clock leaves out the seconds.
  EXPECT_EQ(pages->texts[10].text(), "22:13") << "the clock shows the computer's time";
  EXPECT_TRUE(pages->fields[0].observed());
  // Back and forth again: still one timer and one observer per field.
  back();
  next();
  EXPECT_EQ(timers.alive, 1);
  enter({"21:00", "01:00", "05:00", "09:00", "13:00", "17:00", "1730"}, 6);
  // Cleared before the failing attempt, not after it, so the operation list further down also
  // proves that a schedule refused by the check sends nothing to the printer.
  flat.calls.clear();
  next();
  EXPECT_EQ(alertDetails(), Calls{"Error code : -221"}) << "17:00 to 17:30";
  desktop.alerts.shown.clear();
  // Row 4 is 13:00, which is sent as 13:0/2: the figure after the slash is 2 for the long time and
  // 1 for a normal one. The times go out sorted, although 21:00 was typed first.
  enter({"21:00", "01:00", "05:00", "09:00", "13:00", "17:00"}, 4);
  next();
  EXPECT_TRUE(desktop.alerts.shown.empty());
  EXPECT_EQ(pages->page(), 2);
  EXPECT_EQ(flat.operations(),
            (Calls{"update_local_time(1700000000)",
                   "update_circulation_schedule(count=6 1:0/1 5:0/1 9:0/1 13:0/2 17:0/1 21:0/1)"}));
  EXPECT_EQ(timers.alive, 0) << "the clock stops when the times are stored";
  EXPECT_FALSE(pages->fields[0].observed());
  EXPECT_EQ(pages->texts[12].text(), "<IDS_STEP3>");
}

TEST_F(CircPagesTest, PrinterFailuresKeepTheTimesStepWithTheClockRunning) {
  show();
  next();
  enter({"00:00", "04:00", "08:00", "12:00", "16:00", "20:00"}, 0);
  flat.codes["update_local_time"] = 19;
  next();
  EXPECT_EQ(alertDetails(), Calls{"Error code : 19"});
  EXPECT_EQ(flat.operations().back(), "update_local_time(1700000000)") << "no schedule after a refused clock";
  // With the clock accepted again, the same Next gets as far as the schedule, so the second
  // failure comes from the other operation.
  flat.codes.clear();
  flat.codes["update_circulation_schedule"] = 1005;
  next();
  EXPECT_EQ(alertDetails(), (Calls{"Error code : 19", "Error code : 1005"}));
  EXPECT_EQ(pages->page(), 1);
  EXPECT_EQ(timers.alive, 1);
}

TEST_F(CircPagesTest, OffRowSkipsTheTimesStoresTheEmptyScheduleAndBackReadsAgain) {
  show();
  pages->schedule.selectCell(1, 0);
  // Forgets the read made when the view was loaded, leaving only what Next sends.
  flat.calls.clear();
  next();
  EXPECT_EQ(pages->page(), 2);
  EXPECT_EQ(flat.operations(), Calls{"update_circulation_schedule(count=0)"});
  // The times step was skipped, so the last step is labelled as the second here and as the third
  // after typed times.
  EXPECT_EQ(pages->texts[12].text(), "<IDS_STEP2>");
  EXPECT_EQ(pages->message3.text(), "<IDS_CIRCULATION_SCHEDULE1_MESSAGEBOX>");
  EXPECT_EQ(timers.alive, 0);
  flat.calls.clear();
  // Back also skips the times step, and the choice is shown again from a fresh read of the
  // printer's schedule.
  back();
  EXPECT_EQ(pages->page(), 0);
  EXPECT_EQ(flat.operations(), Calls{"fetch_circulation_schedule"});
}

TEST_F(CircPagesTest, RefusedResetStaysOnTheChoice) {
  show();
  pages->schedule.selectCell(1, 0);
  // Switching off uses the same update operation with no times, so its failure must hold the page
  // on step 0.
  flat.codes["update_circulation_schedule"] = 19;
  next();
  EXPECT_EQ(pages->page(), 0);
  EXPECT_EQ(alertDetails(), Calls{"Error code : 19"});
}

TEST_F(CircPagesTest, TimerStopsWithThePageSet) {
  show();
  next();
  EXPECT_EQ(timers.alive, 1);
  back();
  back();  // to the main page: the page set goes
  EXPECT_EQ(pageCodes(), std::vector<int>{-1});
  // The test and the sheet were both given this page set, so both must let go before it is
  // destroyed and its timer released.
  sheet.setPages(nullptr);
  pages.reset();
  EXPECT_EQ(timers.alive, 0);
}

}  // namespace
}  // namespace vemra::mainte
