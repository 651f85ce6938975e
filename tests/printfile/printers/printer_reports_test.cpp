// The printer reports against the emulated printer over TCP (a network
// queue, its status on the control port) and over the fake USB bus (a USB
// queue, everything through the flat interface): status CSV files,
// identifier files, the event log download, and the codes of each failure.
// Addresses 127.0.0.230 to 127.0.0.249.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>
#include <string>

#include "printfile/bounded_run.h"
#include "printfile/printer_reports.h"
#include "printfile/printers/report_printer.h"
#include "printfile/report_environment.h"
#include "printfile/report_files.h"
#include "printfile/status_csv.h"

namespace {

using namespace vemra::testing;
namespace pf = vemra::printfile;

// Counts line ends, so a last line without one would not be counted; the expected numbers hold for
// files whose lines are all ended.
std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// Matches the quoted title with its comma at the start of a line, so neither a longer title nor
// the same words inside a value are taken for it. A missing row gives an empty string, which then
// fails the comparison in the test.
std::string Row(const std::string& csv, const std::string& title) {
  std::istringstream lines(csv);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("\"" + title + "\",", 0) == 0) return line;
  return {};
}

class Reports : public ReportFolder, public ::testing::WithParamInterface<Transport> {};
INSTANTIATE_TEST_SUITE_P(Transports, Reports, ::testing::Values(Transport::Tcp, Transport::Usb), TransportName);

TEST_P(Reports, StatusIsWrittenAsThreeCsvFiles) {
  ReportEnvironment environment("UTC", nullptr);
  ReportPrinter printer(GetParam(), "127.0.0.230");
  // The state is changed before the report is asked for, so that the values in the files can be
  // traced to the printer and not to defaults.
  printer.emulator().core().editState([](vemra::emulator::PrinterState& s) {
    s.hostName = "report-host";
    // Twelve bytes in three groups of four: address, subnet mask and gateway, checked one by one
    // in the option file below.
    s.ipv4 = {10, 1, 2, 3, 255, 255, 0, 0, 10, 1, 0, 1};
  });
  ASSERT_EQ(pf::GetStatus(printer.access(), printer.queue(), path("status.csv").c_str(), path("option.csv").c_str(),
                          path("maint.csv").c_str()),
            0);
  const std::string status = ReadText(path("status.csv")), option = ReadText(path("option.csv")),
                    maint = ReadText(path("maint.csv"));
  EXPECT_EQ(Lines(status), 13u);
  EXPECT_EQ(Lines(option), 20u);
  EXPECT_EQ(Lines(maint), 29u);
  EXPECT_EQ(Row(option, "Host Name"), "\"Host Name\",\"report-host\"");
  EXPECT_EQ(Row(option, "IP Address"), "\"IP Address\",10.1.2.3");
  EXPECT_EQ(Row(option, "Subnet Mask"), "\"Subnet Mask\",255.255.0.0");
  EXPECT_EQ(Row(option, "Default Gateway"), "\"Default Gateway\",10.1.0.1");
  // Checks the length alone: the quoted title is 13 characters and twenty values of five
  // characters each, commas included, follow, which makes 113.
  EXPECT_EQ(Row(status, "Fatal Error").size(), std::string("\"Fatal Error\"").size() + 20 * 5) << status;

  // Nothing asked for: the printer is still read.
  EXPECT_EQ(pf::GetStatus(printer.access(), printer.queue(), "", nullptr, ""), 0);
}

TEST_P(Reports, IdentifiersGoOneToAFileWithoutALineEnd) {
  ReportPrinter printer(GetParam(), "127.0.0.231");
  ASSERT_EQ(pf::GetNumber(printer.access(), printer.queue(), path("code").c_str(), path("serial").c_str(),
                          path("mac").c_str()),
            0);
  EXPECT_EQ(ReadText(path("code")), "QZX900000000000001");
  EXPECT_EQ(ReadText(path("serial")), "VE0000001");
  EXPECT_EQ(ReadText(path("mac")), "00:0a:1b:2c:3d:4e");

  // An empty name and a null one both mean that the identifier is not wanted; the call still
  // succeeds and writes the one that is.
  ASSERT_EQ(pf::GetNumber(printer.access(), printer.queue(), "", nullptr, path("mac only").c_str()), 0);
  EXPECT_EQ(ReadText(path("mac only")), "00:0a:1b:2c:3d:4e");
  // Three files from the first call and one from the second. A fifth entry would be a leftover
  // temporary file or one made for a name that was not given.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator()), 4);
}

// The printer's texts are bytes, not always UTF-8: the files hold them as the
// printer sent them, not a replacement character where a byte is not UTF-8.
TEST_P(Reports, IdentifierFilesHoldThePrintersOwnBytes) {
  ReportPrinter printer(GetParam(), "127.0.0.237");
  // The literal is split after \x28 because a hex escape takes in all the hex digits that follow
  // it, and the zeros would become part of it. The count is 4 + 2 + 10 + 2 = 18 bytes. The serial
  // below is split for the same reason.
  const std::string code = "QZX9\xC3\x28" "0000000000\xFF\x80";  // 18 bytes, three not UTF-8
  const std::string serial = "VE\xE9\xFE" "01";
  printer.emulator().core().editState([&](vemra::emulator::PrinterState& s) {
    s.digits18Code = code;
    s.serialNumber = serial;
  });
  ASSERT_EQ(pf::GetNumber(printer.access(), printer.queue(), path("code").c_str(), path("serial").c_str(), ""), 0);
  EXPECT_EQ(ReadText(path("code")), code);
  EXPECT_EQ(ReadText(path("serial")), serial);
}

TEST_P(Reports, TheEventLogIsStoredAsItCame) {
  ReportPrinter printer(GetParam(), "127.0.0.232");
  ASSERT_EQ(pf::GetLog(printer.access(), printer.queue(), path("event.log").c_str()), 0);
  const auto log = printer.emulator().core().state().eventLog;
  // Without this, an empty log and an empty file would compare equal and the test would prove
  // nothing.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(ReadText(path("event.log")), std::string(log.begin(), log.end()));
}

TEST_P(Reports, ALogFileThatTakesFewerBytesFailsTheDownload) {
  ReportPrinter printer(GetParam(), "127.0.0.233");
  // A file that fills up after 64 bytes, shorter than the day's log.
  ASSERT_GT(printer.emulator().core().state().eventLog.size(), 64u);
  // The last argument is the 64-byte limit on the file; the assertion above makes sure the log is
  // longer, so the write has to fail part of the way through.
  EXPECT_EQ(runBounded([&] { return pf::GetLog(printer.access(), printer.queue(), path("event.log").c_str()); }, 60, 64),
            -2503);
  EXPECT_FALSE(std::filesystem::exists(path("event.log"))) << "a cut log is not put in place";
  // A device takes no log at all: it is refused before the printer is asked.
  EXPECT_EQ(pf::GetLog(printer.access(), printer.queue(), "/dev/full"), pf::kLogNotAFile);
  // The codes follow the steps of the download: -2501 when the queue cannot be opened, -2502 when
  // the file cannot be made, -2503 when fetching or storing the log fails.
  EXPECT_EQ(pf::GetLog(printer.access(), printer.queue(), path("no/folder/event.log").c_str()), -2502);
  EXPECT_EQ(pf::GetLog(printer.access(), nullptr, path("event.log").c_str()), -2501);
  // A queue the print system does not know opens, and fails at the fetch.
  EXPECT_EQ(pf::GetLog(printer.access(), "NoSuchQueue-VemraReports", path("event.log").c_str()), -2503);
}

TEST_P(Reports, ALogWithAPieceMissingFailsTheDownloadAndLeavesNoFile) {
  ReportPrinter printer(GetParam(), "127.0.0.234", {"0x23:log-missing=1"});
  EXPECT_EQ(pf::GetLog(printer.access(), printer.queue(), path("event.log").c_str()), -2503);
  EXPECT_FALSE(std::filesystem::exists(path("event.log"))) << "only a whole log is put in place";
  // Looks at the whole folder and not at the one name, so a partly written temporary file would be
  // caught as well.
  EXPECT_TRUE(std::filesystem::is_empty(folder_)) << "nothing is left beside it";
}

TEST_P(Reports, PrintersThatCannotBeReachedGiveTheFirstCodeOfEachReport) {
  ReportEnvironment environment("UTC", nullptr);
  ReportPrinter printer(GetParam(), "127.0.0.235");
  // A null queue fails at opening and gives the report's first code. An unknown name passes that
  // step and fails at the fetch, which is the code one lower.
  EXPECT_EQ(pf::GetStatus(printer.access(), nullptr, path("s.csv").c_str(), "", ""), -2701);
  EXPECT_EQ(pf::GetNumber(printer.access(), nullptr, path("code").c_str(), "", ""), -3201);
  // A queue the print system does not know opens, and fails at the fetch.
  EXPECT_EQ(pf::GetStatus(printer.access(), "NoSuchQueue-VemraReports", path("s.csv").c_str(), "", ""), -2702);
  EXPECT_EQ(pf::GetNumber(printer.access(), "NoSuchQueue-VemraReports", path("code").c_str(), "", ""), -3202);
  EXPECT_FALSE(std::filesystem::exists(path("s.csv")));
  EXPECT_FALSE(std::filesystem::exists(path("code")));
}

TEST_P(Reports, AFileThatCannotBeWrittenEndsTheReportWithItsCode) {
  ReportEnvironment environment("UTC", nullptr);
  ReportPrinter printer(GetParam(), "127.0.0.236");
  // The folders in this path do not exist, so a file cannot be created there whatever the
  // permissions are.
  const std::string bad = path("no/folder/x");
  EXPECT_EQ(pf::GetStatus(printer.access(), printer.queue(), bad.c_str(), "", ""), -2704);
  // The failing file is the middle one, with good names before and after it. A report that put its
  // files in place one after another would leave the first behind.
  EXPECT_EQ(pf::GetStatus(printer.access(), printer.queue(), path("s.csv").c_str(), bad.c_str(), path("m.csv").c_str()),
            -2705);
  EXPECT_FALSE(std::filesystem::exists(path("s.csv"))) << "the files of one call go in place together or not at all";
  EXPECT_FALSE(std::filesystem::exists(path("m.csv")));
  EXPECT_EQ(pf::GetStatus(printer.access(), printer.queue(), "", "", bad.c_str()), -2706);
  // The code tells which file failed by its place in the call: -3203 for the first name, -3204 for
  // the second and -3205 for the third.
  EXPECT_EQ(pf::GetNumber(printer.access(), printer.queue(), bad.c_str(), "", ""), -3203);
  EXPECT_EQ(pf::GetNumber(printer.access(), printer.queue(), "", bad.c_str(), ""), -3204);
  EXPECT_EQ(pf::GetNumber(printer.access(), printer.queue(), "", "", bad.c_str()), -3205);
}

TEST_P(Reports, AnIdentifierFetchThatFailsWritesNoFile) {
  // The fault has no "control:" prefix, unlike those of the control-port cases below, and the test
  // expects the same code over both transports.
  ReportPrinter printer(GetParam(), "127.0.0.245", {"0x6C:result=3"});
  EXPECT_EQ(pf::GetNumber(printer.access(), printer.queue(), path("code").c_str(), "", ""), -3202);
  EXPECT_FALSE(std::filesystem::exists(path("code")));
}

// Control-port replies, each on a network printer of its own.
struct ControlReply {
  const char* name;
  const char* address;
  const char* fault;
  int code;
};

class StatusReply : public ReportFolder, public ::testing::WithParamInterface<ControlReply> {};

TEST_P(StatusReply, IsTakenOrRefusedByItsHeaderAndResult) {
  ReportEnvironment environment("UTC", nullptr);
  ReportPrinter printer(Transport::Tcp, GetParam().address, {GetParam().fault});
  EXPECT_EQ(pf::GetStatus(printer.access(), kNetworkQueue, path("s.csv").c_str(), "", ""), GetParam().code);
  // The file must exist exactly when the code is 0, so a refused reply may not leave even an empty
  // report behind.
  EXPECT_EQ(std::filesystem::exists(path("s.csv")), GetParam().code == 0);
}

// A reply that is split or 300 ms late is still taken. The others fail after the connection
// stands, which sets their -2703 apart from the -2701 of a printer that cannot be connected to.
INSTANTIATE_TEST_SUITE_P(
    Faults, StatusReply,
    ::testing::Values(ControlReply{"SplitOverSegments", "127.0.0.238", "control:0x0D:split-frames", 0},
                      ControlReply{"Late", "127.0.0.239", "control:0x0D:delay=300", 0},
                      ControlReply{"WrongCode", "127.0.0.240", "control:0x0D:wrong-code", -2703},
                      ControlReply{"CutShort", "127.0.0.241", "control:0x0D:truncate=100", -2703},
                      ControlReply{"Closed", "127.0.0.242", "control:0x0D:close", -2703},
                      ControlReply{"Junk", "127.0.0.243", "control:0x0D:junk=8", -2703},
                      ControlReply{"ResultNotZero", "127.0.0.246", "control:0x0D:result-word=5", -2703}),
    [](const auto& info) { return std::string(info.param.name); });

// The emulator runs on the USB side here, so nothing answers at the network address and the object
// serves to supply an access to modify.
TEST(NetworkStatus, APrinterThatDoesNotAnswerIsMinus2701) {
  // A loopback address where nothing listens refuses the connection.
  ReportPrinter printer(Transport::Usb, "127.0.0.244");
  pf::PrinterAccess access = printer.access();
  access.queueAddress = [](const char*, char* out) {
    std::snprintf(out, pf::kAddressSize, "%s", "127.0.0.244");
    return true;
  };
  std::array<std::uint8_t, pf::kStatusBlockSize> block{};
  // The status call itself returns a plain -1; the report turns that into its own first code, as
  // the next check shows. No file is asked for there, so the code can come from the connection
  // alone.
  EXPECT_EQ(pf::GetStatusLan(access, "127.0.0.244", block.data(), pf::kStatusBlockSize), -1);
  EXPECT_EQ(pf::GetStatus(access, "AnyQueue", "", "", ""), -2701);
  EXPECT_EQ(pf::GetStatusLan(access, "192.0.2.1", block.data(), pf::kStatusBlockSize), -1) << "offline";
}

}  // namespace
