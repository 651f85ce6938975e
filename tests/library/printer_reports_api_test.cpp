// The printer reports through libVemraApi's C interface: a stored event log
// decoded into the three hand-written reports by both names, the codes of
// each failing step, and the control entry's refusals that need no printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "printfile/event_log_scenario.h"
#include "printfile/report_environment.h"
#include "printfile/report_files.h"
#include "vemra/print_file_tools.h"

namespace {

using namespace vemra::testing;

constexpr int kKey = 0x72707733;  // "rpw3"

// An empty vector still creates the file, which is how empty.log differs from the missing log. The
// stream closes on return, so the bytes are on disk before the library opens the path.
void WriteBytes(const std::string& path, const LogBytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using PickLogApi = ReportFolder;

TEST_F(PickLogApi, AStoredLogBecomesTheThreeReportsUnderEitherName) {
  ReportEnvironment environment("UTC", nullptr);
  WriteBytes(path("events.log"), DayOfEvents());
  using PickLog = int (*)(const char*, const char*, const char*, const char*, uint64_t, uint64_t);
  // Sharing one pointer type makes the compiler check that both names have the same signature. The
  // second pass writes to the same three paths, so each pass compares its files before the next
  // begins.
  for (const PickLog pick : {&QZPickLog, &VemraPickLog}) {
    ASSERT_EQ(pick(path("events.log").c_str(), path("print.csv").c_str(), path("oper.csv").c_str(),
                   path("maint.csv").c_str(), 0, 0),
              0);
    EXPECT_EQ(ReadText(path("print.csv")), Golden("event_log_print.csv"));
    EXPECT_EQ(ReadText(path("oper.csv")), Golden("event_log_operation.csv"));
    EXPECT_EQ(ReadText(path("maint.csv")), Golden("event_log_maintenance.csv"));
  }
  // From 14:00 on: only the maintenance events of the afternoon and the power off.
  ASSERT_EQ(QZPickLog(path("events.log").c_str(), "", path("late.csv").c_str(), nullptr, OnDay2(14, 0, 0), 0), 0);
  // The empty and null paths skip the print and maintenance reports without an error. The end time
  // of 0 sets no upper limit, since the 20:00 row is kept.
  EXPECT_EQ(ReadText(path("late.csv")), "#clock,status,parameter\n02/01/2000 20:00:00,Power OFF,-\n");
}

TEST_F(PickLogApi, EachFailingStepHasItsCode) {
  ReportEnvironment environment("UTC", nullptr);
  WriteBytes(path("events.log"), DayOfEvents());
  WriteBytes(path("empty.log"), {});
  // The parent folder is never created, so a report cannot be written there.
  const std::string bad = path("no/folder/x.csv"), log = path("events.log");
  EXPECT_EQ(QZPickLog(path("missing.log").c_str(), "", "", "", 0, 0), -2601);
  EXPECT_EQ(QZPickLog(nullptr, "", "", "", 0, 0), -2601);
  EXPECT_EQ(QZPickLog(path("empty.log").c_str(), path("p.csv").c_str(), "", "", 0, 0), -2602);
  EXPECT_EQ(QZPickLog(log.c_str(), bad.c_str(), "", "", 0, 0), -2603);
  // The print path is good and the operation path fails, so p.csv and m.csv show whether a partial
  // set is left behind.
  EXPECT_EQ(QZPickLog(log.c_str(), path("p.csv").c_str(), bad.c_str(), path("m.csv").c_str(), 0, 0), -2604);
  EXPECT_FALSE(std::filesystem::exists(path("p.csv"))) << "the reports of one call go in place together or not at all";
  EXPECT_FALSE(std::filesystem::exists(path("m.csv")));
  // Skipping the first two reports with empty paths lets the call reach the maintenance step.
  EXPECT_EQ(QZPickLog(log.c_str(), "", "", bad.c_str(), 0, 0), -2605);
}

// Operation 11 with kKey gives -2900 under both names, while 8 and -1 with a zero key give -2400.
// A null name with operation 0 has its own code, -2401.
TEST(ControlPrinterApi, RefusesUnknownOperationsWithoutAPrinter) {
  EXPECT_EQ(QZControlPrinter("NoSuchQueue-VemraApi", 11, 0, kKey), -2900);
  EXPECT_EQ(VemraControlPrinter("NoSuchQueue-VemraApi", 11, 0, kKey), -2900);
  EXPECT_EQ(QZControlPrinter("NoSuchQueue-VemraApi", 8, 0, 0), -2400);
  EXPECT_EQ(QZControlPrinter("NoSuchQueue-VemraApi", -1, 0, 0), -2400);
  EXPECT_EQ(QZControlPrinter(nullptr, 0, 0, 0), -2401);
}

}  // namespace
