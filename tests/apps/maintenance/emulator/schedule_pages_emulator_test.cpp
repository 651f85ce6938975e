// The schedule and clock page sets against the printer emulator on a USB
// queue: each runs from its first to its last step and the printer receives
// the commands and payloads written out here by hand; a refused schedule
// shows the alert with the printer's code, and a silent printer 1005.
#include "emulated_mainte.h"

#include <QCheckBox>
#include <QLabel>

#include <cstdio>

#include "comm/scoped_time_zone.h"
#include "comm/wall_clock_zones.h"

namespace vemra::mainte::qt {
namespace {

class SchedulePagesOnPrinter : public EmulatedMainte {
 protected:
  // Types the times into the eight fields in order, the rest emptied.
  void enterTimes(const std::vector<const char*>& times) {
    for (std::size_t i = 0; i < 8; ++i) {
      const std::string name = "text2Sche" + std::to_string(i + 1);
      find<QLineEdit>(name.c_str())->clear();
      if (i < times.size()) type(name.c_str(), times[i]);
    }
  }
};

TEST_F(SchedulePagesOnPrinter, CirculationScheduleRunsFirstToLast) {
  openMenu("radioCirc");
  ASSERT_EQ(step(), 0);
  press("btnNext");
  ASSERT_EQ(step(), 1);
  enterTimes({"2100", "0100", "0500", "0900", "1300", "1700"});
  find<QRadioButton>("long5")->click();  // 13:00
  emulator().journal().clear();
  press("btnNext");
  ASSERT_EQ(step(), 2);
  const auto sent = commands();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].code, "0x80") << "the clock first";
  EXPECT_EQ(sent[1], (Command{"0x82",
                              "06000000"                    // six entries
                              "01000100" "01000500" "01000900"  // kind, 0, hour, minute
                              "02000d00" "01001100" "01001500"}))
      << "sorted, 13:00 long";
  shot("emulator", "circ-stored");
  press("btnNext");
  EXPECT_EQ(step(), -1);
}

TEST_F(SchedulePagesOnPrinter, CirculationOffStoresTheNoCirculationEntry) {
  openMenu("radioCirc");
  find<QRadioButton>("radio1Schedule2")->click();
  emulator().journal().clear();
  press("btnNext");
  ASSERT_EQ(step(), 2);
  EXPECT_EQ(commands(), (std::vector<Command>{{"0x82", "01000000" "0100ffff"}}));
}

TEST_F(SchedulePagesOnPrinter, RefusedScheduleShowsThePrintersCode) {
  openMenu("radioCirc");
  press("btnNext");
  enterTimes({"0000", "0400", "0800", "1200", "1600", "2000"});
  find<QRadioButton>("long1")->click();
  injectFault("0x82:result=19");
  press("btnNext");
  QMessageBox* box = alert();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->informativeText(), "Error code : 19");
  EXPECT_EQ(step(), 1);
  shotAlert("emulator", "circ-refused", box);
  box->accept();
  testing::settle();
}

TEST_F(SchedulePagesOnPrinter, SilentPrinterGivesTimeOut) {
  openMenu("radioTime");
  injectFault("0x80:silence");
  const auto before = bus()->virtualClock().elapsed();
  press("btnNext");
  QMessageBox* box = alert();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->informativeText(), "Error code : 1005");
  EXPECT_EQ(step(), 0);
  EXPECT_LE(bus()->virtualClock().elapsed() - before, std::chrono::seconds(30)) << "the link's read bound";
  box->accept();
  testing::settle();
}

TEST_F(SchedulePagesOnPrinter, HumidifierScheduleRunsFirstToLast) {
  openMenu("radioHumid");
  ASSERT_EQ(step(), 0);
  press("btnNext");
  ASSERT_EQ(step(), 1);
  for (int d = 1; d <= 7; ++d) {
    auto* box = find<QCheckBox>(("check2Day" + std::to_string(d)).c_str());
    if (box->isChecked() != (d == 2 || d == 7)) box->click();
  }
  type("text2Start2", "0830");
  type("text2Stop2", "1715");
  type("text2Start7", "1000");
  type("text2Stop7", "1200");
  emulator().journal().clear();
  press("btnNext");
  ASSERT_EQ(step(), 2);
  find<QRadioButton>("radio3Extension3")->click();
  press("btnNext");
  ASSERT_EQ(step(), 3);
  const auto sent = commands();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].code, "0x80");
  EXPECT_EQ(sent[1], (Command{"0x99",
                              "0700000000000000"       // seven weekdays
                              "0100ffffffff0000"       // 1, weekday, start, stop, 0, 0
                              "0101081e110f0000"       // weekday 1 from 08:30 to 17:15
                              "0102ffffffff0000"
                              "0103ffffffff0000"
                              "0104ffffffff0000"
                              "0105ffffffff0000"
                              "01060a000c000000"}))    // weekday 6 from 10:00 to 12:00
      << "unchecked days go as no time";
  EXPECT_EQ(sent[2].code, "0x9C");
  EXPECT_EQ(sent[3], (Command{"0x9B", "0300000000000000"}));
  press("btnNext");
  EXPECT_EQ(step(), -1);
}

TEST_F(SchedulePagesOnPrinter, ClockRunsFirstToLast) {
  openMenu("radioTime");
  emulator().journal().clear();
  press("btnNext");
  ASSERT_EQ(step(), 1);
  const auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, "0x80");
  press("btnNext");
  EXPECT_EQ(step(), -1);
}

// The clock page sets the printer to the wall clock the computer shows, in
// zones whose standard time moved since 2000 as in those that kept theirs.
TEST_F(SchedulePagesOnPrinter, ClockIsSetToTheWallClockOfEveryZone) {
  openMenu("radioTime");
  for (const auto& row : QzBidi::test::kWallClockRows) {
    const QzBidi::test::ScopedTimeZone tz(row.zone);
    clock.at = std::chrono::system_clock::from_time_t(QzBidi::test::UtcSeconds(row.utc));
    emulator().journal().clear();
    press("btnNext");
    ASSERT_EQ(step(), 1) << row.zone;
    char payload[17];
    std::snprintf(payload, sizeof payload, "%08llx00000000",
                  static_cast<unsigned long long>(QzBidi::test::PrinterClockOf(row.wall)));
    EXPECT_EQ(commands(), (std::vector<Command>{{"0x80", payload}}))
        << row.zone << " at " << row.utc << " UTC shows " << row.wall;
    press("btnBack");
    ASSERT_EQ(step(), 0);
  }
}

}  // namespace
}  // namespace vemra::mainte::qt
