// The files of every printer report, written as the edits write their
// outputs: outputs that are not files, or that name one file or the log a
// report is made from, are refused before the printer is asked or anything
// is written; a link at an output's name is replaced and its target left
// alone; a call that fails, at its fetch or at any of its files, leaves
// every path as it stood; a replaced file keeps its owner, group and mode.
// Addresses 127.0.237.1 to 127.0.237.20.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "printfile/bounded_run.h"
#include "printfile/edit_fixture.h"
#include "printfile/event_log_scenario.h"
#include "printfile/printer_reports.h"
#include "printfile/printers/report_printer.h"
#include "printfile/report_environment.h"
#include "printfile/report_files.h"

namespace {

namespace fs = std::filesystem;
namespace pf = vemra::printfile;
using namespace vemra::testing;

// One report function as its caller runs it: the files it writes and its
// codes for outputs it refuses and for each output it cannot write.
struct Report {
  const char* name;
  int outputs;
  // Runs the report into out; log is a stored event log (what QZPickLog reads).
  std::function<int(ReportPrinter& printer, const std::string& log, const std::vector<std::string>& out)> run;
  int sameFile;  // 0: its files can never be one (one output, nothing read)
  int notAFile;
  std::vector<int> notWritten;  // by output
  bool readsLog = false;        // made from the stored log rather than the printer
};

const char* at(const std::vector<std::string>& out, std::size_t i) { return out[i].c_str(); }

const std::vector<Report>& reports() {
  static const std::vector<Report> list = {
      {"QZGetStatus", 3,
       [](ReportPrinter& p, const std::string&, const auto& o) {
         return pf::GetStatus(p.access(), p.queue(), at(o, 0), at(o, 1), at(o, 2));
       },
       pf::kStatusSameFile, pf::kStatusNotAFile, {-2704, -2705, -2706}},
      {"QZGetNumber", 3,
       [](ReportPrinter& p, const std::string&, const auto& o) {
         return pf::GetNumber(p.access(), p.queue(), at(o, 0), at(o, 1), at(o, 2));
       },
       pf::kNumberSameFile, pf::kNumberNotAFile, {-3203, -3204, -3205}},
      {"QZGetLog", 1,
       [](ReportPrinter& p, const std::string&, const auto& o) { return pf::GetLog(p.access(), p.queue(), at(o, 0)); },
       0, pf::kLogNotAFile, {-2502}},
      {"QZPickLog", 3,
       [](ReportPrinter&, const std::string& log, const auto& o) {
         return pf::PickLog(log.c_str(), at(o, 0), at(o, 1), at(o, 2), 0, 0);
       },
       pf::kPickSameFile, pf::kPickNotAFile, {-2603, -2604, -2605}, true},
  };
  return list;
}

class ReportOutputs : public ReportFolder {
 protected:
  // A case folder of its own, and the stored log beside it.
  fs::path freshCase() {
    const fs::path folder = folder_ / "case";
    fs::remove_all(folder);
    fs::create_directories(folder);
    writeFile(log(), logBytes());
    return folder;
  }
  std::string log() const { return path("events.log"); }
  static Bytes logBytes() {
    const LogBytes log = DayOfEvents();
    return Bytes(log.begin(), log.end());
  }
  static std::vector<std::string> outputsIn(const fs::path& folder, const Report& r) {
    std::vector<std::string> out;
    for (int o = 1; o <= r.outputs; ++o) out.push_back((folder / ("out" + std::to_string(o))).string());
    return out;
  }
  // What the printer was asked since the last call of this.
  static std::size_t requests(ReportPrinter& printer) {
    const std::size_t n = printer.emulator().journal().entries().size();
    printer.emulator().journal().clear();
    return n;
  }
  ReportEnvironment environment_{"UTC", nullptr};
};

TEST_F(ReportOutputs, AnOutputThatIsNotAFileIsRefusedBeforeThePrinterIsAsked) {
  ReportPrinter printer(Transport::Tcp, "127.0.237.1");
  for (const Report& r : reports()) {
    for (const NotAFile& k : notAFileKinds()) {
      const fs::path folder = freshCase();
      const auto out = outputsIn(folder, r);
      k.make(out.back());
      const auto before = snapshot(folder);
      requests(printer);
      // Bounded: writing into a FIFO that nobody reads waits for ever.
      EXPECT_EQ(runBounded([&] { return r.run(printer, log(), out); }), r.notAFile) << r.name << ": " << k.what;
      EXPECT_EQ(snapshot(folder), before) << r.name << ": " << k.what;
      EXPECT_EQ(requests(printer), 0u) << r.name << ": " << k.what;
    }
  }
}

TEST_F(ReportOutputs, OutputsThatNameOneFileOrTheLogReadAreRefusedBeforeThePrinterIsAsked) {
  ReportPrinter printer(Transport::Tcp, "127.0.237.2");
  struct Case {
    const char* what;
    std::function<std::vector<std::string>(const fs::path& folder)> outputs;
    bool readsALog;  // a case only for a report made from a stored log
  };
  const auto o = [](const fs::path& folder, const char* name) { return (folder / name).string(); };
  const std::vector<Case> cases = {
      {"two outputs one path", [&](const fs::path& f) { return std::vector{o(f, "a"), o(f, "a"), o(f, "c")}; }, false},
      {"two outputs one path where a file stands",
       [&](const fs::path& f) {
         writeFile(o(f, "a"), Bytes{'o', 'l', 'd'});
         return std::vector{o(f, "a"), o(f, "b"), o(f, "a")};
       },
       false},
      {"one entry spelt two ways",
       [&](const fs::path& f) { return std::vector{o(f, "a"), (f / "." / "a").string(), o(f, "c")}; }, false},
      {"the second output a link to the first",
       [&](const fs::path& f) {
         writeFile(o(f, "a"), Bytes{'o', 'l', 'd'});
         fs::create_symlink(o(f, "a"), o(f, "b"));
         return std::vector{o(f, "a"), o(f, "b"), o(f, "c")};
       },
       false},
      {"an output the log read", [&](const fs::path& f) { return std::vector{o(f, "a"), o(f, "b"), log()}; }, true},
      {"an output a hard link of the log read",
       [&](const fs::path& f) {
         fs::create_hard_link(log(), o(f, "alias"));
         return std::vector{o(f, "alias"), o(f, "b"), o(f, "c")};
       },
       true},
      {"an output a link to the log read",
       [&](const fs::path& f) {
         fs::create_symlink(log(), o(f, "alias"));
         return std::vector{o(f, "a"), o(f, "alias"), o(f, "c")};
       },
       true},
  };
  for (const Report& r : reports()) {
    if (r.sameFile == 0) continue;
    for (const Case& c : cases) {
      if (c.readsALog && !r.readsLog) continue;
      const fs::path folder = freshCase();
      const auto out = c.outputs(folder);
      const auto before = snapshot(folder);
      requests(printer);
      EXPECT_EQ(r.run(printer, log(), out), r.sameFile) << r.name << ": " << c.what;
      EXPECT_EQ(snapshot(folder), before) << r.name << ": " << c.what;
      EXPECT_EQ(readFile(log()), logBytes()) << r.name << ": " << c.what;
      EXPECT_EQ(requests(printer), 0u) << r.name << ": " << c.what;
    }
  }
}

TEST_F(ReportOutputs, ALinkAtAnOutputsNameIsReplacedAndItsTargetLeftAlone) {
  ReportPrinter printer(Transport::Tcp, "127.0.237.3");
  const Bytes keep = {'k', 'e', 'e', 'p'};
  for (const Report& r : reports()) {
    const fs::path folder = freshCase();
    const auto out = outputsIn(folder, r);
    std::vector<std::string> victims;
    for (const std::string& path : out) {
      victims.push_back(path + ".victim");
      writeFile(victims.back(), keep);
      fs::create_symlink(victims.back(), path);
    }
    ASSERT_EQ(r.run(printer, log(), out), 0) << r.name;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(readFile(victims[i]), keep) << r.name << ", output " << i + 1;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out[i]))) << r.name << ", output " << i + 1;
      EXPECT_NE(readFile(out[i]), keep) << r.name << ", output " << i + 1;
    }
  }
}

TEST_F(ReportOutputs, AFileThatCannotBeWrittenLeavesTheFilesThatStoodForEveryOutput) {
  ReportPrinter printer(Transport::Tcp, "127.0.237.4");
  const Bytes old = {'o', 'l', 'd'};
  for (const Report& r : reports()) {
    // Each output in turn in a folder that does not exist; the others stand.
    for (int failing = 0; failing < r.outputs; ++failing) {
      const fs::path folder = freshCase();
      auto out = outputsIn(folder, r);
      for (const std::string& path : out) writeFile(path, old);
      out[static_cast<std::size_t>(failing)] = (folder / "no" / "folder").string();
      const auto before = snapshot(folder);
      EXPECT_EQ(r.run(printer, log(), out), r.notWritten[static_cast<std::size_t>(failing)])
          << r.name << ", output " << failing + 1;
      EXPECT_EQ(snapshot(folder), before) << r.name << ", output " << failing + 1;
    }
  }
}

// An event log fetch that breaks off, each fault on a printer of its own.
struct BrokenFetch {
  const char* name;
  Transport transport;
  const char* address;
  const char* fault;  // nullptr: a queue that opens and then cannot be reached
  friend void PrintTo(const BrokenFetch& c, std::ostream* out) { *out << c.name; }
};

class LogFetch : public ReportFolder, public ::testing::WithParamInterface<BrokenFetch> {};

TEST_P(LogFetch, ThatBreaksOffLeavesTheFileThatStood) {
  const BrokenFetch& c = GetParam();
  std::optional<ReportPrinter> printer;
  if (c.fault != nullptr) {
    printer.emplace(c.transport, c.address, std::initializer_list<const char*>{c.fault});
  } else {
    printer.emplace(c.transport, c.address);
  }
  const std::string out = path("event.log");
  writeFile(out, Bytes{'y', 'e', 's', 't', 'e', 'r', 'd', 'a', 'y'});
  ::chmod(out.c_str(), 0640);
  const auto before = snapshot(folder_);
  // A queue the print system does not know opens, and fails at the fetch.
  const char* queue = c.fault == nullptr ? "NoSuchQueue-VemraReportOutputs" : printer->queue();
  EXPECT_EQ(pf::GetLog(printer->access(), queue, out.c_str()), -2503);
  EXPECT_EQ(snapshot(folder_), before) << "the file as it stood, nothing beside it";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LogFetch,
    ::testing::Values(BrokenFetch{"APieceMissingOverTcp", Transport::Tcp, "127.0.237.5", "0x23:log-missing=1"},
                      BrokenFetch{"APieceMissingOverUsb", Transport::Usb, "127.0.237.6", "0x23:log-missing=1"},
                      BrokenFetch{"TheLinkDroppedMidReply", Transport::Tcp, "127.0.237.7", "0x23:half-frame"},
                      BrokenFetch{"AQueueThatCannotBeReached", Transport::Tcp, "127.0.237.8", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportOutputs, AReplacedFileKeepsItsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  ReportPrinter printer(Transport::Tcp, "127.0.237.9");
  const Bytes old = {'o', 'l', 'd'};
  for (const Report& r : reports()) {
    const fs::path folder = freshCase();
    const auto out = outputsIn(folder, r);
    for (const std::string& path : out) {
      writeFile(path, old);
      ASSERT_EQ(::chown(path.c_str(), 4242, 4343), 0);
      ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
      // A second name of the file that stood: it keeps the old bytes when
      // a new file takes the path, as it would not if the file were written
      // into (which keeps owner, group and mode trivially).
      fs::create_hard_link(path, path + ".second");
    }
    ASSERT_EQ(r.run(printer, log(), out), 0) << r.name;
    for (std::size_t i = 0; i < out.size(); ++i) {
      struct stat st {};
      ASSERT_EQ(::stat(out[i].c_str(), &st), 0);
      EXPECT_NE(readFile(out[i]), old) << r.name << ", output " << i + 1;
      EXPECT_EQ(readFile(out[i] + ".second"), old) << r.name << ", output " << i + 1;
      EXPECT_EQ(st.st_uid, 4242u) << r.name << ", output " << i + 1;
      EXPECT_EQ(st.st_gid, 4343u) << r.name << ", output " << i + 1;
      EXPECT_EQ(st.st_mode & 07777, 0640u) << r.name << ", output " << i + 1;
    }
  }
}

}  // namespace
