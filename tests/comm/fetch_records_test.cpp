// Fetch reply records: golden JSON texts for realistic replies written byte by
// byte from the reply layouts, short replies read as zeros past their end (the
// commands own the length rules), and the small value types.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "comm/error.h"
#include "comm/fetch_records.h"
#include "comm/json_text.h"
#include "comm/record_values.h"
#include "status_payload.h"

namespace QzBidi {
namespace {

using namespace testing;
using namespace commands;

// Returns 0 when f finishes without throwing, so a test expecting a code fails if nothing was
// thrown. Just Error is caught here: an exception of another type passes through and fails the
// calling test instead of being turned into a number.
std::int32_t CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return static_cast<std::int32_t>(e.Code());
  }
  return 0;
}

// Each colour and white sensor gets a value of its own, so two fields read from each other's
// offsets would change the text. The result word in bytes 0 to 3 has no key in the JSON.
TEST(FetchRecordsGolden, PrinterStatus) {
  Bytes reply(32, 0);
  // The bytes do not follow the numbering of the names: the whites arrive as 1, 4, 3, 2 and the
  // colours as black (11), magenta (13), cyan (12), yellow (14). The zero in the third byte is
  // wiper_sensor_1.
  Put(reply, 4, B({0x08, 0x01, 0x00, 0x01, 1, 4, 3, 2, 0x0B, 0x0D, 0x0C, 0x0E}));
  // Four big-endian words: 00 00 01 00 is 256, four FF bytes are 4294967295, which shows that the
  // field is unsigned, and 30 39 is 12345. The last word is the system status flag.
  Put(reply, 16, B({0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x30, 0x39, 0, 0, 0, 1}));
  EXPECT_EQ(JsonText(json(FetchPrinterStatusPayload::From(reply))),
            R"({"inkcartridge_sensor_black":11,"inkcartridge_sensor_cyan":12,"inkcartridge_sensor_magenta":13,)"
            R"("inkcartridge_sensor_white_1":1,"inkcartridge_sensor_white_2":2,"inkcartridge_sensor_white_3":3,)"
            R"("inkcartridge_sensor_white_4":4,"inkcartridge_sensor_yellow":14,"lcd_displayed_error_code":12345,)"
            R"("machine_type":8,"maintenance_parts_error":256,"maintenance_parts_warning":4294967295,)"
            R"("optional_equipment":1,"system_status_flag":1,"wiper_sensor_1":0,"wiper_sensor_2":1})");
}

TEST(FetchRecords, PrinterStatusReadsMissingFieldsAsZero) {
  // Seventeen bytes hold the result word, the twelve single-byte fields at 4 to 15 and one byte of
  // the word at 16.
  Bytes reply(17, 0);
  Put(reply, 0, B({0, 0, 0, 5}));
  Put(reply, 4, B({9}));
  Put(reply, 16, B({0xFF}));  // the first byte of a 4-byte field: not whole, so 0
  const auto status = FetchPrinterStatusPayload::From(reply);
  EXPECT_EQ(status.result, 5u);
  EXPECT_EQ(status.machine_type, 9);
  EXPECT_EQ(status.maintenance_parts_error, 0u);
  // With nothing but a result word the record still writes its 16 keys, so a reader of the JSON
  // does not have to handle missing ones.
  EXPECT_EQ(json(FetchPrinterStatusPayload::From(Bytes(4, 0))).size(), 16u);
  EXPECT_EQ(FetchPrinterStatusPayload::From(Bytes{0, 0, 7}).result, 0u) << "a result word cut short reads as 0";
}

// A version-list entry: identifier, two reserved bytes, version, eight reserved.
Bytes Entry(int idHigh, int idLow, Bytes version) {
  // The reserved bytes are 0xEE rather than zero, so a parser that took one for part of the
  // identifier or version would give a visibly wrong text.
  Bytes entry = B({idHigh, idLow, 0xEE, 0xEE});
  entry.insert(entry.end(), version.begin(), version.end());
  // With a four-byte version the entry comes to 4 + 4 + 8 = 16 bytes, the step from one entry to
  // the next.
  entry.insert(entry.end(), 8, 0xEE);
  return entry;
}

// Puts a zero result word before the entries and joins them without padding, so n entries make a
// reply of 4 + 16n bytes.
Bytes VersionReply(std::initializer_list<Bytes> entries) {
  Bytes reply = B({0, 0, 0, 0});
  for (const Bytes& e : entries) reply.insert(reply.end(), e.begin(), e.end());
  return reply;
}

// Versions are stored by identifier, not by position, and a key whose entry did not arrive stays
// at 00.00.0000.
TEST(FetchRecordsGolden, OlderFirmwareVersionsAlwaysHoldTenKeys) {
  // Identifier 01 00 comes twice and the later entry wins, giving 01.02.0004 and not 01.02.0003.
  // Neither 09 99 nor 06 02 has a key in this record, so their versions appear nowhere and cause
  // no error. The bytes 0A 0B 0C 0D print as 0a.0b.0c0d: two single bytes, then one 16-bit number,
  // in lower-case hex.
  const Bytes reply = VersionReply({Entry(0x01, 0x00, B({1, 2, 0, 3})), Entry(0x02, 0x00, B({2, 0, 0, 0x10})),
                                    Entry(0x08, 0x00, B({0x0A, 0x0B, 0x0C, 0x0D})), Entry(0x09, 0x99, B({9, 9, 9, 9})),
                                    Entry(0x06, 0x02, B({7, 7, 7, 7})), Entry(0x01, 0x00, B({1, 2, 0, 4}))});
  EXPECT_EQ(JsonText(json(FetchFirmwareVersionPayload::From(reply))),
            R"({"bottle_firmware":"0a.0b.0c0d","font_data":"00.00.0000","head_firmware_color":"00.00.0000",)"
            R"("head_firmware_white":"00.00.0000","lcd_firmware":"00.00.0000","main_pcb_firmware":"01.02.0004",)"
            R"("maintenance_pcb_firmware_color":"02.00.0010","maintenance_pcb_firmware_white":"00.00.0000",)"
            R"("message_data":"00.00.0000","test_print_data":"00.00.0000"})");
}

TEST(FetchRecordsGolden, VemraFirmwareVersionsShowSpecialHeadsOnlyWhenPresent) {
  // Special heads 0: the twelve-key form, even with a fourth actuator board.
  const Bytes twelve = VersionReply({Entry(0x01, 0x00, B({1, 2, 0, 3})), Entry(0x02, 0x03, B({4, 0, 0, 1})),
                                     Entry(0x06, 0x02, B({5, 6, 0, 7})), Entry(0x08, 0x00, B({8, 8, 8, 8}))});
  EXPECT_EQ(JsonText(json(FetchFirmwareVersionForVemraPayload::From(twelve))),
            R"({"actuator_pcb_firmware_1":"00.00.0000","actuator_pcb_firmware_2":"00.00.0000",)"
            R"("actuator_pcb_firmware_3":"00.00.0000","font_data":"00.00.0000","head_firmware_color_a":"00.00.0000",)"
            R"("head_firmware_color_b":"00.00.0000","head_firmware_white_a":"05.06.0007",)"
            R"("head_firmware_white_b":"00.00.0000","lcd_firmware":"00.00.0000","main_pcb_firmware":"01.02.0003",)"
            R"("message_data":"00.00.0000","test_print_data":"00.00.0000"})");

  // A special head: both special keys; the fourth board only when it is set.
  const Bytes fourteen = VersionReply({Entry(0x06, 0x05, B({1, 0, 0, 0}))});
  EXPECT_EQ(JsonText(json(FetchFirmwareVersionForVemraPayload::From(fourteen))),
            R"({"actuator_pcb_firmware_1":"00.00.0000","actuator_pcb_firmware_2":"00.00.0000",)"
            R"("actuator_pcb_firmware_3":"00.00.0000","font_data":"00.00.0000","head_firmware_color_a":"00.00.0000",)"
            R"("head_firmware_color_b":"00.00.0000","head_firmware_special_a":"00.00.0000",)"
            R"("head_firmware_special_b":"01.00.0000","head_firmware_white_a":"00.00.0000",)"
            R"("head_firmware_white_b":"00.00.0000","lcd_firmware":"00.00.0000","main_pcb_firmware":"00.00.0000",)"
            R"("message_data":"00.00.0000","test_print_data":"00.00.0000"})");

  // A version of 0.0.1 is enough to make a head count as present, so the test is on the whole
  // version and not on its first byte. With the head there, the same fourth board entry that the
  // twelve-key form dropped is now shown.
  const Bytes fifteen = VersionReply({Entry(0x06, 0x04, B({0, 0, 0, 1})), Entry(0x02, 0x03, B({4, 0, 0, 1}))});
  EXPECT_EQ(JsonText(json(FetchFirmwareVersionForVemraPayload::From(fifteen))),
            R"({"actuator_pcb_firmware_1":"00.00.0000","actuator_pcb_firmware_2":"00.00.0000",)"
            R"("actuator_pcb_firmware_3":"00.00.0000","actuator_pcb_firmware_4":"04.00.0001",)"
            R"("font_data":"00.00.0000","head_firmware_color_a":"00.00.0000","head_firmware_color_b":"00.00.0000",)"
            R"("head_firmware_special_a":"00.00.0001","head_firmware_special_b":"00.00.0000",)"
            R"("head_firmware_white_a":"00.00.0000","head_firmware_white_b":"00.00.0000","lcd_firmware":"00.00.0000",)"
            R"("main_pcb_firmware":"00.00.0000","message_data":"00.00.0000","test_print_data":"00.00.0000"})");
}

// A reply must be the result word plus a whole number of 16-byte entries: 4 and 20 bytes are
// accepted.
TEST(FetchRecords, FirmwareVersionReplySizes) {
  EXPECT_EQ(json(FetchFirmwareVersionPayload::From(Bytes(4, 0)))["main_pcb_firmware"], "00.00.0000");
  const Bytes one = VersionReply({Entry(0x01, 0x00, B({1, 2, 0, 3}))});
  EXPECT_EQ(one.size(), 20u);
  EXPECT_EQ(json(FetchFirmwareVersionPayload::From(one))["main_pcb_firmware"], "01.02.0003");
  // These sizes lie next to valid ones or below the smallest: 3 and 5 around 4, 19 and 21 around
  // 20, and 35 one short of 36. Both parsers refuse them with 1006 before any version is returned.
  for (std::size_t size : {0, 3, 5, 19, 21, 35}) {
    EXPECT_EQ(CodeOf([&] { FetchFirmwareVersionPayload::From(Bytes(size, 0)); }), 1006) << size;
    EXPECT_EQ(CodeOf([&] { FetchFirmwareVersionForVemraPayload::From(Bytes(size, 0)); }), 1006) << size;
  }
}

TEST(FetchRecordsGolden, Identifiers) {
  Bytes reply(46, 0);
  // The code fills its field completely, from byte 4 to byte 21, with no zero after it. The parser
  // therefore has to stop by length, or the serial number at 22 would run on from it.
  Put(reply, 4, T("123456789012345678"));
  // Seven characters in the space up to byte 40; the zeros that follow end the text and stay out
  // of the JSON.
  Put(reply, 22, T("SN12345"));
  Put(reply, 40, B({0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}));
  const auto response = FetchIdentifiersResponse::From(reply);
  EXPECT_EQ(JsonText(json(response.identifiers)),
            R"({"digits_18_code":"123456789012345678","mac_address":"00:0a:1b:2c:3d:4e","serial_number":"SN12345"})");
}

TEST(FetchRecords, ShortIdentifiersReplyKeepsWhatItHolds) {
  // Sixteen bytes leave room for 12 of the code's 18 characters. The serial number at 22 and the
  // MAC address at 40 lie wholly past the end, so they read as an empty text and as six zero
  // bytes.
  Bytes reply(16, 0);
  Put(reply, 0, B({0, 0, 0, 3}));
  Put(reply, 4, T("123456789012"));
  const auto response = FetchIdentifiersResponse::From(reply);
  // A nonzero result word is handed on in the response. From does not throw for it, so the caller
  // has to look at it.
  EXPECT_EQ(response.result, 3u);
  EXPECT_EQ(JsonText(json(response.identifiers)),
            R"({"digits_18_code":"123456789012","mac_address":"00:00:00:00:00:00","serial_number":""})");
}

TEST(FetchRecords, HostNameKeepsAll32BytesAndItsTextEndsAtTheFirstZero) {
  // The result word plus a name field of 32 bytes.
  Bytes reply(36, 0);
  Put(reply, 4, T("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));
  const auto full = FetchHostNamePayload::From(reply);
  // All 32 bytes are in use with no zero among them, so the text has to be bounded by the field's
  // size.
  EXPECT_EQ(full.Text(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  // Overwrites the F, the sixth character, and leaves the rest of the name behind it.
  Put(reply, 4 + 5, B({0}));
  const auto cut = FetchHostNamePayload::From(reply);
  EXPECT_EQ(cut.Text(), "ABCDE");
  EXPECT_EQ(cut.host_name[6], 'G') << "bytes after the zero are kept";
  Bytes shortReply(10, 0);
  Put(shortReply, 4, T("ABCDEF"));
  const auto partial = FetchHostNamePayload::From(shortReply);
  EXPECT_EQ(partial.Text(), "ABCDEF");
  EXPECT_EQ(partial.host_name[6], 0) << "nothing is read past the reply";
}

TEST(FetchRecords, IpAddressConfiguration) {
  EXPECT_EQ(FetchIpAddressConfigurationPayload::From(B({0, 0, 0, 0, 0, 0, 0, 1})).configuration, 1u);
  EXPECT_EQ(FetchIpAddressConfigurationPayload::From(B({0, 0, 0, 0})).configuration, 0u);
  // Six bytes hold half of the word at 4, which reads as 0, and 0 is an accepted configuration.
  EXPECT_EQ(FetchIpAddressConfigurationPayload::From(B({0, 0, 0, 0, 0, 0})).configuration, 0u);
  // Just 0 and 1 are accepted. The second refused value, FF 00 00 00, ends in a zero byte, so it
  // would pass if the check looked at the low byte alone.
  EXPECT_EQ(CodeOf([] { FetchIpAddressConfigurationPayload::From(B({0, 0, 0, 0, 0, 0, 0, 2})); }), 1000);
  EXPECT_EQ(CodeOf([] { FetchIpAddressConfigurationPayload::From(B({0, 0, 0, 0, 0xFF, 0, 0, 0})); }), 1000);
  EXPECT_EQ(FetchIpAddressConfigurationPayload::From(Bytes{}).configuration, 0u);
}

// A cartridge slot: exists word, status word, capacity word, 64-bit remainder.
Bytes Slot(int exists, int status, int capacity, Bytes remain) {
  // Three big-endian words and the eight bytes of the remainder make a slot of 20 bytes. Each int
  // argument fills the lowest byte of its word, so it must stay within 0 to 255.
  Bytes slot = B({0, 0, 0, exists, 0, 0, 0, status, 0, 0, 0, capacity});
  slot.insert(slot.end(), remain.begin(), remain.end());
  return slot;
}

// The slots arrive as black, yellow, cyan, magenta, white12, white34, while the JSON sorts its
// keys by name.
TEST(FetchRecordsGolden, InkCartridges) {
  // The result word and six slots of 20 bytes: 4 + 6 * 20 = 124.
  Bytes reply(124, 0);
  Put(reply, 4, Slot(1, 0, 2, B({0, 0, 0, 0, 0, 0, 0x01, 0xF4})));
  // The absent yellow cartridge gives empty texts for status 7 and capacity 0.
  Put(reply, 24, Slot(0, 7, 0, B({0, 0, 0, 0, 0, 0, 0, 0})));
  // The largest 64-bit remainder must come out as 18446744073709551615, which a signed or
  // floating-point number could not hold exactly.
  Put(reply, 44, Slot(1, 4, 8, B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})));
  // An exists word of 2 still reads as true: the field is tested for nonzero, not for 1.
  Put(reply, 64, Slot(2, 1, 1, B({0, 0, 0, 0, 0, 0, 0x03, 0xE8})));
  Put(reply, 84, Slot(1, 2, 6, B({0, 0, 0, 0, 0, 0, 0x07, 0xD0})));
  Put(reply, 104, Slot(1, 3, 7, B({0, 0, 0, 0, 0, 0, 0, 0})));
  EXPECT_EQ(JsonText(json(ParseInkCartridgeStatusResponse(reply))),
            R"({"black":{"capacity":"pouch_500cc","exists":true,"remain":500,"status":"normal"},)"
            R"("cyan":{"capacity":"pouch_350cc","exists":true,"remain":18446744073709551615,)"
            R"("status":"bulk_pouch_life_is_over"},)"
            R"("magenta":{"capacity":"pouch_200cc","exists":true,"remain":1000,"status":"maintenance_solution_pouch"},)"
            R"("white12":{"capacity":"bottle_2l","exists":true,"remain":2000,"status":"filter_pouch"},)"
            R"("white34":{"capacity":"bottle_20l","exists":true,"remain":0,"status":"error"},)"
            R"("yellow":{"capacity":"","exists":false,"remain":0,"status":""}})");
  // Byte 104 is where the sixth slot starts, so the cut removes that slot whole and leaves the
  // fifth intact.
  const auto cut = ParseInkCartridgeStatusResponse(Bytes(reply.begin(), reply.begin() + 104));
  EXPECT_TRUE(cut.white12.exists);
  EXPECT_FALSE(cut.white34.exists) << "a slot past the reply's end reads as zeros";
}

TEST(FetchRecords, CartridgeSlotCutByItsWindowReadsZero) {
  const Bytes window = Slot(1, 3, 5, B({0, 0, 0, 0, 0, 0, 0, 9}));
  // Ten bytes hold the exists and status words and two bytes of the capacity word. Each field is
  // judged by itself: the whole words keep their values, while the cut capacity and the remainder
  // after it read as zero, although the memory behind the view holds 5 and 9.
  const auto cut = ParseInkCartridgeStatus(SequenceRef<std::uint8_t>(window.data(), 10), 0);
  EXPECT_TRUE(cut.exists);
  EXPECT_EQ(cut.status, InkPouchStatus::error);
  EXPECT_EQ(std::uint32_t(cut.capacity), 0u);
  EXPECT_EQ(cut.remain, 0u);
  EXPECT_EQ(ParseInkCartridgeStatus(window, 0).remain, 9u);
  EXPECT_FALSE(ParseInkCartridgeStatus(window, 40).exists) << "a slot past the window is all zero";
}

TEST(FetchRecordsGolden, PolyesterPrintingExpirationTime) {
  Bytes reply(16, 0);
  // 0x01E2934D is 31626061 seconds: 366 * 86400 = 31622400 for the year 2000, and 3661 for the
  // 1:01:01. The printer time at byte 8 stays zero and so prints as the epoch itself, 2000-01-01.
  Put(reply, 4, B({0x01, 0xE2, 0x93, 0x4D}));  // one leap year and 1:01:01 after the printer epoch
  Put(reply, 12, B({1}));
  EXPECT_EQ(JsonText(json(PolyesterPrintingExpirationTime::From(reply))),
            R"({"expiration_time":"2001-01-01T01:01:01Z","polyester_disabled":true,)"
            R"("printer_time":"2000-01-01T00:00:00Z"})");
}

// The initializer takes the driver first and the device second, the reverse of the JSON's key
// order. A value outside the enumeration, such as 7, prints as unknown and does not throw.
TEST(FetchRecordsGolden, DeviceInfo) {
  EXPECT_EQ(JsonText(json(DeviceInfo{})), R"({"device":"unknown","driver":"unknown"})");
  EXPECT_EQ(JsonText(json(DeviceInfo{ModelCode::rundo, static_cast<ModelCode>(7)})),
            R"({"device":"unknown","driver":"rundo"})");
  EXPECT_EQ(JsonText(json(DeviceInfo{ModelCode::sarvo, ModelCode::rundo})), R"({"device":"rundo","driver":"sarvo"})");
}

// The two version writers differ in the first number: json of a FirmwareVersion leaves it unpadded
// (1.02.0003), while string_of_version pads it to two digits (01.02.0003). Both write hex, so 10
// and 18 become 0a and 0012. Addresses are written in decimal.
TEST(RecordValues, DottedTexts) {
  EXPECT_EQ(json(Ipv4Address(10, 0, 0, 1)), "10.0.0.1");
  EXPECT_EQ(json(Ipv4Address(255, 255, 255, 255)), "255.255.255.255");
  EXPECT_EQ(json(FirmwareVersion{1, 2, 3}), "1.02.0003");
  EXPECT_EQ(json(FirmwareVersion{1, 10, 18}), "1.0a.0012");
  EXPECT_EQ(json(FirmwareVersion{0xFF, 0xFF, 0xFFFF}), "ff.ff.ffff");
  EXPECT_EQ(string_of_version(0x01020003), "01.02.0003");
  EXPECT_EQ(string_of_version(0xFFFFFFFF), "ff.ff.ffff");
  EXPECT_EQ(json(MacAddress{{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}}), "00:0a:1b:2c:3d:4e");
}

TEST(RecordValues, FirmwareVersionFromShortViews) {
  EXPECT_EQ(FirmwareVersion::From(B({1, 0x0A, 0x00, 0x12})), (FirmwareVersion{1, 10, 18}));
  // The last number needs two bytes. With one of them missing it becomes 0, and the lone 3 is
  // dropped rather than used as half a number.
  EXPECT_EQ(FirmwareVersion::From(B({1, 2, 3})), (FirmwareVersion{1, 2, 0}));
  EXPECT_EQ(FirmwareVersion::From(B({1, 2})), (FirmwareVersion{1, 2, 0}));
  // Caught by hand because this is a std::out_of_range and not an Error, so CodeOf would let it
  // through. The message is part of what is checked.
  try {
    FirmwareVersion::From(B({1}));
    FAIL() << "a one-byte view has no version";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "SequenceRef::substr");
  }
}

TEST(RecordValues, StringPrintfMeasuresBeforeItWrites) {
  // Far longer than a typical fixed buffer, so a result cut to such a buffer would not compare
  // equal.
  const std::string long_text(5000, 'x');
  EXPECT_EQ(string_printf("%s-%d", long_text.c_str(), 42), long_text + "-42");
  EXPECT_EQ(string_printf("%02d:%02d", 7, 5), "07:05");
  EXPECT_EQ(string_printf("%s", ""), "");
}

TEST(JsonText, EnumerationsOutsideTheirTableAreNullNeverTheFirstRow) {
  // The values have a gap, so a value and its row number differ: 6 sits in row 1. Looking up 1
  // must therefore give null, where indexing by row would give "six".
  const EnumName table[] = {{0, "zero"}, {6, "six"}};
  json j;
  EnumToJson(j, table, 6);
  EXPECT_EQ(j, "six");
  EnumToJson(j, table, 1);
  EXPECT_TRUE(j.is_null());
  // Keys sort by byte value, so the capital A comes before a, and é is written as it is and not as
  // an escape.
  EXPECT_EQ(JsonText(json{{"b", 1}, {"a", "é"}, {"A", nullptr}}), R"({"A":null,"a":"é","b":1})");
}

}  // namespace
}  // namespace QzBidi
