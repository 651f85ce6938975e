// The request facade's own rules: the job id from the steady clock, the order
// in which failures are reported, the argument checks of the flat functions
// (NULL pointers named in the record), text that is not UTF-8 in JSON results,
// the streamed logs and the two parts-log reply codes. Addresses 127.0.16.40
// to 127.0.16.49.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "comm/flat_interface.h"
#include "emulated_printer.h"
#include "error_code_of.h"
#include "scoped_time_zone.h"

namespace QzBidi::test {
namespace {

using std::chrono::steady_clock;

// Takes nanoseconds since the clock's epoch, so the cases below read the same whatever tick the
// platform's steady_clock has. The duration_cast is needed because a clock with a coarser tick
// does not convert from nanoseconds implicitly; it would round towards zero.
steady_clock::time_point At(std::int64_t nanoseconds) {
  return steady_clock::time_point(std::chrono::duration_cast<steady_clock::duration>(std::chrono::nanoseconds(nanoseconds)));
}

// The time points go in directly through At, so the result does not depend on how long the machine
// has been up.
TEST(RequestJobId, HundredthsOfASecondOfTheSteadyClockModuloAllOnes) {
  EXPECT_EQ(RequestJobId(At(0)), 0u);
  EXPECT_EQ(RequestJobId(At(9'999'999)), 0u) << "within the same 10 ms: the same id";
  EXPECT_EQ(RequestJobId(At(10'000'000)), 1u);
  // 4294967295 hundredths are about 497 days, the time after which ids start over. The 64-bit type
  // matters: multiplied by 10'000'000 this is about 4.3e16, far too large for 32 bits.
  const std::int64_t hundredths = 0xFFFFFFFFll;
  EXPECT_EQ(RequestJobId(At(hundredths * 10'000'000)), 0u) << "the id never reaches 0xFFFFFFFF";
  EXPECT_EQ(RequestJobId(At((hundredths - 1) * 10'000'000)), 0xFFFFFFFEu);
  // This separates the modulo from a plain cut to 32 bits: hundredths + 5 is 0x100000004, whose
  // low 32 bits are 4, while the remainder by 0xFFFFFFFF is 5.
  EXPECT_EQ(RequestJobId(At((hundredths + 5) * 10'000'000)), 5u);
}

// A flat handle on an address where no printer listens.
struct Unreachable {
  // The tests count on getting a usable handle here although nothing listens; the refused
  // connection shows up only when a request is made. The destructor closes the handle, so an
  // object of this type must not be copied, or the same handle would be closed twice.
  Unreachable() : printer(qzbidi_open_network_printer("127.0.16.40", nullptr)) {}
  ~Unreachable() { qzbidi_close_printer(printer); }
  qzbidi_printer_tag* printer;
};

// The address makes any attempt to reach the printer fail with 1005. Seeing 1000 instead therefore
// proves that the argument was refused before the link was tried.
TEST(FailureOrder, ArgumentsAreCheckedBeforeTheLinkIsOpened) {
  Unreachable nobody;
  qzbidi_error_tag err{};
  qzbidi_update_v_rating(nobody.printer, QZBIDI_PRINT_HEAD_COLOR, 18, &err);
  EXPECT_EQ(err.code, 1000);
  qzbidi_update_hostname(nobody.printer, nullptr, &err);
  EXPECT_EQ(err.code, 1000);
  EXPECT_STREQ(err.what, "hostname");
  // The arguments pass, and the link fails: a refused connection is a send
  // that never becomes possible, the network port's time-out.
  qzbidi_free_string(qzbidi_fetch_identifiers(nobody.printer, &err));
  EXPECT_EQ(err.code, 1005);
  // The same call as the first one with the rating lowered from 18 to 17, just inside the accepted
  // range. It gets past the check and fails on the link instead.
  qzbidi_update_v_rating(nobody.printer, QZBIDI_PRINT_HEAD_COLOR, 17, &err);
  EXPECT_EQ(err.code, 1005);
}

TEST(FailureOrder, TheReplyIsCheckedBeforeThePrintersResult) {
  // Both behaviours apply to the same reply: a failing result of 42, and a cut at 8. With two
  // failures to choose from, the code shows which check runs first.
  EmulatedPrinter emulated("127.0.16.41", {"0x48:result=42", "0x48:truncate=8"});
  qzbidi_printer_tag* printer = qzbidi_open_network_printer(emulated.address().c_str(), nullptr);
  qzbidi_error_tag err{};
  qzbidi_update_v_rating(printer, QZBIDI_PRINT_HEAD_COLOR, 3, &err);
  EXPECT_EQ(err.code, 1006) << "a result in a reply too short to hold it is not believed";
  qzbidi_close_printer(printer);
}

// Text the printer sends that is not UTF-8 (a job or host name from a foreign
// host) does not fail a JSON result: each bad sequence becomes U+FFFD. Plain
// text results hand the bytes on as they came.
TEST(FlatJson, TextThatIsNotUtf8BecomesTheReplacementCharacter) {
  EmulatedPrinter emulated("127.0.16.48");
  // The literal is split because a hex escape takes every hex digit that follows: written in one
  // piece, \xFFcd would be read as a single escape. The expected strings below are split for the
  // same reason.
  emulated.emulator().core().editState([](vemra::emulator::PrinterState& s) { s.hostName = "ab\xFF" "cd"; });
  qzbidi_printer_tag* printer = qzbidi_open_network_printer(emulated.address().c_str(), nullptr);
  qzbidi_error_tag err{};
  char* status = qzbidi_fetch_realtime_status_vemra(printer, &err);
  // ASSERT rather than EXPECT, because the next line builds a std::string from the pointer, which
  // must not be null.
  ASSERT_NE(status, nullptr) << err.code;
  EXPECT_NE(std::string(status).find("\"hostname\":\"ab\xEF\xBF\xBD" "cd\""), std::string::npos) << status;
  qzbidi_free_string(status);
  // The same status through the control channel's function, which has to make the same replacement
  // in its own JSON.
  char* control = qzbidictrl_fetch_realtime_status_vemra(printer, &err);
  ASSERT_NE(control, nullptr) << err.code;
  EXPECT_NE(std::string(control).find("\"hostname\":\"ab\xEF\xBF\xBD" "cd\""), std::string::npos);
  qzbidi_free_string(control);
  char* hostname = qzbidi_fetch_hostname(printer, &err);
  ASSERT_NE(hostname, nullptr) << err.code;
  EXPECT_STREQ(hostname, "ab\xFF" "cd");
  qzbidi_free_string(hostname);
  qzbidi_close_printer(printer);
}

// Log callback that collects everything: the context must point to a vector of bytes, and each
// call appends its piece to what is already there. Returning true lets the log continue; a null
// data adds nothing.
bool Keep(void* context, const std::uint8_t* data, std::size_t size) {
  auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
  if (data != nullptr) out.insert(out.end(), data, data + size);
  return true;
}

TEST(FlatArguments, NullPointersAreRefusedWithTheArgumentsName) {
  EmulatedPrinter emulated("127.0.16.42");
  qzbidi_printer_tag* printer = qzbidi_open_network_printer(emulated.address().c_str(), nullptr);
  struct {
    // Not just a label: it is compared with err.what, so it must match the argument name the
    // library reports.
    const char* name;
    std::function<void(qzbidi_error_tag*)> call;
  } cases[] = {
      {"hostname", [&](auto e) { qzbidi_update_hostname(printer, nullptr, e); }},
      {"serial_number", [&](auto e) { qzbidi_update_print_head_serial_number(printer, 0, nullptr, e); }},
      {"serial_number", [&](auto e) { qzbidi_update_print_head_serial_number_with_index(printer, 0, 0, nullptr, e); }},
      {"record", [&](auto e) { qzbidi_store_eeprom_block_data(printer, nullptr, e); }},
      {"callback", [&](auto e) { qzbidi_fetch_log(printer, nullptr, nullptr, e); }},
      {"callback", [&](auto e) { qzbidi_free_string(qzbidi_fetch_parts_log(printer, 946684800, 0, nullptr, nullptr, e)); }},
      {"callback",
       [&](auto e) { qzbidi_free_string(qzbidi_fetch_parts_log_vemra(printer, 946684800, 0, nullptr, nullptr, e)); }},
      {"callback",
       [&](auto e) { qzbidi_free_string(qzbidictrl_fetch_parts_log(printer, 946684800, 0, nullptr, nullptr, e)); }},
      {"data", [&](auto e) { qzbidi_start_print(printer, nullptr, 4, e); }},
      {"components", [&](auto e) { qzbidi_update_firmware(printer, nullptr, 2, e); }},
  };
  for (const auto& c : cases) {
    // A fresh record for each case, so a code or name left by the previous one cannot make this
    // one pass.
    qzbidi_error_tag err{};
    c.call(&err);
    EXPECT_EQ(err.code, 1000) << c.name;
    EXPECT_STREQ(err.what, c.name);
  }
  // Nothing of these reached the printer.
  EXPECT_TRUE(emulated.emulator().journal().entries().empty());
  // A NULL data pointer with no bytes, and no components at all, are fine.
  qzbidi_error_tag err{};
  // The same null pointer was refused above with a size of 4. Null is an error only when the size
  // says there is something to read.
  qzbidi_start_print(printer, nullptr, 0, &err);
  EXPECT_EQ(err.code, 0);
  qzbidi_update_firmware(printer, nullptr, 0, &err);
  EXPECT_EQ(err.code, 0);
  const auto entries = emulated.emulator().journal().entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1]["records"].size(), 1u) << "a transfer of no components is the maintenance-mode request alone";
  qzbidi_close_printer(printer);
}

TEST(FlatArguments, ValuesTheCommandsRefuseSendNothing) {
  // The clock case needs a fixed zone: 946684799 is 1999-12-31 23:59:59 in UTC, but already 2000
  // in a zone one hour further east.
  const ScopedTimeZone utc("UTC");
  EmulatedPrinter emulated("127.0.16.43");
  qzbidi_printer_tag* printer = qzbidi_open_network_printer(emulated.address().c_str(), nullptr);
  // Zero-initialised, so the count is the only thing in the schedule that is out of range.
  qzbidi_humidify_schedule_tag eight{};
  eight.count = 8;  // seven weekday slots
  qzbidi_circulation_schedule_tag nine{};
  nine.count = 9;
  const std::uint8_t image[] = {1};
  // The first component is valid and only the second has a bad type. With the empty journal
  // checked at the end, this shows that the whole list is examined before anything is sent.
  const qzbidi_firmware_tag badType[] = {{1, 0, 0, 1, image}, {9, 0, 0, 1, image}};
  // This and the next two arrays each change one field of the valid component {1, 0, 0, 1, image},
  // so a refusal can only come from that field.
  const qzbidi_firmware_tag badFlag[] = {{1, 1, 0, 1, image}};
  const qzbidi_firmware_tag noSize[] = {{1, 0, 0, 0, image}};
  const qzbidi_firmware_tag noData[] = {{1, 0, 0, 1, nullptr}};
  struct {
    // Only a label for the failure message; unlike the table in the previous test, err.what is not
    // compared here.
    const char* what;
    std::function<void(qzbidi_error_tag*)> call;
  } cases[] = {
      {"humidify count 8", [&](auto e) { qzbidi_update_humidify_schedule(printer, eight, e); }},
      {"circulation count 9", [&](auto e) { qzbidi_update_circulation_schedule(printer, nine, e); }},
      {"clock before 2000", [&](auto e) { qzbidi_update_local_time(printer, 946684799, e); }},
      {"expiration before 2000", [&](auto e) { qzbidi_update_polyester_printing_expiration_time(printer, 0, 946684800, e); }},
      {"parts log before 2000",
       [&](auto e) { qzbidi_free_string(qzbidi_fetch_parts_log_vemra(printer, 100, 0, Keep, nullptr, e)); }},
      {"parts log a second before 2000",
       [&](auto e) { qzbidi_free_string(qzbidi_fetch_parts_log(printer, 946684799, 0, Keep, nullptr, e)); }},
      {"control parts log before 2000",
       [&](auto e) { qzbidi_free_string(qzbidictrl_fetch_parts_log(printer, 946684799, 0, Keep, nullptr, e)); }},
      {"serial of 9 bytes", [&](auto e) { qzbidi_update_print_head_serial_number(printer, 0, "123456789", e); }},
      {"V-rating 18", [&](auto e) { qzbidi_update_v_rating(printer, 0, 18, e); }},
      {"firmware type 9 second", [&](auto e) { qzbidi_update_firmware(printer, badType, 2, e); }},
      {"firmware flag 1", [&](auto e) { qzbidi_update_firmware(printer, badFlag, 1, e); }},
      {"firmware size 0", [&](auto e) { qzbidi_update_firmware(printer, noSize, 1, e); }},
      {"firmware without data", [&](auto e) { qzbidi_update_firmware(printer, noData, 1, e); }},
      {"configuration 2", [&](auto e) { qzbidi_update_ip_address_configuration(printer, 2, e); }},
      {"extension 4", [&](auto e) { qzbidi_update_humidify_extension(printer, 4, e); }},
  };
  for (const auto& c : cases) {
    qzbidi_error_tag err{};
    c.call(&err);
    EXPECT_EQ(err.code, 1000) << c.what;
  }
  EXPECT_TRUE(emulated.emulator().journal().entries().empty());
  qzbidi_close_printer(printer);
}

TEST(FlatArguments, NarrowedArgumentsTravelAsTheirLowByte) {
  EmulatedPrinter emulated("127.0.16.44");
  qzbidi_printer_tag* printer = qzbidi_open_network_printer(emulated.address().c_str(), nullptr);
  qzbidi_error_tag err{};
  // Resolution 0x101 and index 0x100 are 1 and 0; values 0x1FF and -129 are -1 and 127.
  qzbidi_update_white_firing_adjustment_with_index(printer, 0x101, 0x100, 0x1FF, -129, 0, 0, &err);
  EXPECT_EQ(err.code, 0);
  qzbidi_execute_carriage_speed_adjustment(printer, 0x100, &err);
  EXPECT_EQ(err.code, 0);
  const auto entries = emulated.emulator().journal().entries();
  ASSERT_EQ(entries.size(), 2u);
  // 0x1FF is cut to ff, and -129 (0xFFFFFF7F) to 7f. The payload does not follow the argument
  // order: -129 is the second of the four values in the call but the last byte sent, after the two
  // zeros.
  EXPECT_EQ(entries[0]["records"][1]["payload"], "01010000ff00007f");
  // 32 hex digits are 16 zero bytes. Testing the flag for non-zero instead of taking its low byte
  // would treat 0x100 as set.
  EXPECT_EQ(entries[1]["records"][1]["payload"], std::string(32, '0')) << "the flag's low byte is 0";
  qzbidi_close_printer(printer);
}

TEST(Logs, AnEventLogCallbackThatStopsIsNotCalledAgainAndTheCallSucceeds) {
  EmulatedPrinter emulated("127.0.16.45", {"0x23:log-out-of-order"});
  qzbidi_printer_tag* printer = qzbidi_open_network_printer(emulated.address().c_str(), nullptr);
  struct Seen {
    int calls = 0;
    std::vector<std::uint8_t> data;
  } seen;
  // Filled with leftovers on purpose: a successful call has to reset both the code and the text,
  // not just leave the record alone.
  qzbidi_error_tag err{77, "before"};
  qzbidi_fetch_log(
      printer,
      [](void* context, const std::uint8_t* data, std::size_t size) {
        auto& s = *static_cast<Seen*>(context);
        ++s.calls;
        // Replaces rather than appends, so the data compared below is that of the last call, which
        // the count of 1 shows to be the only one.
        s.data.assign(data, data + size);
        return false;
      },
      &seen, &err);
  EXPECT_EQ(err.code, 0);
  EXPECT_EQ(err.what, nullptr);
  EXPECT_EQ(seen.calls, 1);
  const auto& log = emulated.emulator().core().state().eventLog;
  // The callback must see the log in its proper order even though the chunks arrive shuffled, so
  // the one piece delivered has to be the first 1024 bytes.
  EXPECT_EQ(seen.data, std::vector<std::uint8_t>(log.begin(), log.begin() + 1024)) << "the first chunk, though it came last";
  qzbidi_close_printer(printer);
}

TEST(Logs, PartsLogCodesOfTheOlderModelsAndOfThisOne) {
  // The emulated printer is local to the loop body, so it is gone before the next model takes the
  // same address.
  for (const auto model : {vemra::emulator::Model::Older, vemra::emulator::Model::Vemra}) {
    EmulatedPrinter emulated("127.0.16.46", {}, [&](vemra::emulator::EmulatorOptions& o) { o.model = model; });
    qzbidi_printer_tag* printer = qzbidi_open_network_printer(emulated.address().c_str(), nullptr);
    const bool older = model == vemra::emulator::Model::Older;
    std::vector<std::uint8_t> olderLog;
    std::vector<std::uint8_t> vemraLog;
    qzbidi_error_tag errOlder{};
    qzbidi_error_tag errVemra{};
    char* a = qzbidi_fetch_parts_log(printer, 946684800, 0, Keep, &olderLog, &errOlder);
    char* b = qzbidi_fetch_parts_log_vemra(printer, 946684800, 0, Keep, &vemraLog, &errVemra);
    // Each function accepts one reply code only. Asking the older model through the _vemra
    // function, or this model through the other one, ends in 1006.
    EXPECT_EQ(errOlder.code, older ? 0 : 1006);
    EXPECT_EQ(errVemra.code, older ? 1006 : 0);
    EXPECT_EQ((older ? olderLog : vemraLog).size(), 384u);
    EXPECT_TRUE((older ? vemraLog : olderLog).empty()) << "no data reaches the callback under the other code";
    qzbidi_free_string(a);
    qzbidi_free_string(b);
    // Both sent the same request.
    const auto entries = emulated.emulator().journal().entries();
    ASSERT_EQ(entries.size(), 2u);
    // Equal records show that the two functions differ only in the reply they accept, not in what
    // they ask for.
    EXPECT_EQ(entries[0]["records"], entries[1]["records"]);
    qzbidi_close_printer(printer);
  }
}

TEST(Results, BytesOfAnEmptyPayloadStillPointSomewhere) {
  // An empty vector's data() may be null, so passing it on would not be enough. The pointer must
  // also be one that qzbidi_free_bytes takes, as the last line does.
  const qzbidi_bytes_tag bytes = flat::Out(std::vector<std::uint8_t>{});
  EXPECT_EQ(bytes.size, 0u);
  EXPECT_NE(bytes.data, nullptr);
  qzbidi_free_bytes(bytes.data);
}

TEST(Results, RawStatusComesAsSentWhereTheDecodedFormRefusesIt) {
  EmulatedPrinter emulated("127.0.16.47", {"0xA4:truncate=100"});
  qzbidi_printer_tag* printer = qzbidi_open_network_printer(emulated.address().c_str(), nullptr);
  qzbidi_error_tag err{};
  EXPECT_EQ(qzbidi_fetch_realtime_status_vemra(printer, &err), nullptr);
  EXPECT_EQ(err.code, 1006);
  // The same shortened reply, now without decoding: its 100 bytes are returned as they are, and
  // the reused record goes from 1006 back to 0.
  const qzbidi_bytes_tag raw = qzbidi_fetch_realtime_status_vemra_raw(printer, &err);
  EXPECT_EQ(err.code, 0);
  EXPECT_EQ(raw.size, 100u);
  qzbidi_free_bytes(raw.data);
  qzbidi_close_printer(printer);
}

}  // namespace
}  // namespace QzBidi::test
