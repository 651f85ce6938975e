// Default state of the emulated printer and the data it generates itself.
#include "printer_state.h"

#include <chrono>

#include "event_log.h"
#include "platform/bytes.h"

namespace vemra::emulator {

namespace {

// Supplies the emulated printer's starting state and the values worked out from it: clock
// readings, parts-log bytes and the device ID text. defaultPrinterState builds a state once; the
// other functions that take a state only read it and compute afresh on each call, so later changes
// show in the next result. The printer clock is derived from hostSecondsNow, so holding hostClock
// still freezes it as well.
constexpr std::int64_t kPrinterEpoch = 946684800;  // 2000-01-01 00:00:00 UTC in Unix seconds

// Firmware identifiers of each model's version list.
constexpr std::array<std::uint16_t, 15> kVemraFirmwareIds{0x0100, 0x0200, 0x0201, 0x0202, 0x0203,
                                                          0x0300, 0x0400, 0x0500, 0x0600, 0x0601,
                                                          0x0602, 0x0603, 0x0604, 0x0605, 0x0700};
constexpr std::array<std::uint16_t, 10> kOlderFirmwareIds{0x0100, 0x0200, 0x0201, 0x0300, 0x0400,
                                                          0x0500, 0x0600, 0x0601, 0x0700, 0x0800};

// The data gets its full size here, so defaultPrinterState can write at fixed offsets without
// growing it.
EepromBlock block(std::uint32_t id, std::size_t size) {
  EepromBlock b;
  b.header0 = id;
  b.header1 = 1;
  b.data.assign(size, 0);
  return b;
}

}  // namespace

std::int64_t hostSecondsNow(const PrinterState& state) {
  if (state.hostClock) return *state.hostClock;
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::uint32_t printerClockNow(const PrinterState& state) {
  // Summed in 64 bits, then cut to 32: host second 946684860 with an offset of 5 gives 65. A sum
  // below zero wraps to a large value.
  return static_cast<std::uint32_t>(hostSecondsNow(state) - kPrinterEpoch + state.clockOffset);
}

// The high byte is the type: 0x0203 belongs to type 2. A type above 0xFF matches no identifier.
bool firmwareIdBelongsToType(std::uint16_t id, std::uint32_t type) { return (id >> 8) == type; }

PrinterState defaultPrinterState(Model model) {
  PrinterState s;
  s.model = model;
  if (model == Model::Older) s.modelName = "QZX-Older";
  if (model == Model::Lumbo) s.modelName = "Lumbo";

  const std::uint32_t version = 0x01020003;  // shown as 1.02.0003
  if (model == Model::Older) {
    for (std::uint16_t id : kOlderFirmwareIds) s.firmwareVersions[id] = version;
  } else {
    // Lumbo takes this branch too, so it shares the Vemra list and the zero versions below.
    for (std::uint16_t id : kVemraFirmwareIds) s.firmwareVersions[id] = version;
    // No special heads fitted: their versions read 0, like the fourth actuator board.
    s.firmwareVersions[0x0203] = 0;
    s.firmwareVersions[0x0604] = 0;
    s.firmwareVersions[0x0605] = 0;
  }

  // The blocks the maintenance pages read: network (0x8011), positions (0x8013), V-ratings (0x8016).
  s.eeprom[0x8011] = block(0x8011, 128);
  s.eeprom[0x8013] = block(0x8013, 64);
  s.eeprom[0x8016] = block(0x8016, 448);
  // Copies the 12 bytes of ipv4 to offsets 60 to 71. This happens once; a later change of s.ipv4
  // does not reach the block by itself.
  for (std::size_t i = 0; i < 12; ++i) s.eeprom[0x8011].data[60 + i] = s.ipv4[i];
  // The same six ratings are held twice, in block bytes 432 to 437 and in vRatings, where head 2
  // with index 1 has the key 0x0201.
  for (std::size_t i = 0; i < 6; ++i) s.eeprom[0x8016].data[432 + i] = 8;
  for (std::uint16_t head = 0; head < 3; ++head)
    for (std::uint16_t index = 0; index < 2; ++index) s.vRatings[static_cast<std::uint16_t>(head << 8 | index)] = 8;

  // Times here count from 2000 like the printer clock, not from 1970: last_maintained_at is 9862
  // days of 86400 seconds.
  s.statusNumbers = {
      {"printer_status", 0x06},  // standby and ready
      {"print_direction", 6},     {"backlight", 3},
      {"screen_timeout", 2},      {"menu_timeout", 1},
      {"speaker_volume", 2},      {"temperature_in", 1},
      {"auto_cleaning_setting", 1}, {"flushing_interval", 10},
      {"flushing_volume", 2},     {"receiving_print_enabled", 1},
      {"print_button_enabled", 1}, {"total_prints", 1234},
      {"ink_level_black", 80},    {"ink_level_yellow", 75},
      {"ink_level_cyan", 70},     {"ink_level_magenta", 65},
      {"ink_level_white", 90},    {"ink_level_white_12", 90},
      {"ink_level_white_34", 88}, {"cleaning_solution_level", 50},
      {"ink_level_special1", 40}, {"ink_level_special2", 45},
      {"auto_cleaning.prints_since_last_maintained", 12},
      {"auto_cleaning.last_maintained_at", 852076800},  // 2027-01-01
      {"white_ink_circulation_time_until_next_run", 3600},
      {"long_time_maintenance_time_remaining", 86400},
      {"outside.temperature", 23}, {"outside.humidity", 45},
      {"right_side.temperature", 25}, {"right_side.humidity", 44},
      {"left_side.temperature", 25}, {"left_side.humidity", 46},
      {"temperature", 23},        {"humidity", 45},
  };

  s.eventLog = generatedEventLog();  // a day of events: three chunks
  return s;
}

std::vector<std::uint8_t> partsLogData(const PrinterState& state, std::uint32_t since, std::uint32_t count) {
  // Stored data is returned whole; since and count apply to generated entries only.
  if (!state.partsLog.empty()) return state.partsLog;
  // Generated entries of 16 bytes: time, part number, event, counter, reserved.
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  std::uint32_t written = 0;
  for (unsigned i = 0; i < state.partsLogEntries; ++i) {
    const std::uint32_t time = 852076800 + i * 3600;
    if (time < since) continue;
    // Tested after the time filter, so count limits entries written, not entries looked at. With
    // since 852084000 and count 3, entries 0 and 1 are skipped and 2, 3 and 4 are written, 48
    // bytes in all.
    if (count != 0 && written == count) break;
    w.be32(time);
    // Part numbers cycle through 1 to 6 and events through 0 to 2: entry 7 has part 2, event 1 and
    // counter 107.
    w.be16(static_cast<std::uint16_t>(1 + i % 6));
    w.be16(static_cast<std::uint16_t>(i % 3));
    w.be32(100 + i);
    w.be32(0);
    ++written;
  }
  return out;
}

// Each field ends with a semicolon and values go in unescaped, so they must not contain one. The
// default state gives MFG:Zorvane;CMD:QZX;MDL:Vemra;CLS:PRINTER;DES:Zorvane Vemra;SN:VE0000001;
std::string ieee1284DeviceId(const PrinterState& state) {
  return "MFG:" + state.manufacturer + ";CMD:QZX;MDL:" + state.modelName + ";CLS:PRINTER;DES:" +
         state.manufacturer + " " + state.modelName + ";SN:" + state.serialNumber + ";";
}

}  // namespace vemra::emulator
