// The event-log decoder and its print, operation and maintenance reports:
// a day of events against the hand-written reports under UTC and a German
// locale, the report window, time zones west of UTC, and logs that are cut
// short, misaligned or garbled.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "printfile/event_log_scenario.h"
#include "printfile/log_data.h"
#include "printfile/printer_reports.h"
#include "printfile/report_environment.h"
#include "printfile/report_files.h"

namespace {

using namespace vemra::testing;
namespace pf = vemra::printfile;

// Used with a start of 0 to make a window that takes in all the records of these tests. The value
// is beyond 32 bits, so it needs a 64-bit long.
constexpr long kAll = 32535244799;

// The stream is closed when the function returns, so the whole log is on disk before a test opens
// it.
void WriteBytes(const std::string& path, const LogBytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Keeps the newline, so that expected rows can be appended directly. Text without a newline gives
// an empty string, because npos + 1 wraps to 0.
std::string Header(const std::string& report) { return report.substr(0, report.find('\n') + 1); }

// ReportFolder is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class EventLogReports : public ReportFolder, public ::testing::WithParamInterface<ReportLocale> {};

TEST_P(EventLogReports, ADayOfEventsGivesTheHandWrittenReports) {
  ReportEnvironment environment("UTC", GetParam().locale);
  // Without this check a locale that failed to take effect would let the run pass without testing
  // it. The golden files are the same for each locale, so a decimal comma in a number would fail
  // the comparison.
  ASSERT_TRUE(LocaleInForce(environment, GetParam()));
  WriteBytes(path("events.log"), DayOfEvents());

  pf::CLogData log(path("events.log").c_str());
  ASSERT_TRUE(log.countEdge());
  EXPECT_EQ(log.printReport(0, kAll), Golden("event_log_print.csv"));
  EXPECT_EQ(log.operationReport(0, kAll), Golden("event_log_operation.csv"));
  EXPECT_EQ(log.maintenanceReport(0, kAll), Golden("event_log_maintenance.csv"));
  // Made again, the same: the reports leave the lists as they are.
  EXPECT_EQ(log.printReport(0, kAll), Golden("event_log_print.csv"));
  EXPECT_TRUE(log.closeFile());
}

INSTANTIATE_TEST_SUITE_P(Locales, EventLogReports, kReportLocales, ReportLocaleName);

TEST(EventLogDecoder, TheWindowIsInclusiveAndAPrintMustLieWhollyInsideIt) {
  ReportEnvironment environment("UTC", nullptr);
  // The window is given in the same printer-clock seconds as the records. It limits what is
  // reported, not what is looked up: the job record and its name were logged at 10:59, before the
  // window, yet the print still appears as "Dots".
  const auto reports = pf::DecodeEventLog(DayOfEvents(), OnDay2(11, 0, 0), OnDay2(12, 0, 0));
  ASSERT_TRUE(reports.anyRecord);
  const std::string print = Golden("event_log_print.csv");
  // Rows carry the time the print ended. The print from 11:00:00 to 11:00:30 is inside; the one
  // started at 12:00:00 ends a minute too late and has no row, though its start is listed among
  // the operations below.
  EXPECT_EQ(reports.print, Header(print) + print.substr(print.find("02/01/2000 11:00:30")));
  EXPECT_EQ(reports.operation,
            "#clock,status,parameter\n"
            "02/01/2000 11:00:00,Print,\"Dots\"\n"
            "02/01/2000 11:00:30,Idle,End\n"
            "02/01/2000 12:00:00,Test Print,-\n");
  EXPECT_EQ(reports.maintenance, "#clock,status,parameter1,parameter2\n");
  // The first print started before 08:01:01 and is left out.
  EXPECT_EQ(pf::DecodeEventLog(DayOfEvents(), OnDay2(8, 1, 1), OnDay2(9, 3, 5)).print, Header(print));
}

TEST(EventLogDecoder, TimesAreShownInLocalTime) {
  // A POSIX zone five hours behind UTC with no summer time, so second 0 of the printer clock shows
  // as 19:00:00 on the last day of 1999.
  ReportEnvironment environment("EST5", nullptr);
  EventLogBuilder log;
  log.words(0, 0x0100, {1});
  // The payload word is a clock time too and is converted like the record's own time, so both
  // columns show the same moment.
  log.words(0, 0x3030, {0});
  const auto reports = pf::DecodeEventLog(log.bytes(), 0, kAll);
  EXPECT_EQ(reports.operation, "#clock,status,parameter\n31/12/1999 19:00:00,Power ON,-\n");
  EXPECT_EQ(reports.maintenance,
            "#clock,status,parameter1,parameter2\n31/12/1999 19:00:00,RTC Date,31/12/1999 19:00:00,-\n");
}

TEST(EventLogDecoder, ALogCutShortKeepsTheRecordsBeforeTheCut) {
  ReportEnvironment environment("UTC", nullptr);
  LogBytes cut = DayOfEvents();
  cut.resize(cut.size() - 3);  // into the payload of the last record, the 07:00:00 setting
  const auto reports = pf::DecodeEventLog(cut, 0, kAll);
  EXPECT_EQ(reports.print, Golden("event_log_print.csv"));
  EXPECT_EQ(reports.operation, Golden("event_log_operation.csv"));
  const std::string maintenance = Golden("event_log_maintenance.csv");
  // Rows are sorted by time, so the lost 07:00:00 record, though last in the log, is the first row
  // of the golden file. Starting at 14:00:00 leaves out just that row.
  EXPECT_EQ(reports.maintenance, Header(maintenance) + maintenance.substr(maintenance.find("02/01/2000 14:00:00")));

  // Cut inside a header, after the magic alone, and before the magic ends.
  for (const std::size_t keep : {4u, 9u, 15u}) {
    // The whole record is 20 bytes, a 16-byte header and one word. Keeping 4 leaves only the
    // magic, 9 ends one byte past the time, and 15 is one byte short of the header.
    EventLogBuilder one;
    one.words(OnDay2(1, 0, 0), 0x0100, {1});
    LogBytes bytes = one.bytes();
    bytes.resize(keep);
    const auto result = pf::DecodeEventLog(bytes, 0, kAll);
    EXPECT_FALSE(result.anyRecord) << keep;
    EXPECT_EQ(result.operation, "#clock,status,parameter\n") << keep;
  }
}

TEST(EventLogDecoder, RecordsOffTheFourByteGridAreNotFound) {
  ReportEnvironment environment("UTC", nullptr);
  // Records are padded to whole words, and so is the junk in the day's log. A shift of 1 to 3
  // bytes therefore moves all of them off the grid, and none is met again further on.
  for (const std::size_t shift : {1u, 2u, 3u}) {
    LogBytes shifted(shift, 0xEE);
    const LogBytes day = DayOfEvents();
    shifted.insert(shifted.end(), day.begin(), day.end());
    const auto reports = pf::DecodeEventLog(shifted, 0, kAll);
    EXPECT_FALSE(reports.anyRecord) << shift;
    EXPECT_EQ(reports.print, Header(Golden("event_log_print.csv"))) << shift;
  }
  EXPECT_FALSE(pf::DecodeEventLog({}, 0, kAll).anyRecord);
}

TEST(EventLogDecoder, OddRecordsAreFiledWithoutHarm) {
  ReportEnvironment environment("UTC", nullptr);
  EventLogBuilder log;
  log.record(1, 0x1690, LogPayload(8).word(0, 1).word(1, 2));  // a job record far shorter than its layout
  log.record(2, 0x1290, LogPayload(32).word(1, 0));             // layer 0
  log.record(3, 0x1290, LogPayload(32).word(1, 2));             // layer 2 lies beyond the payload
  log.record(4, 0x1290, LogPayload(255).word(1, 0xFFFFFFFF));   // a layer number that would wrap
  // 255 is the longest payload the one-byte length can state. The name fills it from offset 4 and
  // is cut to 32 characters in the report.
  log.record(5, 0x0890, LogPayload(255).text(4, std::string(250, 'n')));
  log.words(6, 0x0091, {1, 2});
  log.record(7, 0x0391, LogPayload(0));  // ten channels, no payload at all
  log.record(8, 0x6212, LogPayload(3).text(0, "abc"));  // text without a NUL
  // A first value outside the known kinds gives no maintenance line, so the firmware update is the
  // only row expected below.
  log.words(9, 0x0192, {0xFFFFFFFF, 0});
  const auto reports = pf::DecodeEventLog(log.bytes(), 0, kAll);
  ASSERT_TRUE(reports.anyRecord);
  // The job's settings lie beyond its 8-byte payload and are reported as zeros, OFF or unknown.
  // The closing date is a POSIX time of 0. The duration still comes out, from the start at second
  // 6 to the end at second 7.
  EXPECT_EQ(reports.print,
            Header(Golden("event_log_print.csv")) + "01/01/2000 00:00:07,\"" + std::string(32, 'n') +
                "\",00:00:01,0,0,0.000000,0.000000,0.000000,unknown,DTG,\"\",Color Only,0,0,0,ON,OFF,0,OFF,0,OFF,0,0,"
                "0,0,0,OFF,OFF,0,0,01/01/1970 00:00:00\n");
  EXPECT_EQ(reports.maintenance,
            "#clock,status,parameter1,parameter2\n01/01/2000 00:00:08,Firmware Update (USB),\"abc\",-\n");
}

TEST(EventLogDecoder, APrintThatEndsBeforeItStartsHasNoDuration) {
  ReportEnvironment environment("UTC", nullptr);
  EventLogBuilder log;
  log.record(1, 0x1690, LogPayload(8).word(0, 1).word(1, 2));
  log.words(1000, 0x0091, {1, 2});
  log.record(500, 0x0191, LogPayload(136));  // logged 8 minutes 20 seconds before the start
  // The row is stamped with the end, 500 seconds or 00:08:20, and shows a dash for the duration,
  // where an unsigned 500 - 1000 would wrap to a huge number. The name is empty because no name
  // record was logged.
  EXPECT_EQ(pf::DecodeEventLog(log.bytes(), 0, kAll).print,
            Header(Golden("event_log_print.csv")) +
                "01/01/2000 00:08:20,\"\",-,0,0,0.000000,0.000000,0.000000,unknown,DTG,\"\",Color Only,0,0,0,ON,OFF,0,"
                "OFF,0,OFF,0,0,0,0,0,OFF,OFF,0,0,01/01/1970 00:00:00\n");
}

TEST(EventLogDecoder, MaintenanceValuesAreWrittenAsEachLineSays) {
  ReportEnvironment environment("UTC", nullptr);
  const struct {
    std::uint32_t code, value1, value2;
    const char* line;  // after the time; empty for no line
  } cases[] = {
      {0x3013, 0xFFFFFFFF, 0, "Speaker Volume,-1,-"},
      {0x4013, 12, 0, "AutoCleaning Interval,12,-"},
      {0x4113, 3, 0, "Flushing Interval,3,-"},
      {0x4213, 9, 0, "Flushing Volume,unknown,-"},
      {0x4312, 0xFFFFFFF6, 0, "Print Position X,-10,-"},
      {0x4412, 7, 0, "Print Position Y,7,-"},
      {0x6530, 0x0A000001, 0, "IP Address (PC),10.0.0.1,-"},
      {0x7114, 4, 0, "Back Light,4,-"},
      {0x9030, 0xFFFFFFFF, 2, "Belt&Head corrented,-1,2"},
      {0x0192, 20, 21, "Install White Ink (Pause),All Color+ORGR,-"},
      {0x0192, 19, 99, "Closure Cleaning (Cleaning Solution),unknown,-"},
      {0x0192, 0, 1, ""},
      {0x6330, 0x00010000, 0, "White/Color Aligned,Reset,-"},
      {0x6330, 0x00000180, 0, "White/Color Aligned,1,-128"},
      {0x6030, 0x00FF0000, 0x7F000000, "Firing adjusted,White600,127"},
      {0x0030, 0x40000, 0, "Menu Enable,OFF,-"},
      {0x3713, 0, 0, "Auto Screen Erase Time,30,-"},
      {0x0212, 0, 0, ""},  // single heads: the decoder files no such code
  };
  for (const auto& c : cases) {
    EventLogBuilder log;
    // Both words are logged even for codes that use one; the unused value must then show as a
    // dash. Time 60 gives the 00:01:00 in the expected line.
    log.words(60, c.code, {c.value1, c.value2});
    const std::string expected = std::string("#clock,status,parameter1,parameter2\n") +
                                 (*c.line ? std::string("01/01/2000 00:01:00,") + c.line + "\n" : "");
    EXPECT_EQ(pf::DecodeEventLog(log.bytes(), 0, kAll).maintenance, expected) << std::hex << c.code;
  }
  // Needs a log of its own because the loop above writes only two words. The first word, 0xAAAA,
  // must not appear in the line.
  EventLogBuilder vRating;
  vRating.words(60, 0x6630, {0xAAAA, 7, 3});  // value 1 and value 2 are words 1 and 2
  EXPECT_EQ(pf::DecodeEventLog(vRating.bytes(), 0, kAll).maintenance,
            "#clock,status,parameter1,parameter2\n01/01/2000 00:01:00,V-rating assigned,unknown,3\n");
}

TEST_F(ReportFolder, OnlyARegularFileOfALogsSizeIsOpened) {
  ReportEnvironment environment("UTC", nullptr);
  std::filesystem::create_directory(path("folder"));
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  {
    // One byte more than a log may have (a sparse file: nothing is written).
    std::ofstream big(path("big.log"), std::ios::binary);
    big.seekp(static_cast<std::streamoff>(pf::CLogData::kLargestLog));
    big.put('\0');
  }
  for (const auto& file : {path("folder"), path("fifo"), std::string("/dev/zero"), path("big.log")}) {
    pf::CLogData log;
    // Starts as true so that an exception from openFile, which leaves it unassigned, also fails
    // the check after it.
    bool opened = true;
    EXPECT_NO_THROW(opened = log.openFile(file.c_str())) << file;
    EXPECT_FALSE(opened) << file;
    EXPECT_FALSE(log.countEdge()) << file;
    EXPECT_EQ(pf::PickLog(file.c_str(), path("print.csv").c_str(), "", "", 0, 0), -2601) << file;
  }
  EXPECT_FALSE(std::filesystem::exists(path("print.csv")));
}

TEST_F(ReportFolder, ALogThatCannotBeOpenedIsFalse) {
  pf::CLogData missing;
  EXPECT_FALSE(missing.openFile(path("no-such.log").c_str()));
  // A failed open leaves the object usable: counting reports false, as it does for the refused
  // files above.
  EXPECT_FALSE(missing.countEdge());
}

}  // namespace
