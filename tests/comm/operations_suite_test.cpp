// Every operation of the request facade (81) and of the control facade (16),
// each through its flat function, against the printer emulator over TCP and
// over the fake USB bus. Each row holds, written by hand, the request records
// its job must carry and the command record's payload, and what comes back:
// JSON text, plain text, bytes or a value, compared with the emulator's state.
// The emulator's journal must show no broken protocol rule. Addresses
// 127.0.16.20 to 127.0.16.29.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "comm/json_text.h"
#include "comm/status_records.h"
#include "comm/status_records_older.h"
#include "comm/status_records_variant.h"
#include "flat_printer.h"
#include "scoped_time_zone.h"
#include "status_layouts.h"

namespace QzBidi::test {
namespace {

using vemra::emulator::PrinterState;
using vemra::emulator::StatusLayout;
using Bytes = std::vector<std::uint8_t>;

// What one call gave back.
struct Outcome {
  // Starts with values that no success leaves behind, so a flat function that never writes its
  // error record is caught by Succeeds, which wants code 0 and no message.
  qzbidi_error_tag err{77, "not called"};
  // This and the next two stay empty when the call gave nothing back, which keeps a missing result
  // apart from an empty text or a zero.
  std::optional<std::string> text;
  std::optional<Bytes> bytes;
  std::optional<std::uint64_t> value;
  Bytes streamed;     // data handed to the callback
  int endMarks = 0;   // (NULL, 0) calls
};

// The data callback given to the log operations. The context must be the row's Outcome. Chunks are
// appended in the order they come, so a log handed over in several pieces compares as one; a null
// pointer counts as an end mark and adds no data.
bool Collect(void* context, const std::uint8_t* data, std::size_t size) {
  auto& outcome = *static_cast<Outcome*>(context);
  if (data == nullptr) {
    ++outcome.endMarks;
  } else {
    outcome.streamed.insert(outcome.streamed.end(), data, data + size);
  }
  // Returned on each call, end mark included, so no row here tries what a callback that answers
  // false does.
  return true;
}

using CallFn = std::function<void(qzbidi_printer_tag*, Outcome&)>;
using CheckFn = std::function<void(const Outcome&, const PrinterState&, Transport)>;

// Wraps a flat function that returns a C string. The text is copied into the Outcome before it
// goes back through qzbidi_free_string; after a null the optional stays empty, and a check that
// needs text fails on that.
template <typename F>
CallFn Text(F f) {
  return [f](qzbidi_printer_tag* p, Outcome& o) {
    if (char* text = f(p, &o.err)) {
      o.text = text;
      qzbidi_free_string(text);
    }
  };
}
// The same for functions that return bytes. Whether data came is told by the pointer and not by
// the size, and the free function is called in both cases, also with null.
template <typename F>
CallFn Raw(F f) {
  return [f](qzbidi_printer_tag* p, Outcome& o) {
    const qzbidi_bytes_tag bytes = f(p, &o.err);
    if (bytes.data != nullptr) o.bytes = Bytes(bytes.data, bytes.data + bytes.size);
    qzbidi_free_bytes(bytes.data);
  };
}
// A plain number has no form for "nothing came", so the value is set even after a failed call. A
// check on it therefore proves something only when the expected number differs from the failure
// value.
template <typename F>
CallFn Value(F f) {
  return [f](qzbidi_printer_tag* p, Outcome& o) { o.value = f(p, &o.err); };
}
// For operations that give back nothing but their error record. The parameter is a std::function,
// so the rows' generic lambdas get their argument types from it.
CallFn None(std::function<void(qzbidi_printer_tag*, qzbidi_error_tag*)> f) {
  return [f](qzbidi_printer_tag* p, Outcome& o) { f(p, &o.err); };
}

// ---- what comes back ----

CheckFn TextIs(std::string expected) {
  return [expected](const Outcome& o, const PrinterState&, Transport) {
    // Stops this check before an empty optional is read. ASSERT leaves only the lambda, so the
    // remaining rows still run.
    ASSERT_TRUE(o.text.has_value());
    EXPECT_EQ(*o.text, expected);
  };
}
// Used with 1 and 3. A failed call that hands back 0 cannot pass for either.
CheckFn ValueIs(std::uint64_t expected) {
  return [expected](const Outcome& o, const PrinterState&, Transport) {
    ASSERT_TRUE(o.value.has_value());
    EXPECT_EQ(*o.value, expected);
  };
}
// Looks at what the printer kept after the call, which shows that an update had its effect and did
// not merely get an answer. It replaces Succeeds, so a row with this check proves itself through
// the state and not through the error code.
CheckFn StateHolds(std::function<bool(const PrinterState&)> holds) {
  return [holds](const Outcome&, const PrinterState& s, Transport) { EXPECT_TRUE(holds(s)); };
}
// For a row whose operation has to be refused; the code alone is compared, not the message or a
// result.
CheckFn FailsWith(int code) {
  return [code](const Outcome& o, const PrinterState&, Transport) { EXPECT_EQ(o.err.code, code); };
}

// The emulator's status block of `layout`, `size` bytes, as it goes out.
Bytes StatusBlock(StatusLayout layout, const PrinterState& s, std::size_t size = 0) {
  // Size 0 stands for the layout's own size. The control rows pass theirs, such as 428 for the
  // realtime status, because a control reply may have another length than the job reply of the
  // same layout.
  return vemra::emulator::buildStatusBlock(layout, s, size != 0 ? size : vemra::emulator::layoutInfo(layout).size);
}

// The expected block is built when the check runs, from the state after the call. Changes made by
// earlier rows are thus in both sides of the comparison.
CheckFn BytesAreBlock(StatusLayout layout, std::size_t size = 0) {
  return [=](const Outcome& o, const PrinterState& s, Transport) {
    ASSERT_TRUE(o.bytes.has_value());
    EXPECT_EQ(*o.bytes, StatusBlock(layout, s, size));
  };
}

// A value of a status record's JSON, at a JSON pointer, written by hand.
using Pins = std::vector<std::pair<std::string, json>>;

// The JSON text is the record's JSON of the emulator's status block. That
// expected text comes from our own decoder (Record::From and its to_json), so
// it shows that both facades hand the decoding on whole, not that the decoding
// is right; the pins hold values written by hand from the emulator's default
// state (printer_state.cpp), at least one per record, which the decoder must give.
template <typename Record>
CheckFn JsonOfBlock(StatusLayout layout, Pins pins, std::size_t size = 0) {
  return [=](const Outcome& o, const PrinterState& s, Transport) {
    // A failed call leaves no text; without this stop the comparison below would read an empty
    // optional.
    ASSERT_TRUE(o.text.has_value());
    const Bytes block = StatusBlock(layout, s, size);
    bool ok = false;
    const Record record = Record::From(SequenceRef<std::uint8_t>(block), ok);
    // The decoder reports through this flag whether it took the block. A refused block would leave
    // a record that says nothing about the operation, so the check ends here.
    ASSERT_TRUE(ok);
    // Compares the exact text, so key order and number format count as well as the values.
    EXPECT_EQ(*o.text, JsonText(json(record)));
    const json text = json::parse(*o.text);
    // A pointer that leads to no member yields the default, a JSON null, which differs from the
    // pinned value. A missing field so shows as a failed comparison under its pointer, and the
    // loop goes on to the other pins.
    for (const auto& [pointer, value] : pins) EXPECT_EQ(text.value(json::json_pointer(pointer), json()), value) << pointer;
  };
}

// Per record: counts, levels of the layout's own, a printer-clock date, decoded
// status bits, the identity texts and the sensors.
const Pins kRealtimePins = {{"/total_prints", 1234},
                            {"/ink_level_white_34", 88},
                            {"/auto_cleaning/last_maintained_at", "2027-01-01T00:00:00Z"},
                            {"/printer_status/ready", true}};
const Pins kRealtimeExPins = {{"/ink_level_white_34", 88}, {"/platen_status/stopping", true}};
// Temperature and humidity are given different numbers, so reading one from the other's place is
// noticed.
const Pins kLivePins = {{"/serial_number", "VE0000001"}, {"/temperature", 23}, {"/humidity", 45}};
// The two remaining times differ too: 3600 seconds is one hour and 86400 a day, which tells the
// two fields apart.
const Pins kRealtimeVemraPins = {{"/ink_level_white", 90},
                                 {"/cleaning_solution_level", 50},
                                 {"/white_ink_circulation_time_until_next_run", 3600},
                                 {"/long_time_maintenance_time_remaining", 86400}};
// Right side 44 and left side 46: a decoder that swapped the two sides would fail both pins.
const Pins kLiveVemraPins = {{"/digits_18_code", "QZX900000000000001"},
                             {"/serial_number", "VE0000001"},
                             {"/right_side/humidity", 44},
                             {"/left_side/humidity", 46}};
const Pins kRealtimeLumboPins = {{"/ink_level_special2", 45}, {"/long_time_maintenance_time_remaining", 86400}};
// Special ink 1 is pinned here at 40 and special ink 2 among the realtime pins at 45, so neither
// can stand in for the other unnoticed.
const Pins kLiveLumboPins = {{"/ink_level_special1", 40}, {"/outside/temperature", 23}, {"/left_side/humidity", 46}};

// ---- the rows ----

CheckFn Succeeds() {
  // The default check: code 0 and no message. Together with the starting values of Outcome it also
  // proves that the function wrote its error record.
  return [](const Outcome& o, const PrinterState&, Transport) {
    EXPECT_EQ(o.err.code, 0) << (o.err.what ? o.err.what : "");
    EXPECT_EQ(o.err.what, nullptr);
  };
}

// One operation, what it must send and what must come back. Run() makes the call, compares the
// journal with the records and the payload, then hands the Outcome and the emulator's state to the
// check.
struct Row {
  // A row that names no check gets Succeeds; a check that is given takes its place and is not
  // added to it. In the initialisers the name inside the parentheses is the parameter, the one
  // outside the member.
  Row(std::string operation, std::vector<std::string> records, std::string payload, CallFn call,
      CheckFn check = Succeeds())
      : operation(std::move(operation)), records(std::move(records)), payload(std::move(payload)),
        call(std::move(call)), check(std::move(check)) {}

  // Shown in failure messages. Among the facade rows it must be unique, which is why the second
  // row of the Rolvex correction has "(reset)" in its name.
  std::string operation;             // the facade operation
  // An empty list is a demand of its own: the call must cause no traffic at all. A control request
  // has a single code, so only the first entry counts there.
  std::vector<std::string> records;  // request records of the job, in order
  // Two lower-case digits a byte, as the journal writes them, with the zero bytes that fill the
  // payload up: the three bytes of kStartData are expected as eight. For control rows it is
  // compared in any case.
  std::string payload;               // the last record's payload in hex ("" not compared)
  CallFn call;
  CheckFn check;
};

// Sixteen digits, so eight zero bytes: the payload of the requests that carry no arguments.
constexpr const char* kZeros8 = "0000000000000000";
const std::string kZeros16 = std::string(32, '0');

const std::uint8_t kImageA[] = {1, 2, 3, 4, 5};
const std::uint8_t kImageB[] = {0xAA, 0xBB, 0xCC, 0xDD};
// Two components, so that the job must hold two 0x1A records in this order. The second image is
// exactly one word, aabbccdd, so its sum is that same word and the expected payload ends with it
// twice.
const qzbidi_firmware_tag kComponents[] = {{1, 0, 0x01020004, 5, kImageA}, {7, 0, 9, 4, kImageB}};
// Five bytes, one more than a word, so the sum after the stored block has to fill up its last
// word: 01020304 + 05000000 = 06020304.
const std::uint8_t kStoredBlock[] = {1, 2, 3, 4, 5};
const std::uint8_t kStartData[] = {1, 2, 3};

// 3600 seconds after kPrinterEpoch, hence the payload word 00000e10 of the clock row.
constexpr std::time_t k2000At1h = 946688400;       // 2000-01-01 01:00:00 UTC
// Less kPrinterEpoch this is 946771200, or 386e9500 in hex, the first word of the polyester
// update.
constexpr std::time_t k2030 = 1893456000;          // 2030-01-01 00:00:00 UTC
// Less kPrinterEpoch this is 757382400, or 2d24bd00, the second word of that update.
constexpr std::time_t k2024 = 1704067200;          // 2024-01-01 00:00:00 UTC
// Second 0 of the printer's clock. System times have this number taken off before they are sent.
constexpr std::time_t kPrinterEpoch = 946684800;   // 2000-01-01 00:00:00 UTC
// Less kPrinterEpoch this is 852080400, or 32c9b710: the start that the Vemra parts log row
// expects in its payload and passes to partsLogData.
constexpr std::time_t k2027At1h = 1798765200;      // 2027-01-01 01:00:00 UTC

// Stands for each version in the two firmware texts except bottle_firmware, which is expected as
// 00.00.0000.
const std::string kVersion = "01.02.0003";

// The emulator's six cartridges: present, normal, 500 cc pouches with 400 left.
constexpr const char* kInkCartridgesJson =
    R"({"black":{"capacity":"pouch_500cc","exists":true,"remain":400,"status":"normal"},)"
    R"("cyan":{"capacity":"pouch_500cc","exists":true,"remain":400,"status":"normal"},)"
    R"("magenta":{"capacity":"pouch_500cc","exists":true,"remain":400,"status":"normal"},)"
    R"("white12":{"capacity":"pouch_500cc","exists":true,"remain":400,"status":"normal"},)"
    R"("white34":{"capacity":"pouch_500cc","exists":true,"remain":400,"status":"normal"},)"
    R"("yellow":{"capacity":"pouch_500cc","exists":true,"remain":400,"status":"normal"}})";

// The rows run in this order against one printer, and several fetches expect what an update above
// them has stored: the clock, both schedules, the humidify extension, the expiration time, the
// address configuration and the host name. Moving such a fetch above its update breaks the
// expected text. Signed adjustments appear in the payloads as one two's complement byte: -1 is ff,
// -6 is fa and -128 is 80.
std::vector<Row> FacadeRows() {
  // Entries are given as hour, minute, kind but sent with the kind first: 18:05 of kind 2 becomes
  // 02 00 12 05. The leading 2 is the number of entries and opens the payload.
  const qzbidi_circulation_schedule_tag circulation{2, {{6, 30, 1}, {18, 5, 2}}};
  // One entry for day 2, from 09:00 to 17:30. It shows in the payload as 02 09 00 11 1e, and the
  // fetch after it must list the other six days as empty.
  const qzbidi_humidify_schedule_tag humidify{1, {{2, 9, 0, 17, 30}}};
  // The three addresses are sent one after the other as twelve bytes. The state check looks at
  // byte 3, the 5 that ends the first, and at byte 11, the 1 that ends the last, so it covers both
  // ends of the set.
  const qzbidi_ipv4_address_set_tag address{{10, 0, 0, 5}, {255, 255, 0, 0}, {10, 0, 0, 1}};
  return {
      // ---- identity, firmware and maintenance mode ----
      {"GetDeviceInfo", {}, "", Text(qzbidi_get_device_info),
       [](const Outcome& o, const PrinterState&, Transport t) {
         // The USB printer here is named like a print queue, whose driver is this model's series.
         EXPECT_EQ(*o.text, t == Transport::Usb ? R"({"device":"unknown","driver":"rundo"})"
                                                : R"({"device":"unknown","driver":"unknown"})");
       }},
      {"ExecuteMaintenanceMode", {"0x16"}, kZeros8,
       Value([](auto p, auto e) { return qzbidi_is_maintenance_mode_acceptable(p, e); }), ValueIs(1)},
      {"FetchPrinterStatus", {"0x16", "0x1B"}, kZeros8, Text(qzbidi_fetch_printer_status),
       TextIs(R"({"inkcartridge_sensor_black":1,"inkcartridge_sensor_cyan":1,"inkcartridge_sensor_magenta":1,)"
              R"("inkcartridge_sensor_white_1":1,"inkcartridge_sensor_white_2":1,"inkcartridge_sensor_white_3":1,)"
              R"("inkcartridge_sensor_white_4":1,"inkcartridge_sensor_yellow":1,"lcd_displayed_error_code":0,)"
              R"("machine_type":8,"maintenance_parts_error":0,"maintenance_parts_warning":0,)"
              R"("optional_equipment":0,"system_status_flag":0,"wiper_sensor_1":1,"wiper_sensor_2":1})")},
      {"FetchFirmwareVersion", {"0x16", "0x1B"}, "0500000000000000", Text(qzbidi_fetch_firmware_version),
       TextIs(R"({"bottle_firmware":"00.00.0000","font_data":")" + kVersion + R"(","head_firmware_color":")" +
              kVersion + R"(","head_firmware_white":")" + kVersion + R"(","lcd_firmware":")" + kVersion +
              R"(","main_pcb_firmware":")" + kVersion + R"(","maintenance_pcb_firmware_color":")" + kVersion +
              R"(","maintenance_pcb_firmware_white":")" + kVersion + R"(","message_data":")" + kVersion +
              R"(","test_print_data":")" + kVersion + R"("})")},
      {"FetchFirmwareVersionForVemra", {"0x16", "0x1B"}, "0500000000000000",
       Text(qzbidi_fetch_firmware_version_for_vemra),
       TextIs(R"({"actuator_pcb_firmware_1":")" + kVersion + R"(","actuator_pcb_firmware_2":")" + kVersion +
              R"(","actuator_pcb_firmware_3":")" + kVersion + R"(","font_data":")" + kVersion +
              R"(","head_firmware_color_a":")" + kVersion + R"(","head_firmware_color_b":")" + kVersion +
              R"(","head_firmware_white_a":")" + kVersion + R"(","head_firmware_white_b":")" + kVersion +
              R"(","lcd_firmware":")" + kVersion + R"(","main_pcb_firmware":")" + kVersion +
              R"(","message_data":")" + kVersion + R"(","test_print_data":")" + kVersion + R"("})")},
      {"UpdateFirmware", {"0x16", "0x1A", "0x1A"}, "070000000000000400000009aabbccddaabbccdd",
       None([](auto p, auto e) { qzbidi_update_firmware(p, kComponents, 2, e); }),
       StateHolds([](const PrinterState& s) {
         // The payload comparison sees only the last record, so the first component is checked
         // here by the type and version the emulator kept.
         return s.pendingFirmware.size() == 2 && s.pendingFirmware[0].type == 1 &&
                s.pendingFirmware[0].version == 0x01020004 && s.pendingFirmware[1].type == 7 &&
                s.pendingFirmware[1].size == 4;
       })},
      {"FetchStatus", {"0x16", "0x6C", "0x87"}, kZeros8, Text(qzbidi_fetch_status),
       [](const Outcome& o, const PrinterState& s, Transport) {
         // Ends the check before the parse below would need a text that never came.
         ASSERT_TRUE(o.text.has_value());
         const json j = json::parse(*o.text);
         // The object holds the serial number and the status and nothing else. The printer error
         // and the other identifiers must not leak into it.
         EXPECT_EQ(j.size(), 2u);
         EXPECT_EQ(j["serial_number"], "VE0000001");
         // The status inside must equal the one decoded from the emulator's own block. As that
         // uses the same decoder, the hand-written pins follow for the nested object as well.
         const Bytes block = StatusBlock(StatusLayout::Realtime, s);
         bool ok = false;
         EXPECT_EQ(j["realtime_status"], json(RealtimeStatus::From(SequenceRef<std::uint8_t>(block), ok)));
         for (const auto& [pointer, value] : kRealtimePins)
           EXPECT_EQ(j["realtime_status"].value(json::json_pointer(pointer), json()), value) << pointer;
       }},
      {"FetchIdentifiers", {"0x16", "0x6C"}, kZeros8, Text(qzbidi_fetch_identifiers),
       TextIs(R"({"digits_18_code":"QZX900000000000001","mac_address":"00:0a:1b:2c:3d:4e",)"
              R"("serial_number":"VE0000001"})")},
      {"FetchSerialNumber", {"0x16", "0x6C"}, kZeros8, Text(qzbidi_fetch_serial_number), TextIs("VE0000001")},

      // ---- clock, schedules and polyester printing ----
      {"UpdateLocalTime", {"0x16", "0x80"}, "00000e1000000000",
       None([](auto p, auto e) { qzbidi_update_local_time(p, k2000At1h, e); }),
       StateHolds([](const PrinterState& s) {
         // The emulated clock runs on after it is set, so the check allows a window of 100 seconds
         // from 3600 instead of one exact second.
         const auto now = vemra::emulator::printerClockNow(s);
         return now >= 3600 && now < 3700;  // the printer now counts from 01:00 on its first day
       })},
      {"FetchLocalTime", {"0x16", "0x81"}, kZeros8, Text(qzbidi_fetch_local_time),
       [](const Outcome& o, const PrinterState&, Transport) {
         ASSERT_TRUE(o.text.has_value());
         // A find from position 0 that returns 0 means "starts with". The prefix ends after the
         // tens digit of the minutes, so any time from 01:00 to 01:09 passes and the running clock
         // cannot upset the row. The offset of 0 holds because the test sets the time zone to UTC.
         EXPECT_EQ(o.text->rfind(R"({"utc_offset":0,"utc_time":"Sat Jan  1 01:0)", 0), 0u) << *o.text;
       }},
      {"UpdateCirculationSchedule", {"0x16", "0x82"}, "020000000100061e02001205",
       None([=](auto p, auto e) { qzbidi_update_circulation_schedule(p, circulation, e); }),
       StateHolds([](const PrinterState& s) { return s.circulation.size() == 2 && s.circulation[1].kind == 2; })},
      {"FetchCirculationSchedule", {"0x16", "0x83"}, kZeros8, Text(qzbidi_fetch_circulation_schedule),
       TextIs(R"({"06:30":"normal","18:05":"long"})")},
      {"UpdateHumidifySchedule", {"0x16", "0x99"}, "010000000000000001020900111e0000",
       None([=](auto p, auto e) { qzbidi_update_humidify_schedule(p, humidify, e); }),
       StateHolds([](const PrinterState& s) { return s.humidify.size() == 1 && s.humidify[0].endMinute == 30; })},
      {"FetchHumidifySchedule", {"0x16", "0x9A"}, kZeros8, Text(qzbidi_fetch_humidify_schedule),
       TextIs(R"({"0":",","1":",","2":"09:00,17:30","3":",","4":",","5":",","6":","})")},
      {"UpdateHumidifyExtension", {"0x16", "0x9B"}, "0300000000000000",
       None([](auto p, auto e) { qzbidi_update_humidify_extension(p, 3, e); }),
       StateHolds([](const PrinterState& s) { return s.humidifyExtension == 3; })},
      {"FetchHumidifyExtension", {"0x16", "0x9C"}, kZeros8, Value(qzbidi_fetch_humidify_extension), ValueIs(3)},
      {"UpdatePolyesterPrintingExpirationTime", {"0x16", "0x91"}, "386e95002d24bd00",
       None([](auto p, auto e) { qzbidi_update_polyester_printing_expiration_time(p, k2030, k2024, e); }),
       StateHolds([](const PrinterState& s) { return s.polyesterExpiration == 0x386e9500u; })},
      {"FetchPolyesterPrintingExpirationTime", {"0x16", "0x92"}, kZeros8,
       Text(qzbidi_fetch_polyester_printing_expiration_time),
       [](const Outcome& o, const PrinterState&, Transport) {
         ASSERT_TRUE(o.text.has_value());
         // The expiration is the exact time stored by the row above. The printer's time comes from
         // the clock set earlier, so again only its beginning is compared.
         EXPECT_EQ(o.text->rfind(R"({"expiration_time":"2030-01-01T00:00:00Z","polyester_disabled":false,)"
                                 R"("printer_time":"2000-01-01T01:0)",
                                 0),
                   0u)
             << *o.text;
       }},

      // ---- network settings ----
      {"UpdateIpAddressConfiguration", {"0x16", "0x4C"}, "0000000100000000",
       None([](auto p, auto e) { qzbidi_update_ip_address_configuration(p, 1, e); }),
       StateHolds([](const PrinterState& s) { return s.ipConfiguration == 1; })},
      {"FetchIpAddressConfiguration", {"0x16", "0x4D"}, kZeros8, Value(qzbidi_fetch_ip_address_configuration),
       ValueIs(1)},
      {"UpdateIpv4Address", {"0x16", "0x41"}, "0a000005ffff00000a000001",
       None([=](auto p, auto e) { qzbidi_update_ipv4_address(p, address, e); }),
       StateHolds([](const PrinterState& s) { return s.ipv4[3] == 5 && s.ipv4[11] == 1; })},
      {"UpdateHostName", {"0x16", "0x4A"}, "73756974652d686f7374" + std::string(44, '0'),
       None([](auto p, auto e) { qzbidi_update_hostname(p, "suite-host", e); }),
       StateHolds([](const PrinterState& s) { return s.hostName == "suite-host"; })},
      {"FetchHostName", {"0x16", "0x4B"}, kZeros8, Text(qzbidi_fetch_hostname), TextIs("suite-host")},

      // ---- print heads ----
      {"UpdatePrintHeadSeialNumber", {"0x16", "0x88"}, "000000014142313200000000",
       None([](auto p, auto e) { qzbidi_update_print_head_serial_number(p, QZBIDI_PRINT_HEAD_WHITE, "AB12", e); }),
       StateHolds([](const PrinterState& s) { return s.headSerials.at(0x0100) == "AB12"; })},
      {"UpdatePrintHeadSeialNumberWithIndex", {"0x16", "0x32"}, "00000002000000013132333435363738",
       None([](auto p, auto e) { qzbidi_update_print_head_serial_number_with_index(p, 2, 1, "12345678", e); }),
       StateHolds([](const PrinterState& s) { return s.headSerials.at(0x0201) == "12345678"; })},
      {"UpdateVRating", {"0x16", "0x48"}, "0000000100000011",
       None([](auto p, auto e) { qzbidi_update_v_rating(p, QZBIDI_PRINT_HEAD_WHITE, 17, e); }),
       StateHolds([](const PrinterState& s) { return s.vRatings.at(0x0100) == 17; })},
      {"UpdateVRatingWithIndex", {"0x16", "0x31"}, "00000002000000010000000900000000",
       None([](auto p, auto e) { qzbidi_update_v_rating_with_index(p, 2, 1, 9, e); }),
       StateHolds([](const PrinterState& s) { return s.vRatings.at(0x0201) == 9; })},
      {"UpdateVRatingAdjustment", {"0x16", "0x74"}, "010003fa00000000",
       None([](auto p, auto e) { qzbidi_update_v_rating_adjustment(p, 1, 3, -6, e); })},
      {"ResetVRatingAdjustment", {"0x16", "0x74"}, "0201000000000000",
       None([](auto p, auto e) { qzbidi_reset_v_rating_adjustment(p, 2, e); })},

      // ---- firing adjustment: colour heads take the values as (4th, 2nd, 1st, 3rd), the others (1st, 4th, 3rd, 2nd) ----
      {"UpdateColorFiringAdjustment", {"0x16", "0x2E"}, "0100000402010300",
       None([](auto p, auto e) { qzbidi_update_color_firing_adjustment(p, 1, 1, 2, 3, 4, e); })},
      {"UpdateColorFiringAdjustmentWithIndex", {"0x16", "0x30"}, "010001000402ff03",
       None([](auto p, auto e) { qzbidi_update_color_firing_adjustment_with_index(p, 1, 1, -1, 2, 3, 4, e); })},
      {"ResetColorFiringAdjustment", {"0x16", "0x2E"}, "0000010000000000",
       None([](auto p, auto e) { qzbidi_reset_color_firing_adjustment(p, 0, e); })},
      {"ResetColorFiringAdjustmentWithIndex", {"0x16", "0x30"}, "0100000100000000",
       None([](auto p, auto e) { qzbidi_reset_color_firing_adjustment_with_index(p, 1, 0, e); })},
      {"UpdateWhiteFiringAdjustment", {"0x16", "0x2E"}, "0001000104030200",
       None([](auto p, auto e) { qzbidi_update_white_firing_adjustment(p, 0, 1, 2, 3, 4, e); })},
      {"UpdateWhiteFiringAdjustmentWithIndex", {"0x16", "0x30"}, "0101010001040302",
       None([](auto p, auto e) { qzbidi_update_white_firing_adjustment_with_index(p, 1, 1, 1, 2, 3, 4, e); })},
      {"ResetWhiteFiringAdjustment", {"0x16", "0x2E"}, "0101010000000000",
       None([](auto p, auto e) { qzbidi_reset_white_firing_adjustment(p, 1, e); })},
      {"ResetWhiteFiringAdjustmentWithIndex", {"0x16", "0x30"}, "0101010100000000",
       None([](auto p, auto e) { qzbidi_reset_white_firing_adjustment_with_index(p, 1, 1, e); })},
      {"UpdateSpecialFiringAdjustmentWithIndex", {"0x16", "0x30"}, "000201000a281e14",
       None([](auto p, auto e) { qzbidi_update_special_firing_adjustment_with_index(p, 0, 1, 10, 20, 30, 40, e); })},
      {"ResetSpecialFiringAdjustmentWithIndex", {"0x16", "0x30"}, "0002000100000000",
       None([](auto p, auto e) { qzbidi_reset_special_firing_adjustment_with_index(p, 0, 0, e); })},

      // ---- alignments ----
      {"UpdateWhiteColorAlignment", {"0x16", "0x3F"}, "0100ff0500000000",
       None([](auto p, auto e) { qzbidi_update_white_color_alignment(p, 1, -1, 5, e); })},
      {"ResetWhiteColorAlignment", {"0x16", "0x3F"}, "0101000000000000",
       None([](auto p, auto e) { qzbidi_reset_white_color_alignment(p, 1, e); })},
      {"UpdateWhiteSpecialAlignment", {"0x16", "0x3E"}, "000002fe00000000",
       None([](auto p, auto e) { qzbidi_update_white_special_alignment(p, 0, 2, -2, e); })},
      {"ResetWhiteSpecialAlignment", {"0x16", "0x3E"}, "0001000000000000",
       None([](auto p, auto e) { qzbidi_reset_white_special_alignment(p, 0, e); })},
      {"UpdateColorHeadsAlignment", {"0x16", "0x9D"}, "010000fd00000000",
       None([](auto p, auto e) { qzbidi_update_color_heads_alignment(p, 1, -3, e); })},
      {"UpdateWhiteHeadsAlignment", {"0x16", "0x9D"}, "0001000400000000",
       None([](auto p, auto e) { qzbidi_update_white_heads_alignment(p, 0, 4, e); })},
      {"UpdateSpecialHeadsAlignment", {"0x16", "0x9D"}, "0102008000000000",
       None([](auto p, auto e) { qzbidi_update_special_heads_alignment(p, 1, -128, e); })},
      {"ResetColorHeadsAlignment", {"0x16", "0x9D"}, "0000010000000000",
       None([](auto p, auto e) { qzbidi_reset_color_heads_alignment(p, 0, e); })},
      {"ResetWhiteHeadsAlignment", {"0x16", "0x9D"}, "0101010000000000",
       None([](auto p, auto e) { qzbidi_reset_white_heads_alignment(p, 1, e); })},
      {"ResetSpecialHeadsAlignment", {"0x16", "0x9D"}, "0102010000000000",
       None([](auto p, auto e) { qzbidi_reset_special_heads_alignment(p, 1, e); })},

      // ---- carriage and belt ----
      {"ExecuteCarriageSpeedAdjustment", {"0x16", "0x35"}, "01" + std::string(30, '0'),
       None([](auto p, auto e) { qzbidi_execute_carriage_speed_adjustment(p, 1, e); })},
      {"UpdateCarriageRoundTripMisalignmentCorrection", {"0x16", "0x6D"}, "00fe070000000000",
       None([](auto p, auto e) { qzbidi_update_carriage_round_trip_misalignment_correction(p, -2, 7, e); })},
      {"ResetCarriageRoundTripMisalignmentCorrection", {"0x16", "0x6D"}, "0100000000000000",
       None([](auto p, auto e) { qzbidi_reset_carriage_round_trip_misalignment_correction(p, e); })},
      {"UpdateBeltPitchPrintHeadLengthCorrection", {"0x16", "0x72"}, "01ff02fe00000000",
       None([](auto p, auto e) { qzbidi_update_belt_pitch_print_head_length_correction(p, 1, -1, 2, -2, e); })},
      {"UpdateBeltPitchPrintHeadLengthCorrectionRolvex", {"0x16", "0x76"}, "0001020304000000",
       None([](auto p, auto e) { qzbidi_update_belt_pitch_print_head_length_correction_rolvex(p, 1, 2, 3, 4, e); })},
      {"UpdateBeltPitchPrintHeadLengthCorrectionRolvex (reset)", {"0x16", "0x76"}, "0100000000000000",
       None([](auto p, auto e) { qzbidi_reset_belt_pitch_print_head_length_correction_rolvex(p, e); })},

      // ---- logs ----
      {"FetchLog", {"0x23"}, kZeros8,
       [](qzbidi_printer_tag* p, Outcome& o) { qzbidi_fetch_log(p, Collect, &o, &o.err); },
       [](const Outcome& o, const PrinterState& s, Transport) {
         // The chunks joined must be the emulator's whole event log, byte for byte.
         EXPECT_EQ(o.streamed, s.eventLog);
         // The event log ends without a (NULL, 0) call, unlike the two parts logs that succeed,
         // which must give exactly one.
         EXPECT_EQ(o.endMarks, 0);
       }},
      // This model answers the parts log under its own code: the older models'
      // operation finds no parts-log header and says so.
      {"FetchPartsLog", {"0x97"}, kZeros8,
       Text([](auto p, auto e) { return qzbidi_fetch_parts_log(p, kPrinterEpoch, 0, Collect, nullptr, e); }),
       FailsWith(1006)},
      {"FetchPartsLogVemra", {"0x97"}, "32c9b71000000005",
       [](qzbidi_printer_tag* p, Outcome& o) {
         // The returned text describes the log, while the log's data goes to Collect during the
         // call. Both land in the same Outcome.
         if (char* text = qzbidi_fetch_parts_log_vemra(p, k2027At1h, 5, Collect, &o, &o.err)) {
           o.text = text;
           qzbidi_free_string(text);
         }
       },
       [](const Outcome& o, const PrinterState& s, Transport) {
         // A missing text turns into an empty one here, so a failed call shows as a difference and
         // the stream is still compared.
         EXPECT_EQ(o.text.value_or(""),
                   R"({"digits_18_code":"QZX900000000000001","log_size":80,"serial_number":"VE0000001"})");
         // Start and second argument are the two words of the request payload, 32c9b710 and
         // 00000005, so the data must be what the emulator picks for just these.
         EXPECT_EQ(o.streamed, vemra::emulator::partsLogData(s, 0x32c9b710, 5));
         EXPECT_EQ(o.endMarks, 1);
       }},

      // ---- printer status ----
      {"FetchRealtimeStatus", {"0x87"}, kZeros8, Text(qzbidi_fetch_realtime_status),
       JsonOfBlock<RealtimeStatus>(StatusLayout::Realtime, kRealtimePins)},
      {"FetchRealtimeStatusEx", {"0x8F"}, kZeros8, Text(qzbidi_fetch_realtime_status_ex),
       JsonOfBlock<RealtimeStatusEx>(StatusLayout::RealtimeEx, kRealtimeExPins)},
      {"FetchRealtimeStatusVemra", {"0xA4"}, kZeros8, Text(qzbidi_fetch_realtime_status_vemra),
       JsonOfBlock<RealtimeStatusVemra>(StatusLayout::RealtimeVemra, kRealtimeVemraPins)},
      {"FetchRealtimeStatusLumbo", {"0xB8"}, kZeros8, Text(qzbidi_fetch_realtime_status_lumbo),
       JsonOfBlock<RealtimeStatusLumbo>(StatusLayout::RealtimeLumbo, kRealtimeLumboPins)},
      {"FetchLiveStatus", {"0x98"}, kZeros8, Text(qzbidi_fetch_live_status),
       JsonOfBlock<LiveStatus>(StatusLayout::Live, kLivePins)},
      {"FetchLiveStatusVemra", {"0xA5"}, kZeros8, Text(qzbidi_fetch_live_status_vemra),
       JsonOfBlock<LiveStatusVemra>(StatusLayout::LiveVemra, kLiveVemraPins)},
      {"FetchLiveStatusLumbo", {"0xB9"}, kZeros8, Text(qzbidi_fetch_live_status_lumbo),
       JsonOfBlock<LiveStatusLumbo>(StatusLayout::LiveLumbo, kLiveLumboPins)},
      {"FetchRealtimeStatusRaw", {"0x87"}, kZeros8, Raw(qzbidi_fetch_realtime_status_raw),
       BytesAreBlock(StatusLayout::Realtime)},
      {"FetchRealtimeStatusExRaw", {"0x8F"}, kZeros8, Raw(qzbidi_fetch_realtime_status_ex_raw),
       BytesAreBlock(StatusLayout::RealtimeEx)},
      {"FetchRealtimeStatusVemraRaw", {"0xA4"}, kZeros8, Raw(qzbidi_fetch_realtime_status_vemra_raw),
       BytesAreBlock(StatusLayout::RealtimeVemra)},
      {"FetchRealtimeStatusLumboRaw", {"0xB8"}, kZeros8, Raw(qzbidi_fetch_realtime_status_lumbo_raw),
       BytesAreBlock(StatusLayout::RealtimeLumbo)},
      {"FetchLiveStatusRaw", {"0x98"}, kZeros8, Raw(qzbidi_fetch_live_status_raw), BytesAreBlock(StatusLayout::Live)},
      {"FetchLiveStatusVemraRaw", {"0xA5"}, kZeros8, Raw(qzbidi_fetch_live_status_vemra_raw),
       BytesAreBlock(StatusLayout::LiveVemra)},
      {"FetchLiveStatusLumboRaw", {"0xB9"}, kZeros8, Raw(qzbidi_fetch_live_status_lumbo_raw),
       BytesAreBlock(StatusLayout::LiveLumbo)},
      {"FetchInkCartridgeStatus", {"0x8E"}, kZeros8, Text(qzbidi_fetch_ink_cartridge_status),
       TextIs(kInkCartridgesJson)},

      // ---- EEPROM blocks ----
      {"ListEepromBlocks", {"0x55"}, kZeros8,
       [](qzbidi_printer_tag* p, Outcome& o) {
         // The entries are turned into a JSON text so that TextIs can compare the whole list at
         // once, order included. The first number of each is the block's code: 32785 is 0x8011 and
         // 32787 is 0x8013.
         const qzbidi_eeprom_block_info_list_tag list = qzbidi_list_eeprom_blocks(p, &o.err);
         json entries = json::array();
         for (std::size_t i = 0; i < list.count; ++i)
           entries.push_back({list.items[i].first, list.items[i].second, list.items[i].third});
         // Set without a condition: a failed call, with a count of 0, gives "[]" and does not
         // match.
         o.text = entries.dump();
         qzbidi_free_eeprom_block_info(list.items);
       },
       TextIs("[[32785,128,1],[32787,64,1],[32790,448,1]]")},
      {"LoadEepromBlockData", {"0x1C"}, "0000801300000000",
       [](qzbidi_printer_tag* p, Outcome& o) {
         qzbidi_eeprom_block_data_tag* block = qzbidi_load_eeprom_block_data(p, 0x8013, &o.err);
         // Leaves value and bytes empty; the check reads them as 0 and as no data, and fails on
         // both.
         if (block == nullptr) return;
         // The first header word must repeat the code that was asked for.
         o.value = block->header[0];
         // Copied before the block is freed on the next line, because the Outcome is read only
         // after this call has returned.
         o.bytes = Bytes(block->data, block->data + block->size);
         qzbidi_free_eeprom_block_data(block);
       },
       [](const Outcome& o, const PrinterState& s, Transport) {
         EXPECT_EQ(o.value.value_or(0), 0x8013u);
         EXPECT_EQ(o.bytes.value_or(Bytes{}), s.eeprom.at(0x8013).data);
       }},
      {"StoreEepromBlockData", {"0x16", "0x17"}, "000080130000000100000005010203040506020304",
       None([](auto p, auto e) {
         // The payload is built like a firmware record: the two header words, the size 5, the data
         // and the sum. The state check then wants exactly these five bytes, so neither the sum
         // nor padding may end up in the stored data.
         const qzbidi_eeprom_block_data_tag block{{0x8013, 1}, sizeof kStoredBlock, kStoredBlock, nullptr};
         qzbidi_store_eeprom_block_data(p, &block, e);
       }),
       StateHolds([](const PrinterState& s) { return s.eeprom.at(0x8013).data == Bytes{1, 2, 3, 4, 5}; })},

      // ---- operator actions ----
      {"EmulatePressingPushButton", {"0x16", "0xA2"}, "0500000000000000",
       None([](auto p, auto e) { qzbidi_emulate_pressing_push_button(p, 0x105, e); }),
       StateHolds([](const PrinterState& s) { return s.lastPushButton == 5; })},
      {"StartPrint", {"0x16", "0x89"}, "0102030000000000",
       Value([](auto p, auto e) { return qzbidi_start_print(p, kStartData, sizeof kStartData, e); }),
       [](const Outcome& o, const PrinterState& s, Transport) {
         // The emulator counts the starts and puts the number into its reply; the value returned
         // must be this count and not the result word before it.
         EXPECT_EQ(o.value.value_or(0), s.startPrintCount) << "the reply's second word";
         // Exactly one start, which also shows that the call did not send its job twice.
         EXPECT_EQ(s.startPrintCount, 1u);
       }},
      {"AdjustPlatenHeight", {"0x16", "0xA0"}, "0102" + std::string(28, '0'),
       None([](auto p, auto e) { qzbidi_adjust_platen_height(p, 1, 2, e); })},
      {"DrivePlatenUnit", {"0x16", "0xA1"}, "03" + std::string(30, '0'),
       None([](auto p, auto e) { qzbidi_drive_platen_unit(p, 3, e); })},
  };
}

// The control channel's rows, run after the facade's on the same printer, so they see the state
// those left. Each has one request code, and the payload is four zero bytes except for the parts
// log, whose two words make eight. The block sizes are written out because they belong to this
// channel's replies. Over USB none of the checks is reached.
std::vector<Row> ControlRows() {
  return {
      {"FetchRealtimeStatus", {"0x07"}, "00000000", Text(qzbidictrl_fetch_realtime_status),
       JsonOfBlock<RealtimeStatus>(StatusLayout::Realtime, kRealtimePins, 428)},
      {"FetchRealtimeStatusEx", {"0x0A"}, "00000000", Text(qzbidictrl_fetch_realtime_status_ex),
       JsonOfBlock<RealtimeStatusEx>(StatusLayout::RealtimeEx, kRealtimeExPins, 696)},
      {"FetchRealtimeStatusVemra", {"0x0D"}, "00000000", Text(qzbidictrl_fetch_realtime_status_vemra),
       JsonOfBlock<RealtimeStatusVemra>(StatusLayout::RealtimeVemra, kRealtimeVemraPins, 720)},
      {"FetchRealtimeStatusLumbo", {"0x13"}, "00000000", Text(qzbidictrl_fetch_realtime_status_lumbo),
       JsonOfBlock<RealtimeStatusLumbo>(StatusLayout::RealtimeLumbo, kRealtimeLumboPins, 712)},
      {"FetchLiveStatus", {"0x0C"}, "00000000", Text(qzbidictrl_fetch_live_status),
       JsonOfBlock<LiveStatus>(StatusLayout::Live, kLivePins, 864)},
      {"FetchLiveStatusVemra", {"0x0E"}, "00000000", Text(qzbidictrl_fetch_live_status_vemra),
       JsonOfBlock<LiveStatusVemra>(StatusLayout::LiveVemra, kLiveVemraPins, 760)},
      {"FetchLiveStatusLumbo", {"0x14"}, "00000000", Text(qzbidictrl_fetch_live_status_lumbo),
       JsonOfBlock<LiveStatusLumbo>(StatusLayout::LiveLumbo, kLiveLumboPins, 764)},
      {"FetchRealtimeStatusRaw", {"0x07"}, "00000000", Raw(qzbidictrl_fetch_realtime_status_raw),
       BytesAreBlock(StatusLayout::Realtime, 428)},
      {"FetchRealtimeStatusExRaw", {"0x0A"}, "00000000", Raw(qzbidictrl_fetch_realtime_status_ex_raw),
       BytesAreBlock(StatusLayout::RealtimeEx, 696)},
      {"FetchRealtimeStatusVemraRaw", {"0x0D"}, "00000000", Raw(qzbidictrl_fetch_realtime_status_vemra_raw),
       BytesAreBlock(StatusLayout::RealtimeVemra, 720)},
      {"FetchRealtimeStatusLumboRaw", {"0x13"}, "00000000", Raw(qzbidictrl_fetch_realtime_status_lumbo_raw),
       BytesAreBlock(StatusLayout::RealtimeLumbo, 712)},
      {"FetchLiveStatusRaw", {"0x0C"}, "00000000", Raw(qzbidictrl_fetch_live_status_raw),
       BytesAreBlock(StatusLayout::Live, 864)},
      {"FetchLiveStatusVemraRaw", {"0x0E"}, "00000000", Raw(qzbidictrl_fetch_live_status_vemra_raw),
       BytesAreBlock(StatusLayout::LiveVemra, 760)},
      {"FetchLiveStatusLumboRaw", {"0x14"}, "00000000", Raw(qzbidictrl_fetch_live_status_lumbo_raw),
       BytesAreBlock(StatusLayout::LiveLumbo, 764)},
      {"FetchInkCartridgeStatus", {"0x09"}, "00000000", Text(qzbidictrl_fetch_ink_cartridge_status),
       TextIs(kInkCartridgesJson)},
      {"FetchPartsLog", {"0x0B"}, "0000000000000000",
       [](qzbidi_printer_tag* p, Outcome& o) {
         // The printer epoch as the start becomes 0 on the printer's clock, which is why the whole
         // payload is zero.
         if (char* text = qzbidictrl_fetch_parts_log(p, kPrinterEpoch, 0, Collect, &o, &o.err)) {
           o.text = text;
           qzbidi_free_string(text);
         }
       },
       [](const Outcome& o, const PrinterState& s, Transport) {
         EXPECT_EQ(o.text.value_or(""),
                   R"({"digits_18_code":"QZX900000000000001","log_size":384,"serial_number":"VE0000001"})");
         // Start 0 and a second argument of 0, the same two words as in the request.
         EXPECT_EQ(o.streamed, vemra::emulator::partsLogData(s, 0, 0));
         EXPECT_EQ(o.endMarks, 1);
       }},
  };
}

// ---- the suite ----

// One emulated printer, reached over TCP by its address or over the fake USB
// bus by a named print queue's USB connector.
class OperationsSuite : public ::testing::TestWithParam<Transport> {
 protected:
  // The fixture is built anew for each transport, so each run starts with an emulator in its
  // default state and what one transport's updates changed is not seen by the other.
  OperationsSuite() : printer_(GetParam(), "127.0.16.20") {}

  vemra::emulator::PrinterEmulator& emulator() { return printer_.emulator(); }

  // Runs the row and checks its journal: one job (or control request) with the
  // hand-written records and payload, and no broken rule.
  void Run(const Row& row, bool control) {
    // All rows run inside one test, so this name is what tells which of them a failure belongs to.
    SCOPED_TRACE(row.operation);
    // Empties the journal so that the entries read after the call are this row's alone. Without it
    // the demand for exactly one entry would fail from the second row with traffic on.
    emulator().journal().clear();
    Outcome outcome;
    row.call(printer_.handle(), outcome);
    // Taken right after the call and kept in a local, since the entry looked at below is a
    // reference into it.
    const auto entries = emulator().journal().entries();
    // Over USB the same control functions must fail with 1002 and send nothing. The return skips
    // the row's own check, which would look for a result that cannot be there.
    if (control && GetParam() == Transport::Usb) {
      EXPECT_EQ(outcome.err.code, 1002) << "the control channel exists only on the network";
      EXPECT_TRUE(entries.empty());
      return;
    }
    // GetDeviceInfo is such a row: its answer comes without asking the printer.
    if (row.records.empty()) {
      EXPECT_TRUE(entries.empty()) << "no printer traffic";
    } else {
      // Ends this row if the count is wrong, before the first entry is read; the loop in the test
      // goes on with the next one. Two entries would mean that the operation was split into
      // several jobs or repeated.
      ASSERT_EQ(entries.size(), 1u);
      const json& entry = entries[0];
      // The emulator's own verdict on the protocol, which covers more than the codes and the one
      // payload compared below.
      EXPECT_TRUE(entry["violations"].empty()) << entry["violations"].dump();
      if (control) {
        EXPECT_EQ(entry["channel"], "control");
        EXPECT_EQ(entry["request"]["code"], row.records[0]);
        EXPECT_EQ(entry["request"]["payload"], row.payload);
      } else {
        EXPECT_EQ(entry["channel"], "job");
        // Makes sure that the job really took the transport under test.
        EXPECT_EQ(entry["transport"], GetParam() == Transport::Tcp ? "tcp" : "usb");
        std::vector<std::string> codes;
        for (const json& r : entry["records"]) codes.push_back(r["code"]);
        // Compares the full list in order, so a maintenance record that is missing, superfluous or
        // in the wrong place is an error too.
        EXPECT_EQ(codes, row.records);
        if (!row.payload.empty()) {
          // Only the last record's payload is compared, the one that carries the operation's
          // arguments; records before it are checked by their codes.
          EXPECT_EQ(entry["records"].back()["payload"], row.payload);
        }
      }
    }
    // Runs after the journal's checks, with the state as the call left it.
    row.check(outcome, emulator().core().state(), GetParam());
  }

  FlatEmulatedPrinter printer_;
};

// A single test runs all rows, because later rows build on what earlier ones stored; split into
// separate tests, each would start from a new printer.
TEST_P(OperationsSuite, EveryFacadeOperationAndEveryControlOperation) {
  // The clock row's payload is written for UTC.
  const ScopedTimeZone utc("UTC");
  const auto facade = FacadeRows();
  const auto control = ControlRows();
  // The counts are fixed here, so a row that is added or lost has to be acknowledged. With the
  // test for unique names below they show that no row was simply entered twice.
  EXPECT_EQ(facade.size(), 81u);
  EXPECT_EQ(control.size(), 16u);
  std::set<std::string> names;
  // Inserting a name already present reports false. The control rows are left out, since they use
  // the facade's names again.
  for (const Row& row : facade) EXPECT_TRUE(names.insert(row.operation).second) << row.operation;
  // The facade goes first, as its updates shape the state in which the control rows then read
  // their status.
  for (const Row& row : facade) Run(row, false);
  for (const Row& row : control) Run(row, true);
}

// Runs the suite once over TCP and once over USB, each under the transport's name.
INSTANTIATE_TEST_SUITE_P(Transports, OperationsSuite, ::testing::Values(Transport::Tcp, Transport::Usb),
                         [](const auto& info) { return TransportName(info.param); });

}  // namespace
}  // namespace QzBidi::test
