// The flat printer interface from a client written in C, against the printer
// emulator over TCP: what the C calls give back is compared with the emulated
// printer's state, and the requests they send with the emulator's journal.
// Addresses 127.0.17.40 to 127.0.17.49.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "comm/emulated_printer.h"
#include "comm/scoped_time_zone.h"
#include "library/printer_client.h"
#include "status_layouts.h"

namespace {

using QzBidi::test::EmulatedPrinter;
using QzBidi::test::ScopedTimeZone;
using vemra::emulator::PrinterState;
using json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// The printer counts seconds from 2000-01-01 00:00:00, which is 946684800 in Unix time, so this
// value is 3600 on its clock.
constexpr std::time_t kPrinterEpochAt1h = 946688400;  // 2000-01-01 01:00:00 UTC
constexpr std::time_t k2027At1h = 1798765200;         // 2027-01-01 01:00:00 UTC

// The job-port entries of the journal, each with no broken rule.
std::vector<json> Jobs(EmulatedPrinter& printer) {
  std::vector<json> jobs;
  // Violations are checked before the channel filter, so a broken rule on another channel fails
  // the test too. The result covers the journal from its start, not just what came since the last
  // call.
  for (const json& entry : printer.emulator().journal().entries()) {
    EXPECT_TRUE(entry["violations"].empty()) << entry.dump();
    if (entry["channel"] == "job" || entry["channel"] == "control") jobs.push_back(entry);
  }
  return jobs;
}

// The codes keep the order of the records, so comparing the list checks the sequence of a job as
// well as its content.
std::vector<std::string> Codes(const json& job) {
  std::vector<std::string> codes;
  for (const json& record : job["records"]) codes.push_back(record["code"]);
  return codes;
}

// Neither field has its success value, so a test that expects code 0 or a NULL text passes only if
// the call wrote the record.
qzbidi_error_tag Unset() { return {77, "not called"}; }

TEST(PrinterClientInC, OpensAndClosesAndReleasesNull) {
  EmulatedPrinter printer("127.0.17.40");
  // The client returns the number of the failed check, so the test output points straight to it in
  // clientOpenCloseAndReleaseNull.
  EXPECT_EQ(clientOpenCloseAndReleaseNull(printer.address().c_str()), 0);
  EXPECT_TRUE(Jobs(printer).empty()) << "opening and closing does not contact the printer";
}

TEST(PrinterClientInC, NetworkPrinterIsConnectionInterface2) {
  EmulatedPrinter printer("127.0.17.41");
  qzbidi_error_tag err = Unset();
  EXPECT_EQ(clientConnectionInterface(printer.address().c_str(), &err), 2);
  EXPECT_EQ(err.code, 0);
  EXPECT_EQ(err.what, nullptr);
}

TEST(PrinterClientInC, MaintenanceModeAcceptedAndRefused) {
  {
    EmulatedPrinter printer("127.0.17.42");
    qzbidi_error_tag err = Unset();
    EXPECT_EQ(clientMaintenanceMode(printer.address().c_str(), &err), 1);
    EXPECT_EQ(err.code, 0);
    const auto jobs = Jobs(printer);
    ASSERT_EQ(jobs.size(), 1u);
    // A lone 0x16 is the whole question; the same code leads the EEPROM store, firmware and clock
    // jobs in the tests below.
    EXPECT_EQ(Codes(jobs[0]), std::vector<std::string>{"0x16"});
  }
  // The 4 in this option is the result the emulator answers with, and it must reach err.code
  // unchanged.
  EmulatedPrinter refusing("127.0.17.43", {"refuse-maintenance=4"});
  qzbidi_error_tag err = Unset();
  EXPECT_EQ(clientMaintenanceMode(refusing.address().c_str(), &err), 0);
  EXPECT_EQ(err.code, 4) << "the printer's own result";
  EXPECT_EQ(err.what, nullptr);
}

TEST(PrinterClientInC, JsonAndRawFetchesShowThePrintersState) {
  EmulatedPrinter printer("127.0.17.44");
  // The state is edited before the fetch, so the expected text can't come from the emulator's
  // defaults.
  printer.emulator().core().editState([](PrinterState& s) {
    s.serialNumber = "VE7654321";
    s.digits18Code = "QZX912345678901234";
    s.macAddress = {0x02, 0x00, 0x5E, 0x10, 0xA0, 0xFF};
  });
  qzbidi_error_tag err = Unset();
  char text[512];
  ASSERT_GT(clientFetchIdentifiers(printer.address().c_str(), text, sizeof text, &err), 0);
  EXPECT_EQ(err.code, 0);
  // The whole text is compared, so key order and spelling count: the address byte 0x5E has to
  // appear as lower-case 5e.
  EXPECT_STREQ(text,
               R"({"digits_18_code":"QZX912345678901234","mac_address":"02:00:5e:10:a0:ff","serial_number":"VE7654321"})");

  err = Unset();
  Bytes raw(4096);
  const long size = clientFetchLiveStatusVemraRaw(printer.address().c_str(), raw.data(), raw.size(), &err);
  EXPECT_EQ(err.code, 0);
  ASSERT_GT(size, 0);
  // The returned size is the block's full size, so a block of the wrong length fails the
  // comparison below instead of being cut to fit.
  raw.resize(static_cast<std::size_t>(size));
  const PrinterState state = printer.emulator().core().state();
  const auto layout = vemra::emulator::StatusLayout::LiveVemra;
  EXPECT_EQ(raw, vemra::emulator::buildStatusBlock(layout, state, vemra::emulator::layoutInfo(layout).size));
  // One job for each fetch, since the client opens and closes the printer around every operation.
  EXPECT_EQ(Jobs(printer).size(), 2u);
}

TEST(PrinterClientInC, EventLogThroughACallback) {
  EmulatedPrinter printer("127.0.17.45");
  const PrinterState state = printer.emulator().core().state();
  // More than two chunks means at least three pieces, so the first part shows pieces being joined
  // and the second has something left to refuse.
  ASSERT_GT(state.eventLog.size(), 2 * state.eventLogChunk) << "the log comes in several pieces";

  Bytes data(state.eventLog.size() + 64);
  // The zeros are size, calls, endMarks and stopAfter, in that order; stopAfter 0 lets the
  // callback take everything.
  ClientCollected log{data.data(), data.size(), 0, 0, 0, 0};
  qzbidi_error_tag err = Unset();
  clientFetchEventLog(printer.address().c_str(), &log, &err);
  EXPECT_EQ(err.code, 0);
  data.resize(log.size);
  EXPECT_EQ(data, state.eventLog);
  // The event log ends without a (NULL, 0) call, unlike the parts log, which gives exactly one in
  // the next test.
  EXPECT_EQ(log.endMarks, 0);

  // A callback that answers false is not called again, and the call still succeeds.
  Bytes first(state.eventLog.size());
  // With stopAfter 1, collect raises calls to 1 and answers false at once. The bytes received by
  // then must be the beginning of the log.
  ClientCollected stopped{first.data(), first.size(), 0, 0, 0, 1};
  err = Unset();
  clientFetchEventLog(printer.address().c_str(), &stopped, &err);
  EXPECT_EQ(err.code, 0);
  EXPECT_EQ(stopped.calls, 1);
  first.resize(stopped.size);
  EXPECT_EQ(first, Bytes(state.eventLog.begin(), state.eventLog.begin() + static_cast<long>(stopped.size)));
}

TEST(PrinterClientInC, PartsLogThroughACallback) {
  // A fixed zone keeps the expected start value independent of the zone of the machine that runs
  // the test.
  const ScopedTimeZone utc("UTC");
  EmulatedPrinter printer("127.0.17.46");
  Bytes data(8192);
  ClientCollected log{data.data(), data.size(), 0, 0, 0, 0};
  char text[512];
  qzbidi_error_tag err = Unset();
  ASSERT_GT(clientFetchPartsLog(printer.address().c_str(), k2027At1h, 5, &log, text, sizeof text, &err), 0);
  EXPECT_EQ(err.code, 0);
  EXPECT_STREQ(text, R"({"digits_18_code":"QZX900000000000001","log_size":80,"serial_number":"VE0000001"})");
  data.resize(log.size);
  // 0x32c9b710 is the start on the printer's clock: 1798765200 - 946684800 = 852080400 seconds.
  // The request payload below carries the same number, followed by the count 5.
  EXPECT_EQ(data, vemra::emulator::partsLogData(printer.emulator().core().state(), 0x32c9b710, 5));
  EXPECT_EQ(log.endMarks, 1);
  const auto jobs = Jobs(printer);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0]["records"].back()["payload"], "32c9b71000000005") << "the start on the printer's clock, the count";
}

TEST(PrinterClientInC, EepromBlockLoadAndStoreRoundTrip) {
  EmulatedPrinter printer("127.0.17.47");
  // Copied before the client runs, because the round trip leaves the block inverted in the
  // emulator.
  const Bytes before = printer.emulator().core().state().eeprom.at(0x8013).data;
  Bytes first(4096);
  qzbidi_error_tag err = Unset();
  EXPECT_EQ(clientEepromRoundTrip(printer.address().c_str(), 0x8013, first.data(), first.size(), &err), 0);
  EXPECT_EQ(err.code, 0);
  // The client returns a check number and no size, so the length comes from the emulator's own
  // block.
  first.resize(before.size());
  EXPECT_EQ(first, before);
  Bytes inverted;
  // ~ works on int, so the cast back to a byte is needed: 0x0F becomes 0xFFFFFFF0 and then 0xF0.
  for (std::uint8_t b : before) inverted.push_back(static_cast<std::uint8_t>(~b));
  EXPECT_EQ(printer.emulator().core().state().eeprom.at(0x8013).data, inverted);
  const auto jobs = Jobs(printer);
  // Load, store, load: the two loads send the same single code, and the store sends 0x16 ahead of
  // 0x17.
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(Codes(jobs[0]), std::vector<std::string>{"0x1C"});
  EXPECT_EQ(Codes(jobs[1]), (std::vector<std::string>{"0x16", "0x17"}));
  EXPECT_EQ(Codes(jobs[2]), std::vector<std::string>{"0x1C"});
}

TEST(PrinterClientInC, FirmwareTransferSendsTheComponentRecord) {
  EmulatedPrinter printer("127.0.17.48");
  qzbidi_error_tag err = Unset();
  clientUpdateFirmware(printer.address().c_str(), &err);
  EXPECT_EQ(err.code, 0);
  const auto jobs = Jobs(printer);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(Codes(jobs[0]), (std::vector<std::string>{"0x16", "0x1A"}));
  // Type, flag, two zero bytes, size, version, the data, then the sum of the
  // data's big-endian words: 0x01020304 + 0x10203040.
  EXPECT_EQ(jobs[0]["records"][1]["payload"],
            "02" "00" "0000" "00000008" "00030005" "0102030410203040" "11223344");
  const auto pending = printer.emulator().core().state().pendingFirmware;
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].type, 2u);
  EXPECT_EQ(pending[0].version, 0x00030005u);
}

TEST(PrinterClientInC, LocalTimeUnderUtcAndAControlFetch) {
  const ScopedTimeZone utc("UTC");
  EmulatedPrinter printer("127.0.17.49");
  // Changes one cartridge alone; below, black must show 123 while yellow keeps the emulator's 400,
  // so a mixed-up order would be seen.
  printer.emulator().core().editState([](PrinterState& s) { s.cartridges[0].remain = 123; });
  qzbidi_error_tag err = Unset();
  clientUpdateLocalTime(printer.address().c_str(), kPrinterEpochAt1h, &err);
  EXPECT_EQ(err.code, 0);
  const auto clock = vemra::emulator::printerClockNow(printer.emulator().core().state());
  // The emulated clock runs on after it is set, so a window of 100 seconds from 3600 is accepted
  // instead of one exact value.
  EXPECT_GE(clock, 3600u);
  EXPECT_LT(clock, 3700u) << "the printer counts from 01:00 on its first day";

  char text[2048];
  err = Unset();
  ASSERT_GT(clientControlFetchInkCartridges(printer.address().c_str(), text, sizeof text, &err), 0);
  EXPECT_EQ(err.code, 0);
  const json cartridges = json::parse(text);
  EXPECT_EQ(cartridges["black"]["remain"], 123);
  EXPECT_EQ(cartridges["yellow"]["remain"], 400);

  const auto jobs = Jobs(printer);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(Codes(jobs[0]), (std::vector<std::string>{"0x16", "0x80"}));
  // 0x00000e10 is 3600, the hour between the start of the printer's clock and the time that was
  // sent.
  EXPECT_EQ(jobs[0]["records"][1]["payload"], "00000e1000000000");
  EXPECT_EQ(jobs[1]["channel"], "control");
  // A control entry has its code under request, not in a list of records, so Codes is not used for
  // it.
  EXPECT_EQ(jobs[1]["request"]["code"], "0x09");
}

}  // namespace
