// Layout of every status record, row by row from the status payload layouts:
// one field's bytes in an all-zero payload move exactly one JSON value, at the
// key and with the value that the table gives.
#include <gtest/gtest.h>

#include "comm/status_records.h"
#include "comm/status_records_older.h"
#include "comm/status_records_variant.h"
#include "status_payload.h"

namespace QzBidi {
namespace {

using namespace testing;

// Offsets 4 to 347 that every model shares (316, 348 and 350 are named per model).
std::vector<FieldCase> CommonRows() {
  // The helper starts each row from zeros and demands a change, so a row must not expect what zero
  // already gives. That is why the time unit rows use nonzero codes and the flags use 1, or 0x80
  // to show that any bit counts. Each code array is tested at a single entry, which the helper
  // accepts as reaching the whole array. Entry n lies 2 * n bytes in: 168 + 36 is entry 18. The
  // rows leave out 316 to 319, so each model's own table has to name that version.
  return {
      {4, B({0, 0, 0, 0x01}), "/printer_status/initialized", true},
      {4, B({0, 0, 0, 0x02}), "/printer_status/standby", true},
      {4, B({0, 0, 0, 0x04}), "/printer_status/ready", true},
      {4, B({0, 0, 0, 0x08}), "/printer_status/printing", true},
      {4, B({0, 0, 0, 0x10}), "/printer_status/menu_active", true},
      {4, B({0, 0, 0, 0x20}), "/printer_status/error", true},
      {4, B({0, 0, 0, 0x40}), "/printer_status/platen_operation_completed", true},
      {8, B({0x12, 0x34}), "/errors_fatal/0", 0x1234},
      {48 + 38, B({0x00, 0x07}), "/errors_fatal_2/19", 7},
      {88 + 2, B({0xFF, 0xFF}), "/errors_usual/1", 65535},
      {128 + 20, B({0x01, 0x00}), "/errors_wait_ok/10", 256},
      {168 + 36, B({0x00, 0x2A}), "/errors_wait_ok_2/18", 42},
      {208 + 4, B({0x80, 0x01}), "/warnings/2", 0x8001},
      {248, B({2}), "/print_direction", "unidirectional"},
      {249, B({200}), "/backlight", 200},
      {250, B({4}), "/screen_timeout", "after_30_minutes"},
      {251, B({2}), "/menu_timeout", "after_5_minutes"},
      {252, B({5}), "/speaker_volume", 5},
      {253, B({1}), "/temperature_in", "celsius"},
      {254, B({0x80}), "/low_temperature_mode_enabled", true},
      {255, B({3}), "/auto_cleaning_setting", 3},
      {256, B({1}), "/auto_cleaning_start_timing", "conduct_after_printing"},
      {257, B({10}), "/flushing_interval", 10},
      {258, B({255}), "/flushing_volume", 255},
      {259, B({1}), "/auto_job_delete_enabled", true},
      {260, B({1}), "/receiving_print_enabled", true},
      {261, B({1}), "/print_button_enabled", true},
      {262, B({1}), "/menu_operation_locked", true},
      {263, B({1}), "/dhcp_enabled", true},
      {264, T("qz-floor-2"), "/hostname", "qz-floor-2"},
      {296, B({192, 168, 0, 10}), "/ip_address", "192.168.0.10"},
      {300, B({255, 255, 255, 0}), "/subnet_mask", "255.255.255.0"},
      {304, B({192, 168, 0, 1}), "/default_gateway", "192.168.0.1"},
      {308, B({0xFF, 0xFF, 0xFF, 0xFF}), "/total_prints", 4294967295u},
      {312, B({0x01, 0x0A, 0x00, 0x12}), "/main_firmware_version", "1.0a.0012"},
      {320, B({0x02, 0x00, 0x01, 0x00}), "/lcd_firmware_version", "2.00.0100"},
      {324, B({0x03, 0x01, 0x00, 0x00}), "/head_firmware_version", "3.01.0000"},
      {328, B({0x00, 0x00, 0x00, 0x01}), "/message_data_version", "0.00.0001"},
      {332, B({0x00, 0xFF, 0x00, 0x00}), "/font_data_version", "0.ff.0000"},
      {336, B({0x10, 0x00, 0xAB, 0xCD}), "/test_print_data_version", "10.00.abcd"},
      {340, B({0xFF, 0xFF}), "/ink_level_black", -1},
      {342, B({0x00, 0x64}), "/ink_level_yellow", 100},
      {344, B({0x80, 0x00}), "/ink_level_cyan", -32768},
      {346, B({0x7F, 0xFF}), "/ink_level_magenta", 32767},
  };
}

// Joins partial tables into one record's table. The parts are copied, as an initializer_list gives
// only const access. Order has no effect on the result, because each row is decoded on its own
// from a fresh zero payload.
std::vector<FieldCase> Concat(std::initializer_list<std::vector<FieldCase>> parts) {
  std::vector<FieldCase> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The main model's common block after the shared front (offsets 316 to 695).
std::vector<FieldCase> VemraRows() {
  // Each time row is worked out from the start of 2000: 0x00015180 is 86400 seconds and gives
  // 2000-01-02, 0x0E10 is 3600 and gives one o'clock. A zero payload already prints
  // 2000-01-01T00:00:00Z, so no row may expect that. The platen word gets one row for each named
  // bit, 1, 2, 3 and 7. Nothing covers 392 to 399 or 404 to 411, which the golden test fills with
  // bytes that must not show. Job names have 128 bytes each, followed by their id: 432 and 560,
  // then 564 and 692.
  return {
      {316, B({0x01, 0x02, 0x00, 0x03}), "/actuator_firmware_version", "1.02.0003"},
      {348, B({0xFF, 0xFE}), "/ink_level_white", -2},
      {350, B({0x01, 0x00}), "/cleaning_solution_level", 256},
      {352, B({0, 0, 0, 42}), "/auto_cleaning/prints_since_last_maintained", 42},
      {356, B({0x00, 0x01, 0x51, 0x80}), "/auto_cleaning/last_maintained_at", "2000-01-02T00:00:00Z"},
      {360, B({0xFF, 0xFF, 0xFF, 0xFF}), "/white_ink_circulation/last_maintained_at", "1999-12-31T23:59:59Z"},
      {364, B({0, 0, 0x0E, 0x10}), "/white_ink_refill/last_maintained_at", "2000-01-01T01:00:00Z"},
      {368, B({0, 0, 0, 0x3C}), "/cap_wiper/last_cleaned_at", "2000-01-01T00:01:00Z"},
      {372, B({0, 0, 1, 0}), "/cap_wiper/prints_since_last_cleaned", 256},
      {376, B({0, 0, 0, 1}), "/nozzle_guards/last_cleaned_at", "2000-01-01T00:00:01Z"},
      {380, B({0, 1, 0, 0}), "/nozzle_guards/prints_since_last_cleaned", 65536},
      {384, B({0x7F, 0xFF, 0xFF, 0xFF}), "/maintenance_unit_parts/last_cleaned_at", "2068-01-19T03:14:07Z"},
      {388, B({0, 0, 0, 9}), "/maintenance_unit_parts/prints_since_last_cleaned", 9},
      {400, B({0, 0, 0, 11}), "/mist_fan_filter/prints_since_last_replaced", 11},
      {412, B({0x80, 0, 0, 0}), "/v_rating_setting/last_updated_at", "1931-12-13T20:45:52Z"},
      {416, B({0, 0, 0, 2}), "/firing_adjustment/last_updated_at", "2000-01-01T00:00:02Z"},
      {420, B({0, 0, 0, 3}), "/platen_rolling_adjustment/last_updated_at", "2000-01-01T00:00:03Z"},
      {424, B({0, 0, 0, 4}), "/white_color_alignment/last_updated_at", "2000-01-01T00:00:04Z"},
      {428, B({0, 0, 0, 0x02}), "/platen_status/line_feeding", true},
      {428, B({0, 0, 0, 0x04}), "/platen_status/loading", true},
      {428, B({0, 0, 0, 0x08}), "/platen_status/unloading", true},
      {428, B({0, 0, 0, 0x80}), "/platen_status/stopping_at_unload_position", true},
      {432, T("front.png"), "/current_job/name", "front.png"},
      {560, B({0, 0, 0x30, 0x39}), "/current_job/job_id", 12345},
      {564, T("back.png"), "/reserved_job/name", "back.png"},
      {692, B({0xFF, 0xFF, 0xFF, 0xFE}), "/reserved_job/job_id", 4294967294u},
  };
}

// The maintenance-activity word at offset: bit n alone sets under_maintenance and
// the n-th activity, one row each.
std::vector<FieldCase> MaintenanceRows(std::size_t offset) {
  // The order is the bit order: index n names the activity of bit n, so reordering the list
  // changes what the rows claim.
  const char* activities[] = {"auto_cleaning",    "white_ink_circulation", "white_tank_agitation",
                              "closure_cleaning", "subtank_refill",        "white_ink_refill"};
  std::vector<FieldCase> rows;
  // One row for each named activity, with a single bit set, so that two swapped bits cannot cancel
  // out.
  for (int bit = 0; bit < 6; ++bit) {
    // Any nonzero word sets under_maintenance, so it belongs in each expected object.
    json expected = {{"under_maintenance", true}};
    // Stores the result of other == bit, so just one activity is true. For bit 2,
    // white_tank_agitation is true and the other five are false.
    for (int other = 0; other < 6; ++other) expected[activities[other]] = other == bit;
    // The pointer names the whole object because two of its values move together; a pointer to the
    // activity alone would fail the check that nothing else moved. The word is 64 bits and
    // big-endian, so the low bits go in the eighth byte: bit 5 is written as 32. Naming the object
    // also counts all its leaves as reached.
    rows.push_back({offset, B({0, 0, 0, 0, 0, 0, 0, 1 << bit}), "/maintaining_status", expected});
  }
  // Bits without a name still mean the printer is maintaining something.
  rows.push_back({offset, B({0x80, 0, 0, 0, 0, 0, 0, 0}), "/maintaining_status/under_maintenance", true});
  // Seven rows in all. The last sets only the top bit of the word, which moves under_maintenance
  // and no activity, so there a pointer to the single leaf is enough.
  return rows;
}

std::vector<FieldCase> VemraRealtimeTailRows() {
  // Three 32-bit values from 696 to 707, which gives the record its length of 708. The -1 row
  // shows that the first is signed. The live record uses the same offsets for other fields, so
  // these rows must not be joined with VemraLiveTailRows.
  return {
      {696, B({0xFF, 0xFF, 0xFF, 0xFF}), "/white_ink_circulation_time_until_next_run", -1},
      {700, B({0, 0, 0x0E, 0x10}), "/long_time_maintenance_time_remaining", 3600},
      {704, B({0, 0, 0, 60}), "/printing_time_remaining", 60},
  };
}

std::vector<FieldCase> VemraLiveTailRows() {
  // Begins at 704, right behind the eight-byte maintenance word at 696. The code field has 20
  // bytes and the text 18, so the two zeros left over must be dropped; the serial number has 12
  // bytes. Then come three pairs of signed 32-bit values, temperature before humidity, for
  // outside, right and left. Each pair has its own numbers, so a mix-up of sides fails. The last
  // pair ends at 759, hence the length of 760.
  return {
      {704, T("123456789012345678"), "/digits_18_code", "123456789012345678"},
      {724, T("SN-000042"), "/serial_number", "SN-000042"},
      {736, B({0xFF, 0xFF, 0xFF, 0xF6}), "/outside/temperature", -10},
      {740, B({0, 0, 0, 55}), "/outside/humidity", 55},
      {744, B({0, 0, 0, 25}), "/right_side/temperature", 25},
      {748, B({0, 0, 0, 40}), "/right_side/humidity", 40},
      {752, B({0, 0, 0, 26}), "/left_side/temperature", 26},
      {756, B({0, 0, 0, 41}), "/left_side/humidity", 41},
  };
}

TEST(StatusLayout, RealtimeStatusVemraFieldByField) {
  // 708 is the end of the last timer, 704 + 4. The tables together must reach each leaf of the
  // record, so a new field in the record needs a row here or the test fails.
  ExpectEachFieldMovesOneValue<RealtimeStatusVemra>(708, Concat({CommonRows(), VemraRows(), VemraRealtimeTailRows()}));
}

TEST(StatusLayout, LiveStatusVemraFieldByField) {
  // The maintenance rows fill the gap between the block's end at 696 and the live tail at 704.
  ExpectEachFieldMovesOneValue<LiveStatusVemra>(760, Concat({CommonRows(), VemraRows(), MaintenanceRows(696), VemraLiveTailRows()}));
}

// The older models: 316, 348, 350 and their own history to 427.
std::vector<FieldCase> OlderRealtimeRows() {
  // Up to 383 the history matches the main model's. From 384 it differs: two wiper cleaners, each
  // a time and then a count, two foam counters without a time, white before colour, and a carriage
  // speed time at 408. The times at 412 to 424 are again at the main model's offsets. At 348 and
  // 350 are two signed white levels: 0xFF00 reads as -256. The last time ends at 427, so the basic
  // record is 428 bytes long. The counts and times from 384 to 411 differ from each other, so a
  // swap of neighbours is caught.
  return {
      {316, B({0x04, 0x10, 0x00, 0x20}), "/maintenance_firmware_version", "4.10.0020"},
      {348, B({0x00, 0x0C}), "/ink_level_white_12", 12},
      {350, B({0xFF, 0x00}), "/ink_level_white_34", -256},
      {352, B({0, 0, 0, 42}), "/auto_cleaning/prints_since_last_maintained", 42},
      {356, B({0x00, 0x01, 0x51, 0x80}), "/auto_cleaning/last_maintained_at", "2000-01-02T00:00:00Z"},
      {360, B({0xFF, 0xFF, 0xFF, 0xFF}), "/white_ink_circulation/last_maintained_at", "1999-12-31T23:59:59Z"},
      {364, B({0, 0, 0x0E, 0x10}), "/white_ink_refill/last_maintained_at", "2000-01-01T01:00:00Z"},
      {368, B({0, 0, 0, 0x3C}), "/cap_wiper/last_cleaned_at", "2000-01-01T00:01:00Z"},
      {372, B({0, 0, 1, 0}), "/cap_wiper/prints_since_last_cleaned", 256},
      {376, B({0, 0, 0, 1}), "/nozzle_guards/last_cleaned_at", "2000-01-01T00:00:01Z"},
      {380, B({0, 1, 0, 0}), "/nozzle_guards/prints_since_last_cleaned", 65536},
      {384, B({0, 0, 0, 5}), "/wiper_cleaner_for_color/last_replaced_at", "2000-01-01T00:00:05Z"},
      {388, B({0, 0, 0, 6}), "/wiper_cleaner_for_color/usages_since_last_replaced", 6},
      {392, B({0, 0, 0, 7}), "/wiper_cleaner_for_white/last_replaced_at", "2000-01-01T00:00:07Z"},
      {396, B({0, 0, 0, 8}), "/wiper_cleaner_for_white/usages_since_last_replaced", 8},
      {400, B({0, 0, 0, 9}), "/flushing_foam_for_white/usages_since_last_replaced", 9},
      {404, B({0, 0, 0, 10}), "/flushing_foam_for_color/usages_since_last_replaced", 10},
      {408, B({0, 0, 0, 11}), "/carriage_speed_adjustment/last_updated_at", "2000-01-01T00:00:11Z"},
      {412, B({0x80, 0, 0, 0}), "/v_rating_setting/last_updated_at", "1931-12-13T20:45:52Z"},
      {416, B({0, 0, 0, 2}), "/firing_adjustment/last_updated_at", "2000-01-01T00:00:02Z"},
      {420, B({0, 0, 0, 3}), "/platen_rolling_adjustment/last_updated_at", "2000-01-01T00:00:03Z"},
      {424, B({0x7F, 0xFF, 0xFF, 0xFF}), "/white_color_alignment/last_updated_at", "2068-01-19T03:14:07Z"},
  };
}

// The older platen word: 0 means stopping, so any other word moves "stopping"
// too; the row names the whole platen object.
json OlderPlaten(bool operating, bool lineFeeding, bool loading, bool unloading, bool settling) {
  // stopping is fixed at false because the helper is used only for nonzero words. nlohmann turns
  // the list into an object since each element is a pair that starts with a string. With zero
  // bytes the object would have stopping true and the rest false.
  return {{"stopping", false},       {"operating", operating}, {"line_feeding", lineFeeding},
          {"loading", loading},      {"unloading", unloading}, {"settling", settling}};
}

std::vector<FieldCase> OlderExRows() {
  // Bits 0 to 4 each expect the whole object, since stopping changes along with the activity. The
  // top bit has no name, so only stopping moves and a pointer to that leaf is enough. The jobs sit
  // at the main model's offsets, and the last id ends at 695.
  return {
      {428, B({0, 0, 0, 0x01}), "/platen_status", OlderPlaten(true, false, false, false, false)},
      {428, B({0, 0, 0, 0x02}), "/platen_status", OlderPlaten(false, true, false, false, false)},
      {428, B({0, 0, 0, 0x04}), "/platen_status", OlderPlaten(false, false, true, false, false)},
      {428, B({0, 0, 0, 0x08}), "/platen_status", OlderPlaten(false, false, false, true, false)},
      {428, B({0, 0, 0, 0x10}), "/platen_status", OlderPlaten(false, false, false, false, true)},
      {428, B({0x80, 0, 0, 0}), "/platen_status/stopping", false},
      {432, T("front.png"), "/current_job/name", "front.png"},
      {560, B({0, 0, 0x30, 0x39}), "/current_job/job_id", 12345},
      {564, T("back.png"), "/reserved_job/name", "back.png"},
      {692, B({0xFF, 0xFF, 0xFF, 0xFE}), "/reserved_job/job_id", 4294967294u},
  };
}

std::vector<FieldCase> OlderLiveRows() {
  // Six cartridge slots of 20 bytes each start at 704, in the order black, yellow, cyan, magenta,
  // white12, white34: exists, status and capacity take 4 bytes each, remain takes 8. So magenta's
  // status is at 764 + 4, and a 1 in the upper half of black's remain gives 2^32 = 4294967296.
  // Single-field rows reach only some leaves; the whole-slot rows reach the rest and show that no
  // neighbour moves. Status 7 and capacity 9 are outside their tables and give an empty string.
  // After the slots come the code, the serial number and a signed temperature and humidity.
  return {
      {704, B({0, 0, 0, 1}), "/ink_cartridge_status/black/exists", true},
      {704 + 4, B({0, 0, 0, 3}), "/ink_cartridge_status/black/status", "error"},
      {704 + 8, B({0, 0, 0, 2}), "/ink_cartridge_status/black/capacity", "pouch_500cc"},
      {704 + 12, B({0, 0, 0, 1, 0, 0, 0, 0}), "/ink_cartridge_status/black/remain", 4294967296u},
      {724, B({0, 0, 1, 0}), "/ink_cartridge_status/yellow/exists", true},
      {744 + 8, B({0, 0, 0, 8}), "/ink_cartridge_status/cyan/capacity", "pouch_350cc"},
      {764 + 4, B({0, 0, 0, 1}), "/ink_cartridge_status/magenta/status", "maintenance_solution_pouch"},
      {784 + 16, B({0, 0, 0x27, 0x10}), "/ink_cartridge_status/white12/remain", 10000},
      {804 + 8, B({0, 0, 0, 4}), "/ink_cartridge_status/white34/capacity", "bulk_10l"},
      // Whole slots: exists, status, capacity, remain.
      {704, B({0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 7}), "/ink_cartridge_status/black",
       {{"exists", true}, {"status", "bulk_pouch_life_is_over"}, {"capacity", "bulk_60l"}, {"remain", 7}}},
      {724, B({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 8}), "/ink_cartridge_status/yellow",
       {{"exists", true}, {"status", "normal"}, {"capacity", "pouch_200cc"}, {"remain", 8}}},
      {744, B({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 9}), "/ink_cartridge_status/cyan",
       {{"exists", true}, {"status", "filter_pouch"}, {"capacity", "pouch_700cc"}, {"remain", 9}}},
      {764, B({0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 10}), "/ink_cartridge_status/magenta",
       {{"exists", true}, {"status", ""}, {"capacity", "bottle_2l"}, {"remain", 10}}},
      {784, B({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 11}), "/ink_cartridge_status/white12",
       {{"exists", true}, {"status", "normal"}, {"capacity", "bottle_20l"}, {"remain", 11}}},
      {804, B({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 12}), "/ink_cartridge_status/white34",
       {{"exists", true}, {"status", "normal"}, {"capacity", ""}, {"remain", 12}}},
      {824, T("ABCDEFGHIJKLMNOPQRST"), "/digits_18_code", "ABCDEFGHIJKLMNOPQRST"},
      {844, T("SN0123456789"), "/serial_number", "SN0123456789"},
      {856, B({0xFF, 0xFF, 0xFF, 0xFB}), "/temperature", -5},
      {860, B({0, 0, 0, 60}), "/humidity", 60},
  };
}

TEST(StatusLayout, RealtimeStatusFieldByField) {
  // 428 bytes: the shared front and the older history, ending before the platen word.
  ExpectEachFieldMovesOneValue<RealtimeStatus>(428, Concat({CommonRows(), OlderRealtimeRows()}));
}

TEST(StatusLayout, RealtimeStatusExFieldByField) {
  // The Ex rows add the platen word and the two jobs, 428 to 695, with no timers behind them.
  ExpectEachFieldMovesOneValue<RealtimeStatusEx>(696, Concat({CommonRows(), OlderRealtimeRows(), OlderExRows()}));
}

TEST(StatusLayout, LiveStatusFieldByField) {
  // 864 is the end of humidity at 860 + 4. The maintenance word at 696 lies between the jobs and
  // the first cartridge slot at 704.
  ExpectEachFieldMovesOneValue<LiveStatus>(
      864, Concat({CommonRows(), OlderRealtimeRows(), OlderExRows(), MaintenanceRows(696), OlderLiveRows()}));
}

// The variant model: the main model's names, two more levels, then 4 bytes on.
std::vector<FieldCase> LumboRows() {
  // Up to 351 the offsets are the main model's. The two special levels take 352 to 355, and from
  // there each row is the matching row of VemraRows plus 4: the cleaning count moves from 352 to
  // 356, the platen word from 428 to 432, the reserved job id from 692 to 696. The offsets are
  // written out, not computed, so a change to one table has to be carried over to the other by
  // hand. The stretches without rows move too, to 396 to 403 and 408 to 415. The block ends at
  // 699.
  return {
      {316, B({0x01, 0x02, 0x00, 0x03}), "/actuator_firmware_version", "1.02.0003"},
      {348, B({0xFF, 0xFE}), "/ink_level_white", -2},
      {350, B({0x01, 0x00}), "/cleaning_solution_level", 256},
      {352, B({0x00, 0x21}), "/ink_level_special1", 33},
      {354, B({0xFF, 0xFD}), "/ink_level_special2", -3},
      {356, B({0, 0, 0, 42}), "/auto_cleaning/prints_since_last_maintained", 42},
      {360, B({0x00, 0x01, 0x51, 0x80}), "/auto_cleaning/last_maintained_at", "2000-01-02T00:00:00Z"},
      {364, B({0xFF, 0xFF, 0xFF, 0xFF}), "/white_ink_circulation/last_maintained_at", "1999-12-31T23:59:59Z"},
      {368, B({0, 0, 0x0E, 0x10}), "/white_ink_refill/last_maintained_at", "2000-01-01T01:00:00Z"},
      {372, B({0, 0, 0, 0x3C}), "/cap_wiper/last_cleaned_at", "2000-01-01T00:01:00Z"},
      {376, B({0, 0, 1, 0}), "/cap_wiper/prints_since_last_cleaned", 256},
      {380, B({0, 0, 0, 1}), "/nozzle_guards/last_cleaned_at", "2000-01-01T00:00:01Z"},
      {384, B({0, 1, 0, 0}), "/nozzle_guards/prints_since_last_cleaned", 65536},
      {388, B({0x7F, 0xFF, 0xFF, 0xFF}), "/maintenance_unit_parts/last_cleaned_at", "2068-01-19T03:14:07Z"},
      {392, B({0, 0, 0, 9}), "/maintenance_unit_parts/prints_since_last_cleaned", 9},
      {404, B({0, 0, 0, 11}), "/mist_fan_filter/prints_since_last_replaced", 11},
      {416, B({0x80, 0, 0, 0}), "/v_rating_setting/last_updated_at", "1931-12-13T20:45:52Z"},
      {420, B({0, 0, 0, 2}), "/firing_adjustment/last_updated_at", "2000-01-01T00:00:02Z"},
      {424, B({0, 0, 0, 3}), "/platen_rolling_adjustment/last_updated_at", "2000-01-01T00:00:03Z"},
      {428, B({0, 0, 0, 4}), "/white_color_alignment/last_updated_at", "2000-01-01T00:00:04Z"},
      {432, B({0, 0, 0, 0x02}), "/platen_status/line_feeding", true},
      {432, B({0, 0, 0, 0x04}), "/platen_status/loading", true},
      {432, B({0, 0, 0, 0x08}), "/platen_status/unloading", true},
      {432, B({0, 0, 0, 0x80}), "/platen_status/stopping_at_unload_position", true},
      {436, T("front.png"), "/current_job/name", "front.png"},
      {564, B({0, 0, 0x30, 0x39}), "/current_job/job_id", 12345},
      {568, T("back.png"), "/reserved_job/name", "back.png"},
      {696, B({0xFF, 0xFF, 0xFF, 0xFE}), "/reserved_job/job_id", 4294967294u},
  };
}

TEST(StatusLayout, RealtimeStatusLumboFieldByField) {
  // The main model's timers plus 4, so the length is 712 where RealtimeStatusVemra has 708. The
  // rows stand inline because no other test uses them.
  ExpectEachFieldMovesOneValue<RealtimeStatusLumbo>(
      712, Concat({CommonRows(), LumboRows(),
                   {
                       {700, B({0xFF, 0xFF, 0xFF, 0xFF}), "/white_ink_circulation_time_until_next_run", -1},
                       {704, B({0, 0, 0x0E, 0x10}), "/long_time_maintenance_time_remaining", 3600},
                       {708, B({0, 0, 0, 60}), "/printing_time_remaining", 60},
                   }}));
}

TEST(StatusLayout, LiveStatusLumboFieldByField) {
  // 764 is the main live record's 760 plus 4. The maintenance word fills 700 to 707, and the tail
  // follows at 708 in the main model's order. The rows for 740 to 763 use different numbers for
  // each side, so a swapped pair shows as a wrong value or as a second value that moved.
  ExpectEachFieldMovesOneValue<LiveStatusLumbo>(
      764, Concat({CommonRows(), LumboRows(), MaintenanceRows(700),
                   {
                       {708, T("123456789012345678"), "/digits_18_code", "123456789012345678"},
                       {728, T("SN-000042"), "/serial_number", "SN-000042"},
                       {740, B({0xFF, 0xFF, 0xFF, 0xF6}), "/outside/temperature", -10},
                       {744, B({0, 0, 0, 55}), "/outside/humidity", 55},
                       {748, B({0, 0, 0, 25}), "/right_side/temperature", 25},
                       {752, B({0, 0, 0, 40}), "/right_side/humidity", 40},
                       {756, B({0, 0, 0, 26}), "/left_side/temperature", 26},
                       {760, B({0, 0, 0, 41}), "/left_side/humidity", 41},
                   }}));
}

}  // namespace
}  // namespace QzBidi
