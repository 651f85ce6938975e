// Status records as JSON text: golden texts written by hand for realistic
// payloads with boundary values, the bit records' edge words, key counts, and
// printer texts that are not UTF-8.
#include <gtest/gtest.h>

#include "comm/fetch_records.h"
#include "comm/json_text.h"
#include "comm/status_records.h"
#include "comm/status_records_older.h"
#include "comm/status_records_variant.h"
#include "status_payload.h"

namespace QzBidi {
namespace {

using namespace testing;

// Twenty zeros are one untouched code array: 40 payload bytes read as 16-bit entries. It has no
// spaces because the goldens compare whole strings, not parsed values.
const std::string kZeros = "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";

// The front of every model's block (4 to 347) as a busy printer reports it.
void PutFront(Bytes& p) {
  // Words are big-endian, so the low status bits sit in the last byte: 0x05 is bit 0 plus bit 2.
  Put(p, 4, B({0, 0, 0, 0x05}));                     // initialized, ready
  Put(p, 8, B({0x01, 0x01}));                        // errors_fatal[0] = 257
  // Code arrays are addressed as start plus two bytes per entry, so entry 1 sits at 90 and holds
  // 0x0203 = 515.
  Put(p, 88 + 2, B({0x02, 0x03}));                   // errors_usual[1] = 515
  // Entry 19 is the last of the twenty, and 65535 shows that codes are read as unsigned.
  Put(p, 208 + 38, B({0xFF, 0xFF}));                 // warnings[19] = 65535
  // One-byte settings from 248 to 258. After the direction come backlight 3, screen timeout 2 (ten
  // minutes), menu timeout 1 (three minutes), volume 4, celsius, low temperature mode off,
  // cleaning setting 2, cleaning before printing, then flushing interval 5 and volume 1.
  Put(p, 248, B({1, 3, 2, 1, 4, 1, 0, 2, 0, 5, 1}));  // print direction 1 is not named
  // Flags in payload order: auto job delete, receiving prints, print button, menu lock, DHCP.
  Put(p, 259, B({1, 1, 0, 0, 1}));
  // The name fills its field right up to the address at 296, so the decoder has to stop at the
  // field's width, not at a zero.
  Put(p, 264, T("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));  // 32 bytes, no terminating zero
  Put(p, 296, B({192, 168, 0, 10, 255, 255, 255, 0, 192, 168, 0, 1}));
  Put(p, 308, B({0xFF, 0xFF, 0xFF, 0xFF}));
  // Versions at 312, 316 and 320. The first byte prints as unpadded hex, the second as two hex
  // digits, the last two as four: 01 0A 00 12 becomes 1.0a.0012. Bytes 324 to 327 stay zero, so
  // the head firmware reads 0.00.0000.
  Put(p, 312, B({0x01, 0x0A, 0x00, 0x12, 0x01, 0x02, 0x00, 0x03, 0x02, 0x00, 0x01, 0x00}));
  Put(p, 328, B({0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x10, 0xFF, 0xFF, 0xFF}));
  // Signed 16-bit levels: black -1, yellow 100, cyan 50, magenta 32767, then white -32768 and
  // cleaning solution 0. The older model names the last two differently, so its test overwrites
  // 348 to 351.
  Put(p, 340, B({0xFF, 0xFF, 0x00, 0x64, 0x00, 0x32, 0x7F, 0xFF, 0x80, 0x00, 0x00, 0x00}));
}

// The main model's history, platen and jobs, starting at 352 + shift.
void PutVemraHistory(Bytes& p, std::size_t shift) {
  // Here the count comes before the time; for the cap wiper and nozzle guards below, the time
  // comes first. A time of 0 is 2000-01-01T00:00:00Z.
  Put(p, shift + 352, B({0, 0, 0, 42, 0, 0, 0, 0}));
  // Times are signed seconds from the start of 2000. 0x01E2934D is 31626061, which is 366 days
  // (31622400) plus 3661 seconds, hence 2001-01-01T01:01:01Z. 0xFFFFFFFF is -1, the last second of
  // 1999.
  Put(p, shift + 360, B({0x01, 0xE2, 0x93, 0x4D, 0xFF, 0xFF, 0xFF, 0xFF}));
  // The largest signed time lands in 2068.
  Put(p, shift + 368, B({0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 7}));
  // The smallest signed time lands in 1931; an unsigned reading would put it after 2068.
  Put(p, shift + 376, B({0x80, 0, 0, 0, 0, 0, 1, 0}));
  // 0x00015180 is 86400 seconds, exactly one day.
  Put(p, shift + 384, B({0x00, 0x01, 0x51, 0x80, 0, 0, 0, 1}));
  Put(p, shift + 392, B({0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));  // not interpreted
  Put(p, shift + 400, B({0, 0, 0, 9}));
  Put(p, shift + 404, B({0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB}));  // not interpreted
  // 3600 and 60 seconds. The two times that follow, at 420 and 424, stay zero and print as the
  // start of 2000.
  Put(p, shift + 412, B({0, 0, 0x0E, 0x10, 0, 0, 0, 0x3C}));
  // 0x86 is 0x80 + 0x04 + 0x02: stopping at the unload position, loading and line feeding.
  Put(p, shift + 428, B({0, 0, 0, 0x86}));
  Put(p, shift + 432, T("Tシャツ_front.png"));
  Put(p, shift + 560, B({0, 0, 0x30, 0x39}));
  // The largest unsigned id. The name at 564 is left zero, so the golden expects the job with an
  // empty name, not a null.
  Put(p, shift + 692, B({0xFF, 0xFF, 0xFF, 0xFF}));
}

// Keys of the front, in byte order, for each model's own golden text to splice.
const std::string kFrontA =  // "auto_cleaning_setting" to "backlight"
    R"("auto_cleaning_setting":2,"auto_cleaning_start_timing":"conduct_before_printing","auto_job_delete_enabled":true,)"
    R"("backlight":3,)";

// Pins the whole text of the record, so a renamed key or a changed number format fails here.
// nlohmann's default object sorts its keys, which is why the golden follows byte order and not
// payload order.
TEST(StatusGolden, RealtimeStatusVemra) {
  Bytes p(708, 0);
  PutFront(p);
  PutVemraHistory(p, 0);
  // The three timers that end this record; -1 shows that the first is read as signed.
  Put(p, 696, B({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x0E, 0x10, 0, 0, 0, 0x3C}));
  // Adjacent literals join before + is applied, so a + is needed only where a std::string such as
  // kFrontA or kZeros is spliced in. The direction is null because value 1 has no name.
  const std::string expected =
      R"({"actuator_firmware_version":"1.02.0003",)"
      R"("auto_cleaning":{"last_maintained_at":"2000-01-01T00:00:00Z","prints_since_last_maintained":42},)" +
      kFrontA +
      R"("cap_wiper":{"last_cleaned_at":"2068-01-19T03:14:07Z","prints_since_last_cleaned":7},)"
      R"("cleaning_solution_level":0,"current_job":{"job_id":12345,"name":"Tシャツ_front.png"},)"
      R"("default_gateway":"192.168.0.1","dhcp_enabled":true,"errors_fatal":[257,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
      R"("errors_fatal_2":)" + kZeros + R"(,"errors_usual":[0,515,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
      R"("errors_wait_ok":)" + kZeros + R"(,"errors_wait_ok_2":)" + kZeros + "," +
      R"("firing_adjustment":{"last_updated_at":"2000-01-01T00:01:00Z"},"flushing_interval":5,"flushing_volume":1,)"
      R"("font_data_version":"1.00.0002","head_firmware_version":"0.00.0000",)"
      R"("hostname":"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345","ink_level_black":-1,"ink_level_cyan":50,)"
      R"("ink_level_magenta":32767,"ink_level_white":-32768,"ink_level_yellow":100,"ip_address":"192.168.0.10",)"
      R"("lcd_firmware_version":"2.00.0100","long_time_maintenance_time_remaining":3600,)"
      R"("low_temperature_mode_enabled":false,"main_firmware_version":"1.0a.0012",)"
      R"("maintenance_unit_parts":{"last_cleaned_at":"2000-01-02T00:00:00Z","prints_since_last_cleaned":1},)"
      R"("menu_operation_locked":false,"menu_timeout":"after_3_minutes","message_data_version":"1.00.0001",)"
      R"("mist_fan_filter":{"prints_since_last_replaced":9},)"
      R"("nozzle_guards":{"last_cleaned_at":"1931-12-13T20:45:52Z","prints_since_last_cleaned":256},)"
      R"("platen_rolling_adjustment":{"last_updated_at":"2000-01-01T00:00:00Z"},)"
      R"("platen_status":{"line_feeding":true,"loading":true,"stopping_at_unload_position":true,"unloading":false},)"
      R"("print_button_enabled":false,"print_direction":null,)"
      R"("printer_status":{"error":false,"initialized":true,"menu_active":false,"platen_operation_completed":false,)"
      R"("printing":false,"ready":true,"standby":false},"printing_time_remaining":60,"receiving_print_enabled":true,)"
      R"("reserved_job":{"job_id":4294967295,"name":""},"screen_timeout":"after_10_minutes","speaker_volume":4,)"
      R"("subnet_mask":"255.255.255.0","temperature_in":"celsius","test_print_data_version":"10.ff.ffff",)"
      R"("total_prints":4294967295,"v_rating_setting":{"last_updated_at":"2000-01-01T01:00:00Z"},)"
      R"("warnings":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,65535],)"
      R"("white_color_alignment":{"last_updated_at":"2000-01-01T00:00:00Z"},)"
      R"("white_ink_circulation":{"last_maintained_at":"2001-01-01T01:01:01Z"},)"
      R"("white_ink_circulation_time_until_next_run":-1,)"
      R"("white_ink_refill":{"last_maintained_at":"1999-12-31T23:59:59Z"}})";
  EXPECT_EQ(JsonText(DecodeToJson<RealtimeStatusVemra>(p)), expected);
}

TEST(StatusGolden, LiveStatusLumboTail) {
  Bytes p(764, 0);
  PutFront(p);
  // The variant's two extra levels, 33 and -1, take these four bytes and push the history back.
  Put(p, 352, B({0x00, 0x21, 0xFF, 0xFF}));
  // Shift 4 moves the history to start at 356 and end at 699.
  PutVemraHistory(p, 4);
  // A 64-bit word: bit 0 is auto cleaning and bit 2 white tank agitation; being nonzero, it also
  // sets under_maintenance.
  Put(p, 700, B({0, 0, 0, 0, 0, 0, 0, 0x05}));
  // A full field again: the serial number begins right behind it at 728.
  Put(p, 708, T("12345678901234567890"));  // all 20 bytes, no zero
  Put(p, 728, T("SN-4711"));
  // Temperature and humidity pairs for outside, right and left. The left pair holds the smallest
  // and largest signed 32-bit values, so a narrower or unsigned reading shows up.
  Put(p, 740, B({0xFF, 0xFF, 0xFF, 0xF6, 0, 0, 0, 55, 0, 0, 0, 25, 0, 0, 0, 40, 0x80, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF}));
  json status = DecodeToJson<LiveStatusLumbo>(p);
  // The block is the main model's golden above, 4 bytes on; here the variant's own keys.
  json own;
  // The order of this list does not matter, since own sorts its keys again.
  for (const char* key : {"ink_level_special1", "ink_level_special2", "maintaining_status", "digits_18_code",
                          "serial_number", "outside", "right_side", "left_side", "current_job", "reserved_job",
                          "white_ink_circulation", "platen_status"}) {
    // On a non-const json, [] adds a null for a key that is absent, so a lost key shows up as null
    // in the compared text.
    own[key] = status[key];
  }
  EXPECT_EQ(JsonText(own),
            R"({"current_job":{"job_id":12345,"name":"Tシャツ_front.png"},"digits_18_code":"12345678901234567890",)"
            R"("ink_level_special1":33,"ink_level_special2":-1,)"
            R"("left_side":{"humidity":2147483647,"temperature":-2147483648},)"
            R"("maintaining_status":{"auto_cleaning":true,"closure_cleaning":false,"subtank_refill":false,)"
            R"("under_maintenance":true,"white_ink_circulation":false,"white_ink_refill":false,)"
            R"("white_tank_agitation":true},"outside":{"humidity":55,"temperature":-10},)"
            R"("platen_status":{"line_feeding":true,"loading":true,"stopping_at_unload_position":true,"unloading":false},)"
            R"("reserved_job":{"job_id":4294967295,"name":""},"right_side":{"humidity":40,"temperature":25},)"
            R"("serial_number":"SN-4711","white_ink_circulation":{"last_maintained_at":"2001-01-01T01:01:01Z"}})");
  // Guards the keys that own leaves out: 57 of the variant's block plus 6 of the live tail.
  EXPECT_EQ(status.size(), 63u);
}

// The older record nested in a response. It ends at 427, so the golden has no platen status and no
// jobs.
TEST(StatusGolden, FetchStatusResponseWithTheOlderRealtimeStatus) {
  Bytes p(428, 0);
  PutFront(p);
  // Replaces the version PutFront wrote at 316; in this model the slot is the maintenance
  // firmware.
  Put(p, 316, B({0x04, 0x10, 0x00, 0x20}));
  // Replaces white and cleaning solution with the two white levels, 12 and -1.
  Put(p, 348, B({0x00, 0x0C, 0xFF, 0xFF}));
  Put(p, 352, B({0, 0, 0, 42, 0, 0, 0, 0}));
  Put(p, 360, B({0x01, 0xE2, 0x93, 0x4D, 0xFF, 0xFF, 0xFF, 0xFF}));
  // From here on the values count up from 1 to 15, so two swapped fields cannot give the same
  // text. These are cap wiper time 1 and count 2, then nozzle guard time 3 and count 4.
  Put(p, 368, B({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4}));
  // Wiper cleaner for colour (time 5, usages 6), then for white (7 and 8).
  Put(p, 384, B({0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8}));
  Put(p, 400, B({0, 0, 0, 9, 0, 0, 0, 10}));  // white foam first, then colour
  // Five times in a row: carriage speed, V rating, firing, platen rolling, white colour alignment.
  Put(p, 408, B({0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0, 13, 0, 0, 0, 14, 0, 0, 0, 15}));
  bool ok = false;
  // The leading 0 has no key in the golden; only the serial number and the status are rendered.
  commands::FetchStatusResponse response{0, "SN0001", RealtimeStatus::From(p, ok)};
  // From reports a refusal through ok alone, so it must be checked before the text means anything.
  ASSERT_TRUE(ok);
  const std::string expected =
      R"({"realtime_status":{)"
      R"("auto_cleaning":{"last_maintained_at":"2000-01-01T00:00:00Z","prints_since_last_maintained":42},)" +
      kFrontA +
      R"("cap_wiper":{"last_cleaned_at":"2000-01-01T00:00:01Z","prints_since_last_cleaned":2},)"
      R"("carriage_speed_adjustment":{"last_updated_at":"2000-01-01T00:00:11Z"},)"
      R"("default_gateway":"192.168.0.1","dhcp_enabled":true,"errors_fatal":[257,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
      R"("errors_fatal_2":)" + kZeros + R"(,"errors_usual":[0,515,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
      R"("errors_wait_ok":)" + kZeros + R"(,"errors_wait_ok_2":)" + kZeros + "," +
      R"("firing_adjustment":{"last_updated_at":"2000-01-01T00:00:13Z"},)"
      R"("flushing_foam_for_color":{"usages_since_last_replaced":10},)"
      R"("flushing_foam_for_white":{"usages_since_last_replaced":9},"flushing_interval":5,"flushing_volume":1,)"
      R"("font_data_version":"1.00.0002","head_firmware_version":"0.00.0000",)"
      R"("hostname":"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345","ink_level_black":-1,"ink_level_cyan":50,)"
      R"("ink_level_magenta":32767,"ink_level_white_12":12,"ink_level_white_34":-1,"ink_level_yellow":100,)"
      R"("ip_address":"192.168.0.10","lcd_firmware_version":"2.00.0100","low_temperature_mode_enabled":false,)"
      R"("main_firmware_version":"1.0a.0012","maintenance_firmware_version":"4.10.0020",)"
      R"("menu_operation_locked":false,"menu_timeout":"after_3_minutes","message_data_version":"1.00.0001",)"
      R"("nozzle_guards":{"last_cleaned_at":"2000-01-01T00:00:03Z","prints_since_last_cleaned":4},)"
      R"("platen_rolling_adjustment":{"last_updated_at":"2000-01-01T00:00:14Z"},)"
      R"("print_button_enabled":false,"print_direction":null,)"
      R"("printer_status":{"error":false,"initialized":true,"menu_active":false,"platen_operation_completed":false,)"
      R"("printing":false,"ready":true,"standby":false},"receiving_print_enabled":true,)"
      R"("screen_timeout":"after_10_minutes","speaker_volume":4,)"
      R"("subnet_mask":"255.255.255.0","temperature_in":"celsius","test_print_data_version":"10.ff.ffff",)"
      R"("total_prints":4294967295,"v_rating_setting":{"last_updated_at":"2000-01-01T00:00:12Z"},)"
      R"("warnings":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,65535],)"
      R"("white_color_alignment":{"last_updated_at":"2000-01-01T00:00:15Z"},)"
      R"("white_ink_circulation":{"last_maintained_at":"2001-01-01T01:01:01Z"},)"
      R"("white_ink_refill":{"last_maintained_at":"1999-12-31T23:59:59Z"},)"
      R"("wiper_cleaner_for_color":{"last_replaced_at":"2000-01-01T00:00:05Z","usages_since_last_replaced":6},)"
      R"("wiper_cleaner_for_white":{"last_replaced_at":"2000-01-01T00:00:07Z","usages_since_last_replaced":8}},)"
      R"("serial_number":"SN0001"})";
  EXPECT_EQ(JsonText(json(response)), expected);
}

TEST(StatusGolden, JobNameThatIsNotUtf8GetsTheReplacementCharacter) {
  Bytes p(708, 0);
  // 0xC3 opens a two-byte UTF-8 sequence, but the name ends at the zero byte behind it.
  Put(p, 432, B({'a', 0xFF, 'b', 0xC3}));  // a stray byte and a cut two-byte sequence
  const json status = DecodeToJson<RealtimeStatusVemra>(p);
  // dump() uses nlohmann's strict error handler by default, which throws on invalid UTF-8.
  EXPECT_THROW(status.dump(), json::type_error) << "the strict default would fail the whole fetch";
  const std::string text = JsonText(status);
  // EF BF BD is U+FFFD in UTF-8. The literal is split before b because b is a hex digit and would
  // otherwise be read as part of the \xBD escape.
  EXPECT_NE(text.find("\"current_job\":{\"job_id\":0,\"name\":\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"}"),
            std::string::npos)
      << text;
  // Parsing the text back shows that the replacement leaves valid JSON.
  EXPECT_EQ(json::parse(text)["current_job"]["name"], "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(StatusBits, EdgeWords) {
  // 0x7F sets the seven named bits, 0 to 6.
  EXPECT_EQ(json(ParsePrinterStatus(0x7F)),
            (json{{"initialized", true}, {"standby", true}, {"ready", true}, {"printing", true},
                  {"menu_active", true}, {"error", true}, {"platen_operation_completed", true}}));
  // The complement: bits 7 to 31 are all set and must not leak into a member.
  EXPECT_EQ(json(ParsePrinterStatus(0xFFFFFF80)),
            (json{{"initialized", false}, {"standby", false}, {"ready", false}, {"printing", false},
                  {"menu_active", false}, {"error", false}, {"platen_operation_completed", false}}));
  const json allVemraPlatenFalse = {
      {"line_feeding", false}, {"loading", false}, {"unloading", false}, {"stopping_at_unload_position", false}};
  EXPECT_EQ(json(ParsePlatenStatusVemra(0x01)), allVemraPlatenFalse) << "bit 0 has no member";
  // Bits 4 to 6 have no member here, though bit 4 means settling in the older platen word.
  EXPECT_EQ(json(ParsePlatenStatusVemra(0x70)), allVemraPlatenFalse);
  // In the older word, stopping has no bit of its own; it is true only when the whole word is 0.
  EXPECT_EQ(json(ParsePlatenStatus(0)), (json{{"stopping", true}, {"operating", false}, {"line_feeding", false},
                                              {"loading", false}, {"unloading", false}, {"settling", false}}));
  // 0x11 is bit 0 (operating) plus bit 4 (settling).
  EXPECT_EQ(json(ParsePlatenStatus(0x11)), (json{{"stopping", false}, {"operating", true}, {"line_feeding", false},
                                                 {"loading", false}, {"unloading", false}, {"settling", true}}));
  // An unnamed bit still makes the word nonzero, so stopping turns false while no activity is
  // reported.
  EXPECT_EQ(json(ParsePlatenStatus(0x20)), (json{{"stopping", false}, {"operating", false}, {"line_feeding", false},
                                                 {"loading", false}, {"unloading", false}, {"settling", false}}));
  // Bit 6 is the first above the six activities: under_maintenance follows the whole word, not the
  // named bits.
  EXPECT_EQ(json(ParseMaintainingStatus(0x40)),
            (json{{"under_maintenance", true}, {"auto_cleaning", false}, {"white_ink_circulation", false},
                  {"white_tank_agitation", false}, {"closure_cleaning", false}, {"subtank_refill", false},
                  {"white_ink_refill", false}}));
  // Only bit 32 is set, so a cut to 32 bits would leave 0 and report no maintenance.
  EXPECT_TRUE(ParseMaintainingStatus(0x100000000ULL).under_maintenance) << "the word is 64 bits";
}

// A settings value outside its table renders as null, unlike the cartridge status and capacity,
// which the layout tests expect as an empty string.
TEST(StatusEnums, NamedValuesAndNullOutsideTheTables) {
  EXPECT_EQ(json(PrintDirection{6}), "auto");
  EXPECT_TRUE(json(PrintDirection{1}).is_null());
  EXPECT_TRUE(json(ScreenTimeout{5}).is_null());
  EXPECT_EQ(json(MenuTimeout{0}), "after_a_minute");
  EXPECT_TRUE(json(MenuTimeout{3}).is_null());
  EXPECT_TRUE(json(TemperatureUnit{2}).is_null());
  EXPECT_TRUE(json(AutoCleaningStartTiming{0xFF}).is_null());
}

// Top-level key counts, from the member lists of each record and the keys that
// the flat interface documents for its results.
TEST(StatusKeys, CountsPerRecord) {
  // Default-constructed records are enough, as the keys do not depend on a payload. size() counts
  // top-level keys only, so a nested object such as printer_status counts once.
  EXPECT_EQ(json(RealtimeStatusVemraBase{}).size(), 55u);
  EXPECT_EQ(json(RealtimeStatusVemra{}).size(), 58u);
  EXPECT_EQ(json(LiveStatusVemra{}).size(), 61u);
  EXPECT_EQ(json(RealtimeStatus{}).size(), 55u);
  EXPECT_EQ(json(RealtimeStatusEx{}).size(), 58u);
  EXPECT_EQ(json(LiveStatus{}).size(), 64u);
  EXPECT_EQ(json(RealtimeStatusLumboBase{}).size(), 57u);
  EXPECT_EQ(json(RealtimeStatusLumbo{}).size(), 60u);
  EXPECT_EQ(json(LiveStatusLumbo{}).size(), 63u);
  EXPECT_EQ(json(commands::FetchPrinterStatusPayload{}).size(), 16u);
  EXPECT_EQ(json(commands::FetchFirmwareVersionPayload{}).size(), 10u);
  EXPECT_EQ(json(commands::FetchFirmwareVersionForVemraPayload{}).size(), 12u);
  EXPECT_EQ(json(commands::Identifiers{}).size(), 3u);
  EXPECT_EQ(json(commands::CmykWhiteInkCartridgeStatus{}).size(), 6u);
  EXPECT_EQ(json(commands::InkCartridgeStatus{}).size(), 4u);
  EXPECT_EQ(json(commands::PolyesterPrintingExpirationTime{}).size(), 3u);
  EXPECT_EQ(json(commands::FetchStatusResponse{}).size(), 2u);
  EXPECT_EQ(json(DeviceInfo{}).size(), 2u);

  // What each record adds to its block, as the flat interface lists it.
  const auto added = [](const json& derived, const json& base) {
    // Collects the keys that only derived has, in sorted order, so the lists below must be sorted
    // too. A base key that derived lost is not reported here; the counts above catch that, for
    // example 58 = 55 + 3.
    std::vector<std::string> keys;
    for (const auto& [key, value] : derived.items()) {
      if (!base.contains(key)) keys.push_back(key);
    }
    return keys;
  };
  using Keys = std::vector<std::string>;
  EXPECT_EQ(added(json(RealtimeStatusVemra{}), json(RealtimeStatusVemraBase{})),
            (Keys{"long_time_maintenance_time_remaining", "printing_time_remaining",
                  "white_ink_circulation_time_until_next_run"}));
  // Compared with the base, not with RealtimeStatusVemra, because the live record carries none of
  // the three timers.
  EXPECT_EQ(added(json(LiveStatusVemra{}), json(RealtimeStatusVemraBase{})),
            (Keys{"digits_18_code", "left_side", "maintaining_status", "outside", "right_side", "serial_number"}));
  EXPECT_EQ(added(json(LiveStatusLumbo{}), json(RealtimeStatusLumboBase{})),
            (Keys{"digits_18_code", "left_side", "maintaining_status", "outside", "right_side", "serial_number"}));
  EXPECT_EQ(added(json(RealtimeStatusLumbo{}), json(RealtimeStatusLumboBase{})),
            (Keys{"long_time_maintenance_time_remaining", "printing_time_remaining",
                  "white_ink_circulation_time_until_next_run"}));
  // The variant's block is the main one plus two levels: 57 = 55 + 2.
  EXPECT_EQ(added(json(RealtimeStatusLumboBase{}), json(RealtimeStatusVemraBase{})),
            (Keys{"ink_level_special1", "ink_level_special2"}));
  EXPECT_EQ(added(json(RealtimeStatusEx{}), json(RealtimeStatus{})),
            (Keys{"current_job", "platen_status", "reserved_job"}));
  // The older live record does extend the Ex record, keeping its platen and jobs: 64 = 58 + 6.
  EXPECT_EQ(added(json(LiveStatus{}), json(RealtimeStatusEx{})),
            (Keys{"digits_18_code", "humidity", "ink_cartridge_status", "maintaining_status", "serial_number",
                  "temperature"}));
  EXPECT_FALSE(json(RealtimeStatus{}).contains("platen_status"));
}

TEST(StatusKeys, SubRecordsRenderAsInsideTheirRecord) {
  Bytes p(760, 0);
  PutFront(p);
  PutVemraHistory(p, 0);
  // Outside temperature 1 and humidity 2, so that this pair differs from the zero sides.
  Put(p, 736, B({0, 0, 0, 1, 0, 0, 0, 2}));
  bool ok = false;
  const LiveStatusVemra status = LiveStatusVemra::From(p, ok);
  ASSERT_TRUE(ok);
  // Parentheses, not braces: nlohmann may take a braced value as a one-element array.
  const json whole(status);
  EXPECT_EQ(json(status.auto_cleaning), whole["auto_cleaning"]);
  EXPECT_EQ(json(status.white_ink_refill), whole["white_ink_refill"]);
  EXPECT_EQ(json(status.cap_wiper), whole["cap_wiper"]);
  EXPECT_EQ(json(status.maintenance_unit_parts), whole["maintenance_unit_parts"]);
  EXPECT_EQ(json(status.mist_fan_filter), whole["mist_fan_filter"]);
  EXPECT_EQ(json(status.v_rating_setting), whole["v_rating_setting"]);
  EXPECT_EQ(json(status.current_job), whole["current_job"]);
  EXPECT_EQ(json(status.outside), whole["outside"]);
  EXPECT_EQ(json(status.platen_status), whole["platen_status"]);
  EXPECT_EQ(json(status.printer_status), whole["printer_status"]);
  // The cast makes the conversion follow the base type, so only the base's keys are rendered.
  json base(static_cast<const RealtimeStatusVemraBase&>(status));
  // Runs over the base's keys only; the live record's own six keys are not compared here.
  for (const auto& [key, value] : base.items()) EXPECT_EQ(value, whole[key]) << key;
}

}  // namespace
}  // namespace QzBidi
