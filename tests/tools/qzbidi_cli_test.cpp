// qzbidi-cli as a user runs it, against the printer emulator in the test
// process: JSON on standard output, the error record on standard error with
// exit code 1, usage slips (values that do not fit their type among them) with
// exit code 2, every numeric word read strictly, text that is not UTF-8
// printed as the library's JSON prints it, and a subcommand for every printer
// function the library exports. Addresses 127.0.16.50 to 127.0.16.59 and
// 127.0.136.30 to 127.0.136.39.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "comm/emulated_printer.h"
#include "status_layouts.h"

extern char** environ;

namespace {

using QzBidi::test::EmulatedPrinter;
using vemra::emulator::PrinterState;
using json = nlohmann::json;

const std::string kCli = std::string(VEMRA_BINARY_DIR) + "/tools/qzbidi-cli/qzbidi-cli";
const std::string kTime = "/usr/bin/time";

struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
  long peakKiB = 0;  // the tool's peak resident memory, when measured
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The environment of a measured run: AddressSanitizer's quarantine, which
// holds memory back after it was freed, is off, so that the peak is what the
// tool itself holds (a build without the sanitizer ignores the setting).
std::vector<std::string> MeasuredEnvironment() {
  std::vector<std::string> out;
  std::string asan = "ASAN_OPTIONS=";
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (entry.starts_with(asan)) asan = entry + ":";
    else out.push_back(entry);
  }
  out.push_back(asan + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
  return out;
}

// Runs qzbidi-cli with `args`, its standard output and error into files.
// `measured`: under GNU time, which reports the tool's own peak memory (the
// kernel counts a child spawned from this process with this process's peak).
CliRun Cli(std::vector<std::string> args, bool measured = false) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / ("qzbidi-cli-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto out = folder / "out", err = folder / "err", peak = folder / "peak";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  args.insert(args.begin(), kCli);
  if (measured) args.insert(args.begin(), {kTime, "--quiet", "--format=%M", "--output=" + peak.string()});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = measured ? MeasuredEnvironment() : std::vector<std::string>{};
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  CliRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), measured ? envp.data() : environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  if (measured) run.peakKiB = std::atol(ReadFile(peak).c_str());
  std::filesystem::remove_all(folder);
  return run;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

TEST(QzbidiCli, FetchesPrintJsonOfThePrintersState) {
  EmulatedPrinter printer("127.0.16.50");
  printer.emulator().core().editState([](PrinterState& s) { s.serialNumber = "VE1234567"; });
  const std::string net = printer.address();

  CliRun run = Cli({"--net", net, "fetch-identifiers"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            R"({"digits_18_code":"QZX900000000000001","mac_address":"00:0a:1b:2c:3d:4e","serial_number":"VE1234567"})"
            "\n");

  run = Cli({"--net", net, "fetch-serial-number"});
  EXPECT_EQ(run.out, "\"VE1234567\"\n") << "plain text comes out as a JSON string";

  run = Cli({"--net", net, "get-connection-interface"});
  EXPECT_EQ(run.out, "2\n");

  run = Cli({"--net", net, "fetch-live-status-vemra-raw"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto layout = vemra::emulator::StatusLayout::LiveVemra;
  const auto block = vemra::emulator::buildStatusBlock(layout, printer.emulator().core().state(),
                                                       vemra::emulator::layoutInfo(layout).size);
  EXPECT_EQ(json::parse(run.out), (json{{"hex", Hex(block)}, {"size", block.size()}}));

  run = Cli({"--net", net, "ctrl-fetch-ink-cartridge-status"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(json::parse(run.out)["black"]["remain"], 400);

  for (const auto& entry : printer.emulator().journal().entries())
    EXPECT_TRUE(entry["violations"].empty()) << entry.dump();
}

TEST(QzbidiCli, UpdatesTakeTheirArgumentsFromTheCommandLine) {
  EmulatedPrinter printer("127.0.16.51");
  const std::string net = printer.address();

  CliRun run = Cli({"--net", net, "update-hostname", "cli-host"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "{}\n");
  EXPECT_EQ(printer.emulator().core().state().hostName, "cli-host");

  run = Cli({"--net", net, "update-circulation-schedule", "[[6,30,1],[18,5,2]]"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  run = Cli({"--net", net, "fetch-circulation-schedule"});
  EXPECT_EQ(run.out, "{\"06:30\":\"normal\",\"18:05\":\"long\"}\n");

  run = Cli({"--net", net, "update-v-rating-with-index", "1", "0x1", "17"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(printer.emulator().core().state().vRatings.at(0x0101), 17u);

  // A loaded EEPROM block stores back as printed, here with new data.
  run = Cli({"--net", net, "load-eeprom-block-data", "0x8013"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  json block = json::parse(run.out);
  EXPECT_EQ(block["header"][0], 0x8013);
  EXPECT_EQ(block["data"], Hex(printer.emulator().core().state().eeprom.at(0x8013).data));
  block["data"] = "0a0b0c";
  run = Cli({"--net", net, "store-eeprom-block-data", block.dump()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(printer.emulator().core().state().eeprom.at(0x8013).data, (std::vector<std::uint8_t>{10, 11, 12}));

  run = Cli({"--net", net, "update-firmware", R"([{"type":2,"version":196613,"data":"0102030410203040"}])"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto entries = printer.emulator().journal().entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back()["records"].back()["payload"], "0200000000000008000300050102030410203040" "11223344");

  for (const auto& entry : entries) EXPECT_TRUE(entry["violations"].empty()) << entry.dump();
}

// A log goes out as hex text as it arrives, never held: 20 MiB of event log,
// and of parts log on the job port and the control channel, come out whole
// while the tool stays far smaller than the log's text.
TEST(QzbidiCli, LogsAreWrittenOutAsTheyArrive) {
  EmulatedPrinter printer("127.0.36.30");
  const std::string net = printer.address();
  // Every byte value in turn, so that its hex is that of one round repeated.
  std::vector<std::uint8_t> round(256);
  for (std::size_t i = 0; i < round.size(); ++i) round[i] = static_cast<std::uint8_t>(i);
  const std::string roundHex = Hex(round);
  constexpr std::size_t kRounds = (20u << 20) / 256;
  std::vector<std::uint8_t> log;
  std::string hex;
  log.reserve(kRounds * round.size());
  hex.reserve(kRounds * roundHex.size());
  for (std::size_t n = 0; n < kRounds; ++n) {
    log.insert(log.end(), round.begin(), round.end());
    hex += roundHex;
  }
  printer.emulator().core().editState([&](PrinterState& s) {
    s.eventLog = log;
    s.eventLogChunk = 1u << 20;  // few records: the emulator's journal keeps some of each
    s.partsLog = log;
  });
  constexpr long kToolBoundKiB = 50 * 1000;

  CliRun run = Cli({"--net", net, "fetch-log"}, true);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_GT(run.peakKiB, 0);
  EXPECT_LT(run.peakKiB, kToolBoundKiB);
  EXPECT_TRUE(run.out == R"({"hex":")" + hex + R"(","size":)" + std::to_string(log.size()) + "}\n");

  for (const char* subcommand : {"fetch-parts-log-vemra", "ctrl-fetch-parts-log"}) {
    run = Cli({"--net", net, subcommand, "946684800", "0"}, true);
    ASSERT_EQ(run.exitCode, 0) << subcommand << ": " << run.err;
    EXPECT_LT(run.peakKiB, kToolBoundKiB) << subcommand;
    // The hex compared as text; the JSON around it read without it.
    const std::string opening = R"({"log":{"hex":")";
    ASSERT_TRUE(run.out.starts_with(opening + hex)) << subcommand;
    const json out = json::parse(opening + run.out.substr(opening.size() + hex.size()));
    EXPECT_EQ(out["log"], (json{{"hex", ""}, {"records", 1}})) << subcommand;
    EXPECT_EQ(out["summary"]["log_size"], log.size()) << subcommand;
  }

  // The older models' parts log goes out the same way.
  printer.emulator().core().editState([](PrinterState& s) {
    s.model = vemra::emulator::Model::Older;
    s.partsLog = {0x01, 0x02, 0xAB};
  });
  run = Cli({"--net", net, "fetch-parts-log", "946684800", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(json::parse(run.out)["log"], (json{{"hex", "0102ab"}, {"records", 1}}));

  // A log cut short: the error record, and the line begun on standard output ended.
  printer.emulator().core().editState([](PrinterState& s) {
    s.eventLog = std::vector<std::uint8_t>(8192, 0x45);
    s.eventLogChunk = 1024;
  });
  printer.emulator().core().addFault(vemra::emulator::parseFault("0x23:half-frame"));
  run = Cli({"--net", net, "fetch-log"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(json::parse(run.err)["code"], 1006);
  EXPECT_TRUE(run.out.starts_with(R"({"hex":")")) << run.out.substr(0, 16);
  EXPECT_TRUE(run.out.ends_with("\n"));
}

TEST(QzbidiCli, FailuresPrintTheErrorRecordAndExitWith1) {
  EmulatedPrinter refusing("127.0.16.52", {"refuse-maintenance=4"});
  CliRun run = Cli({"--net", refusing.address(), "is-maintenance-mode-acceptable"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "{\"code\":4,\"what\":null}\n") << "the printer's own result";

  run = Cli({"--queue", "NoSuchQueue-Vemra", "fetch-identifiers"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(json::parse(run.err)["code"], 1001);

  run = Cli({"--net", "", "fetch-identifiers"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "{\"code\":1000,\"what\":\"printer_name\"}\n") << "an empty address names no host";

  run = Cli({"--net", refusing.address(), "update-print-head-serial-number", "0", "TOO-LONG-SERIAL"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(json::parse(run.err)["code"], 1000);
}

// Plain text results go out as JSON strings whatever they begin with; records
// are JSON. The tool does not guess from the text.
TEST(QzbidiCli, EachSubcommandKnowsWhetherItsTextIsJson) {
  EmulatedPrinter printer("127.0.16.54");
  const std::string net = printer.address();
  CliRun run = Cli({"--net", net, "update-hostname", "{abc"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = Cli({"--net", net, "fetch-hostname"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "\"{abc\"\n");

  printer.emulator().core().editState([](PrinterState& s) { s.serialNumber = "{\"VE1"; });
  run = Cli({"--net", net, "fetch-serial-number"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "\"{\\\"VE1\"\n");
  run = Cli({"--net", net, "fetch-identifiers"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(json::parse(run.out)["serial_number"], "{\"VE1");
}

// A value that does not fit its field's C type is a usage slip naming the
// field, and nothing reaches the printer; one that fits goes to the library,
// whose own checks answer with 1000.
TEST(QzbidiCli, ValuesThatDoNotFitTheirFieldAreRefusedByName) {
  EmulatedPrinter printer("127.0.16.55");
  const std::string net = printer.address();
  const struct {
    std::vector<std::string> args;
    const char* named;
  } slips[] = {
      {{"update-circulation-schedule", "[[265,0,1]]"}, "hour of entry 1"},
      {{"update-circulation-schedule", "[[6,30,1],[6,-1,1]]"}, "minute of entry 2"},
      {{"update-circulation-schedule", "[[6,0,4294967296]]"}, "kind of entry 1"},
      {{"update-circulation-schedule", "[[6.5,0,1]]"}, "hour of entry 1"},
      {{"update-circulation-schedule", "[[6,0]]"}, "entry 1 is not an array of 3"},
      {{"update-humidify-schedule", "[[1,9,0,17,256]]"}, "stop minute of entry 1"},
      {{"update-humidify-schedule", "[[-1,9,0,17,30]]"}, "weekday of entry 1"},
      {{"update-firmware", R"([{"type":2,"flag":256,"version":1,"data":"01"}])"}, "flag of component 1"},
      {{"update-firmware", R"([{"type":-2,"version":1,"data":"01"}])"}, "type of component 1"},
      {{"store-eeprom-block-data", R"({"header":[-1,0],"data":""})"}, "header word 1"},
  };
  for (const auto& slip : slips) {
    std::vector<std::string> args = {"--net", net};
    args.insert(args.end(), slip.args.begin(), slip.args.end());
    const CliRun run = Cli(args);
    EXPECT_EQ(run.exitCode, 2) << slip.args.back();
    EXPECT_NE(run.err.find(slip.named), std::string::npos) << run.err;
  }
  EXPECT_TRUE(printer.emulator().journal().entries().empty()) << "nothing was sent";

  const CliRun refused = Cli({"--net", net, "update-circulation-schedule", "[[24,0,1]]"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(json::parse(refused.err)["code"], 1000);
}

TEST(QzbidiCli, UsageSlipsExitWith2) {
  const std::vector<std::vector<std::string>> slips = {
      {"fetch-identifiers"},                                       // no printer
      {"--net", "127.0.16.53", "--queue", "Q", "fetch-identifiers"},  // two printers
      {"--net", "127.0.16.53", "--net", "127.0.16.54", "fetch-identifiers"},  // an address twice
      {"--queue", "Q", "--queue", "R", "fetch-identifiers"},                 // a queue twice
      {"--net", "127.0.16.53", "--net", "127.0.16.53", "fetch-identifiers"},  // even the same one
      {"--net", "127.0.16.53"},                                    // no subcommand
      {"--net", "127.0.16.53", "fetch-everything"},                // unknown subcommand
      {"--net", "127.0.16.53", "update-v-rating", "0"},            // too few arguments
      {"--net", "127.0.16.53", "update-v-rating", "0", "x"},       // not a number
      {"--net", "127.0.16.53", "update-humidify-extension", "-1"},  // out of the type's range
      {"--net", "127.0.16.53", "start-print", "0g"},               // not hex
      {"--net", "127.0.16.53", "update-humidify-schedule", "[[1,1,1,1,1],[1,1,1,1,1],[1,1,1,1,1],[1,1,1,1,1],"
                                                           "[1,1,1,1,1],[1,1,1,1,1],[1,1,1,1,1],[1,1,1,1,1]]"},  // 8 days
  };
  for (const auto& args : slips) {
    const CliRun run = Cli(args);
    EXPECT_EQ(run.exitCode, 2) << args.back();
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("qzbidi-cli: "), std::string::npos);
  }
  // An option without its value says so, rather than calling the option unknown.
  for (const char* option : {"--net", "--queue"}) {
    const CliRun run = Cli({option});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(std::string("qzbidi-cli: ") + option + " needs a"), std::string::npos) << run.err;
  }
}

// Text that is not UTF-8, in a result or in the error record, comes out as
// the library's own JSON has it (U+FFFD for each bad sequence), exit code as
// for any other text.
TEST(QzbidiCli, TextThatIsNotUtf8PrintsAsTheLibrarysJsonDoes) {
  EmulatedPrinter printer("127.0.136.30");
  const std::string net = printer.address();
  CliRun run = Cli({"--net", net, "update-hostname", "ab\xff" "cd"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(printer.emulator().core().state().hostName, "ab\xff" "cd") << "sent as given";
  run = Cli({"--net", net, "fetch-hostname"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "\"ab\xEF\xBF\xBD" "cd\"\n");

  printer.emulator().core().editState([](PrinterState& s) { s.serialNumber = "VE\xC3"; });
  for (const char* fetch : {"fetch-serial-number", "fetch-identifiers"}) {
    run = Cli({"--net", net, fetch});
    EXPECT_EQ(run.exitCode, 0) << fetch << ": " << run.err;
    EXPECT_NE(run.out.find("\"VE\xEF\xBF\xBD\""), std::string::npos) << fetch << ": " << run.out;
  }

  // An address that is not UTF-8 is named in the error record.
  run = Cli({"--net", "no-such-\xfe.invalid", "fetch-identifiers"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "{\"code\":1005,\"what\":\"the host name no-such-\xEF\xBF\xBD.invalid did not resolve\"}\n");
}

// Every numeric word (numbers, hex pairs, address parts) is read by one
// strict reader: decimal digits or 0x and hex digits, a minus sign only where
// the value may be negative, range checked before it is narrowed. A word
// that is not one is a usage slip naming it, and nothing reaches the printer.
TEST(QzbidiCli, NumericWordsAreReadStrictly) {
  EmulatedPrinter printer("127.0.136.31");
  const std::string net = printer.address();
  const std::string rest = "/255.255.255.0/10.0.0.254";
  const struct {
    std::vector<std::string> args;
    std::string word;  // the word the slip names
  } slips[] = {
      {{"start-print", "-1"}, "\"-1\""},
      {{"start-print", " f"}, "\" f\""},
      {{"start-print", "+f"}, "\"+f\""},
      {{"start-print", "0x0f"}, "\"0x\""},
      {{"start-print", "00f"}, "\"00f\""},
      {{"update-firmware", R"([{"type":2,"version":1,"data":"01-1"}])"}, "\"-1\""},
      {{"store-eeprom-block-data", R"({"header":[1,2],"data":"0a f"})"}, "\" f\""},
      {{"update-humidify-extension", "-1"}, "\"-1\""},
      {{"update-humidify-extension", " 1"}, "\" 1\""},
      {{"update-humidify-extension", "1 "}, "\"1 \""},
      {{"update-humidify-extension", "+1"}, "\"+1\""},
      {{"update-humidify-extension", ""}, "\"\""},
      {{"update-humidify-extension", "0x"}, "\"0x\""},
      {{"update-humidify-extension", "0x-1"}, "\"0x-1\""},
      {{"update-humidify-extension", "1e2"}, "\"1e2\""},
      {{"update-humidify-extension", "4294967296"}, "\"4294967296\""},
      {{"update-humidify-extension", "18446744073709551617"}, "\"18446744073709551617\""},
      {{"update-v-rating-with-index", "1", "0x1g", "17"}, "\"0x1g\""},
      {{"update-v-rating-adjustment", "0", "-", "1"}, "\"-\""},
      {{"update-v-rating-adjustment", "0", "--1", "1"}, "\"--1\""},
      {{"update-v-rating-adjustment", "0", "1", "2147483648"}, "\"2147483648\""},
      {{"update-v-rating-adjustment", "0", "1", "-2147483649"}, "\"-2147483649\""},
      {{"update-local-time", "9223372036854775808"}, "\"9223372036854775808\""},
      {{"update-ipv4-address", "4294967297.2.3.4" + rest}, "\"4294967297\""},
      {{"update-ipv4-address", "10.0.0.256" + rest}, "\"256\""},
      {{"update-ipv4-address", "10.0.0.+1" + rest}, "\"+1\""},
      {{"update-ipv4-address", "10.0.-0.1" + rest}, "\"-0\""},
      {{"update-ipv4-address", "10.0.0. 1" + rest}, "\" 1\""},
      {{"update-ipv4-address", "10.0.0" + rest}, "\"10.0.0\""},
      {{"update-ipv4-address", "10.0.0.1." + rest}, "\"10.0.0.1.\""},
      {{"update-ipv4-address", "10.0.0.1/255.255.255.0/10.0.0.1e0"}, "\"1e0\""},
  };
  for (const auto& slip : slips) {
    std::vector<std::string> args = {"--net", net};
    args.insert(args.end(), slip.args.begin(), slip.args.end());
    const CliRun run = Cli(args);
    EXPECT_EQ(run.exitCode, 2) << slip.args.front() << " " << slip.args.back() << ": " << run.out;
    EXPECT_NE(run.err.find(slip.word), std::string::npos) << run.err;
  }
  EXPECT_TRUE(printer.emulator().journal().entries().empty()) << "nothing was sent";

  // Words that are numbers go out as the numbers they say: 010 is ten.
  const struct {
    std::vector<std::string> args;
    std::function<bool(const PrinterState&)> sent;
  } numbers[] = {
      {{"update-v-rating-with-index", "1", "1", "010"},
       [](const PrinterState& s) { return s.vRatings.at(0x0101) == 10; }},
      {{"update-v-rating-with-index", "0x1", "0X1", "0xB"},
       [](const PrinterState& s) { return s.vRatings.at(0x0101) == 11; }},
      {{"update-ipv4-address", "10.0.0.010" + rest},
       [](const PrinterState& s) { return s.ipv4[3] == 10 && s.ipv4[11] == 254; }},
      {{"start-print", "0aFf"},
       [](const PrinterState& s) {
         return s.lastStartPrint.size() >= 2 && s.lastStartPrint[0] == 10 && s.lastStartPrint[1] == 255;
       }},
  };
  for (const auto& number : numbers) {
    std::vector<std::string> args = {"--net", net};
    args.insert(args.end(), number.args.begin(), number.args.end());
    const CliRun run = Cli(args);
    EXPECT_EQ(run.exitCode, 0) << number.args.front() << ": " << run.err;
    EXPECT_TRUE(number.sent(printer.emulator().core().state())) << number.args.front() << " " << number.args.back();
  }
  // A negative value where the type has them reaches the printer's own checks.
  for (const char* value : {"-3", "-0x3", "-0"}) {
    const CliRun run = Cli({"--net", net, "update-v-rating-adjustment", "0", value, "1"});
    EXPECT_NE(run.exitCode, 2) << value << ": " << run.err;
  }
}

// Every exported printer function but opening, closing and releasing has its
// subcommand, named after it.
TEST(QzbidiCli, HelpListsASubcommandForEveryPrinterFunction) {
  const CliRun run = Cli({"--help"});
  ASSERT_EQ(run.exitCode, 0);
  std::set<std::string> listed;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("  ", 0) == 0) listed.insert(line.substr(2, line.find(' ', 2) - 2));

  std::set<std::string> expected;
  std::ifstream exports(std::string(VEMRA_SOURCE_DIR) + "/library/exports.txt");
  std::string name;
  while (std::getline(exports, name)) {
    std::string subcommand;
    if (name.rfind("qzbidictrl_", 0) == 0) {
      subcommand = "ctrl-" + name.substr(11);
    } else if (name.rfind("qzbidi_", 0) == 0) {
      subcommand = name.substr(7);
      if (subcommand.rfind("open_", 0) == 0 || subcommand.rfind("close_", 0) == 0 ||
          subcommand.rfind("free_", 0) == 0)
        continue;
    } else {
      continue;
    }
    for (char& c : subcommand)
      if (c == '_') c = '-';
    expected.insert(subcommand);
  }
  EXPECT_EQ(expected.size(), 100u);
  EXPECT_EQ(listed, expected);
}

}  // namespace
