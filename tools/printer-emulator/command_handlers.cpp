// Answers of the emulated printer, command by command.
#include "command_handlers.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/bytes.h"
#include "status_layouts.h"

namespace vemra::emulator {

namespace {

// Seconds from the Unix epoch to 2000-01-01 00:00 UTC (10957 days of 86400 s). setClock subtracts
// it so that host time and the printer's count start from the same point.
constexpr std::int64_t kPrinterEpoch = 946684800;

// The plain 16-byte answer: result, a second word, then eight zero bytes. Only the start-print
// answer fills the second word, with its job count.
std::vector<std::uint8_t> resultPayload(std::uint32_t result, std::uint32_t second = 0) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.be32(result);
  w.be32(second);
  w.zeros(8);
  return out;
}

// A word that does not fit wholly into the payload reads as 0 instead of throwing. Handlers rely
// on this, because a wrong payload size is only noted in the rule log and the handler still runs.
std::uint32_t be32At(std::span<const std::uint8_t> p, std::size_t offset) {
  if (offset + 4 > p.size()) return 0;
  ByteReader r(p.subspan(offset, 4));
  return r.be32();
}

std::uint8_t byteAt(std::span<const std::uint8_t> p, std::size_t offset) { return offset < p.size() ? p[offset] : 0; }

// The width is cut to the bytes present, so a short payload gives a shorter text, and an offset at
// or past the end gives an empty one.
std::string textAt(std::span<const std::uint8_t> p, std::size_t offset, std::size_t width) {
  if (offset >= p.size()) return {};
  ByteReader r(p.subspan(offset, std::min(width, p.size() - offset)));
  return r.text(r.remaining());
}

// Packs head and index into one map key: head 1, index 1 gives 0x0101. Commands without an index
// use 0, so 0x48 for head 1 and 0x31 for head 1, index 0 write the same V-rating entry.
std::uint16_t headKey(std::uint32_t head, std::uint32_t index) {
  return static_cast<std::uint16_t>((head & 0xFF) << 8 | (index & 0xFF));
}

// Uses the printer's clock, not the host's, so a time set earlier by command 0x80 also shifts
// these stamps.
void stamp(PrinterState& state, const char* key) {
  state.statusNumbers[key] = static_cast<std::int32_t>(printerClockNow(state));
}

// Bytes of an adjustment payload that name its target (resolution, head,
// index) rather than its values; the rest are the values the printer keeps.
struct AdjustmentTarget {
  std::uint16_t request;
  // Length of the leading part of the payload that goes into the storage key; 0 means that the
  // command keeps a single entry.
  std::size_t targetBytes;
  // Null when the command leaves no time stamp in the status numbers.
  const char* stampKey;
};
// answerRequest looks here before its switch, so a code listed here never reaches a case there.
// For 0x9D the two target bytes are resolution and head: each such pair keeps its own last
// payload.
constexpr std::array kAdjustments = {
    AdjustmentTarget{0x2E, 2, "firing_adjustment.last_updated_at"},
    AdjustmentTarget{0x30, 3, "firing_adjustment.last_updated_at"},
    AdjustmentTarget{0x3E, 1, "white_color_alignment.last_updated_at"},
    AdjustmentTarget{0x3F, 1, "white_color_alignment.last_updated_at"},
    AdjustmentTarget{0x6D, 0, "platen_rolling_adjustment.last_updated_at"},
    AdjustmentTarget{0x72, 0, "platen_rolling_adjustment.last_updated_at"},
    AdjustmentTarget{0x74, 1, "v_rating_setting.last_updated_at"},
    AdjustmentTarget{0x76, 0, "platen_rolling_adjustment.last_updated_at"},
    AdjustmentTarget{0x9D, 2, "white_color_alignment.last_updated_at"},
    AdjustmentTarget{0xA0, 0, nullptr},
    AdjustmentTarget{0xA1, 0, nullptr},
    AdjustmentTarget{0x35, 0, nullptr},
};

// The request must be in kCommands, since the lookup is dereferenced unchecked; answerRequest has
// established that by then. Requests with equal target bytes give equal keys, so the later one
// replaces the earlier.
std::string adjustmentKey(std::uint16_t request, std::span<const std::uint8_t> payload, std::size_t targetBytes) {
  return std::string(findCommand(request)->name) + "/" + toHex(payload.first(std::min(targetBytes, payload.size())));
}

// Value checks of the settings commands; false leaves the state unchanged
// and answers with kResultBadValue.
bool valuesAccepted(std::uint16_t code, std::span<const std::uint8_t> p, RuleLog& rules) {
  bool ok = true;
  std::string what;
  switch (code) {
    case 0x1B: ok = byteAt(p, 0) == 0 || byteAt(p, 0) == 5; what = "selector"; break;
    // These limits also bound the EEPROM write in answerRequest: head 0 to 2 and index 0 to 1 give
    // the slots 0 to 5.
    case 0x31: ok = be32At(p, 0) < 3 && be32At(p, 4) < 2 && be32At(p, 8) < 18; what = "head, index or V-rating"; break;
    case 0x48: ok = be32At(p, 0) < 2 && be32At(p, 4) < 18; what = "head or V-rating"; break;
    case 0x32: ok = be32At(p, 0) < 3 && be32At(p, 4) < 2; what = "head or index"; break;
    case 0x88: ok = be32At(p, 0) < 2; what = "head"; break;
    case 0x35: ok = byteAt(p, 0) < 2; what = "flag"; break;
    case 0x3E:
    case 0x3F: ok = byteAt(p, 0) < 2 && byteAt(p, 1) < 2; what = "resolution or reset flag"; break;
    case 0x9D: ok = byteAt(p, 0) < 2 && byteAt(p, 1) < 3 && byteAt(p, 2) < 2; what = "resolution, head or reset flag"; break;
    case 0x2E: ok = byteAt(p, 2) < 2; what = "reset flag"; break;
    case 0x30: ok = byteAt(p, 3) < 2; what = "reset flag"; break;
    case 0x6D:
    case 0x76: ok = byteAt(p, 0) < 2; what = "reset flag"; break;
    case 0x74: ok = byteAt(p, 1) < 2; what = "reset flag"; break;
    case 0x4C: ok = be32At(p, 0) < 2; what = "configuration"; break;
    // The one range here that excludes 0, so an empty payload is refused too.
    case 0x9B: ok = byteAt(p, 0) >= 1 && byteAt(p, 0) <= 3; what = "extension setting"; break;
    default: return true;
  }
  rules.check("payload_values", ok, "0x" + toHex(std::array{static_cast<std::uint8_t>(code)}) + ": " + what +
                                        " out of range in " + toHex(p));
  return ok;
}

// Checks and stores in one step: the new schedule replaces the old one as a whole, or the state
// stays as it was. The payload is a count byte, three zero bytes, then four bytes per entry: kind,
// zero, hour, minute.
bool circulationAccepted(std::span<const std::uint8_t> p, PrinterState& state, RuleLog& rules) {
  const std::size_t count = byteAt(p, 0);
  // Three entries, for example, need 4 + 3 * 4 = 16 bytes.
  const std::size_t expected = std::max<std::size_t>(8, 4 + 4 * count);
  rules.check("payload_size", p.size() == expected && count >= 1 && count <= 8,
              std::to_string(p.size()) + " bytes for " + std::to_string(count) + " entries");
  rules.check("unused_zero", byteAt(p, 1) == 0 && byteAt(p, 2) == 0 && byteAt(p, 3) == 0, "bytes 1 to 3 not zero");
  // The loop below indexes the payload directly, so it must not start unless every announced entry
  // is there. Surplus bytes are noted as a wrong size above but do not stop the update.
  if (count < 1 || count > 8 || p.size() < 4 + 4 * count) return false;
  std::vector<CirculationEntry> entries;
  bool ok = true;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 4 + 4 * i;
    const CirculationEntry e{p[at], p[at + 2], p[at + 3]};
    // Leaves the list empty and ok true, so the assignment below clears the stored schedule. The
    // marker counts only as a sole entry; among several, hour 255 fails the range check.
    if (count == 1 && e.kind == 1 && e.hour == 0xFF && e.minute == 0xFF) break;  // the empty schedule
    ok = ok && (e.kind == 1 || e.kind == 2) && e.hour < 24 && e.minute < 60 && p[at + 1] == 0;
    entries.push_back(e);
  }
  rules.check("payload_values", ok, "circulation entry out of range: " + toHex(p));
  if (ok) state.circulation = entries;
  return ok;
}

// Same pattern as circulationAccepted with a longer layout: eight head bytes, then eight per
// entry, so two entries take 24 bytes.
bool humidifyAccepted(std::span<const std::uint8_t> p, PrinterState& state, RuleLog& rules) {
  const std::size_t count = byteAt(p, 0);
  const std::size_t expected = 8 + 8 * std::max<std::size_t>(count, 1);
  rules.check("payload_size", p.size() == expected && count >= 1 && count <= 8,
              std::to_string(p.size()) + " bytes for " + std::to_string(count) + " entries");
  rules.check("unused_zero", std::all_of(p.begin() + 1, p.begin() + std::min<std::size_t>(8, p.size()),
                                         [](std::uint8_t b) { return b == 0; }),
              "bytes 1 to 7 not zero");
  // Guards the direct indexing in the loop, which reads up to byte 7 of each entry.
  if (count < 1 || count > 8 || p.size() < 8 + 8 * count) return false;
  // Hour and minute may each be 255 independently of the other; apart from that the clock runs
  // from 0:00 to 23:59.
  const auto timeOk = [](std::uint8_t h, std::uint8_t m) { return (h < 24 || h == 0xFF) && (m < 60 || m == 0xFF); };
  std::vector<HumidifyEntry> entries;
  bool ok = true;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 8 + 8 * i;
    // Skips the entry's first byte, which must be 1, and its last two, which must be 0; the check
    // below covers all three.
    const HumidifyEntry e{p[at + 1], p[at + 2], p[at + 3], p[at + 4], p[at + 5]};
    // Ends with an empty list and ok still true, which clears the stored schedule.
    if (count == 1 && e.weekday == 0xFF) break;  // the empty schedule
    ok = ok && p[at] == 1 && e.weekday < 7 && timeOk(e.startHour, e.startMinute) && timeOk(e.endHour, e.endMinute) &&
         p[at + 6] == 0 && p[at + 7] == 0;
    // A weekday may occur twice; both entries are kept, and humidifyReply later reports the last
    // one.
    entries.push_back(e);
  }
  rules.check("payload_values", ok, "humidify entry out of range: " + toHex(p));
  if (ok) state.humidify = entries;
  return ok;
}

// Layout: type, flag, two zero bytes, size at 4, version at 8, data from 12, then the checksum. A
// good component is only queued here; the running versions change in restartPrinter.
std::uint32_t storeFirmwareComponent(std::span<const std::uint8_t> p, PrinterState& state, RuleLog& rules) {
  if (p.size() < 16) {
    rules.check("firmware_component", false, "payload of " + std::to_string(p.size()) + " bytes");
    return kResultBadValue;
  }
  const std::uint32_t size = be32At(p, 4);
  // The 16 bytes are the 12-byte head and the 4-byte checksum: 100 bytes of data make a payload of
  // 116. Widening before the addition matters where size_t has 64 bits: in 32 bits a size of
  // 0xFFFFFFF0 plus 16 would wrap to 0.
  const bool sizeOk = p.size() == std::size_t{size} + 16 && size != 0;
  rules.check("payload_size", sizeOk, std::to_string(p.size()) + " bytes for a component of " + std::to_string(size));
  rules.check("unused_zero", p[2] == 0 && p[3] == 0, "bytes 2 and 3 not zero");
  const bool fieldsOk = p[0] >= 1 && p[0] <= 8 && p[1] == 0;
  rules.check("payload_values", fieldsOk, "type " + std::to_string(p[0]) + ", flag " + std::to_string(p[1]));
  // Must come before the sum, because subspan requires that the announced size really fits the
  // payload.
  if (!sizeOk || !fieldsOk) return kResultBadValue;
  const std::uint32_t sum = wordSum(p.subspan(12, size));
  const std::uint32_t sent = be32At(p, 12 + size);
  rules.check("firmware_checksum", sum == sent, "sum " + std::to_string(sum) + ", sent " + std::to_string(sent));
  if (sum != sent) return kResultChecksum;
  // Queue order matters: when one type is sent twice, the later version is applied last and wins.
  state.pendingFirmware.push_back({p[0], be32At(p, 8), size, sum});
  return 0;
}

// The order of the writes is the wire layout, 32 bytes in all; a field added or moved shifts
// everything behind it.
std::vector<std::uint8_t> printerStatusRecord(const PrinterState& state, std::uint32_t result) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.be32(result);
  w.u8(state.model == Model::Vemra ? 8 : state.model == Model::Lumbo ? 16 : 4);  // machine type
  w.u8(0);                                // optional equipment
  w.u8(1);                                // wiper sensors
  w.u8(1);
  for (int i = 0; i < 8; ++i) w.u8(1);    // ink cartridge sensors: all fitted
  w.be32(0);                              // maintenance parts error
  w.be32(0);                              // maintenance parts warning
  w.be32(0);                              // error on the panel
  w.be32(0);                              // system status flag
  return out;
}

// Carries no count. Each board takes 16 bytes after the result word, so three boards give 4 + 48 =
// 52 bytes and a reader must work out the number from the length.
std::vector<std::uint8_t> firmwareVersionList(const PrinterState& state, std::uint32_t result) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.be32(result);
  for (const auto& [id, version] : state.firmwareVersions) {
    w.be16(id);
    w.be16(0);
    w.be32(version);
    w.zeros(8);
  }
  return out;
}

// A 16-byte head with the block count in byte 4, then 16 bytes per block. Contents are left out;
// command 0x1C fetches them one block at a time.
std::vector<std::uint8_t> eepromList(const PrinterState& state) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.be32(0);
  w.u8(static_cast<std::uint8_t>(state.eeprom.size()));
  w.zeros(11);
  for (const auto& [id, block] : state.eeprom) {
    w.be32(id);
    w.be32(static_cast<std::uint32_t>(block.data.size()));
    w.be32(block.header1);
    w.be32(0);
  }
  return out;
}

std::vector<std::uint8_t> eepromLoad(const PrinterState& state, std::uint32_t id) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  const auto it = state.eeprom.find(id);
  if (it == state.eeprom.end()) {
    // The result and 20 zero bytes make 24 bytes, the length that a found block with no data would
    // also have.
    w.be32(kResultUnknownBlock);
    w.zeros(20);
    return out;
  }
  w.be32(0);
  w.be32(0);
  w.be32(it->second.header0);
  w.be32(it->second.header1);
  w.be32(static_cast<std::uint32_t>(it->second.data.size()));
  w.bytes(it->second.data);
  // The checksum is computed from the stored data at each load, so direct edits of a block, such
  // as those by 0x31 and 0x41, need no checksum update.
  w.be32(wordSum(it->second.data));
  return out;
}

// Takes the id at 0, a second header word at 4, the size at 8, data from 12 and the checksum
// behind it. Unlike a firmware component, a block of size 0 is allowed.
std::uint32_t eepromStore(std::span<const std::uint8_t> p, PrinterState& state, RuleLog& rules) {
  const std::uint32_t n = be32At(p, 8);
  const bool sizeOk = p.size() >= 16 && p.size() == std::size_t{n} + 16;
  rules.check("payload_size", sizeOk, std::to_string(p.size()) + " bytes for a block of " + std::to_string(n));
  if (!sizeOk) return kResultBadValue;
  const auto data = p.subspan(12, n);
  const std::uint32_t sum = wordSum(data);
  const std::uint32_t sent = be32At(p, 12 + n);
  rules.check("eeprom_checksum", sum == sent, "sum " + std::to_string(sum) + ", sent " + std::to_string(sent));
  if (sum != sent) return kResultChecksum;
  // The lookup inserts an id it does not know, so it has to follow the size and checksum tests;
  // otherwise a refused request would leave an empty block behind.
  EepromBlock& block = state.eeprom[be32At(p, 0)];
  block.header0 = be32At(p, 0);
  block.header1 = be32At(p, 4);
  block.data.assign(data.begin(), data.end());
  return 0;
}

// The serial number field is 18 bytes wide here but 12 in partsLogReply.
std::vector<std::uint8_t> identifiers(const PrinterState& state) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.be32(0);
  w.text(state.digits18Code, 18);
  w.text(state.serialNumber, 18);
  w.bytes(state.macAddress);
  return out;
}

std::vector<std::uint8_t> circulationReply(const PrinterState& state) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.be32(0);
  // An empty schedule goes out as one entry with hour and minute 255, the same form
  // circulationAccepted reads as empty.
  if (state.circulation.empty()) {
    w.u8(1);
    w.zeros(3);
    w.bytes(std::array<std::uint8_t, 4>{1, 0, 0xFF, 0xFF});
    return out;
  }
  w.u8(static_cast<std::uint8_t>(state.circulation.size()));
  w.zeros(3);
  for (const CirculationEntry& e : state.circulation) {
    w.u8(e.kind);
    w.u8(0);
    w.u8(e.hour);
    w.u8(e.minute);
  }
  return out;
}

// The reply has a fixed length of 8 + 7 * 8 = 64 bytes, however many entries were set.
std::vector<std::uint8_t> humidifyReply(const PrinterState& state) {
  // Always seven weekday entries: one with weekday 255 reads as "no schedule".
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.be32(0);
  w.zeros(4);
  for (std::uint8_t day = 0; day < 7; ++day) {
    HumidifyEntry e{day};
    if (state.humidify.empty()) {
      // Only the first entry carries the 255 marker; the other six keep their own weekday.
      e.weekday = day == 0 ? 0xFF : day;
    } else {
      // The loop runs on after a match, so the last entry for a weekday wins. A day without one
      // keeps the defaults of HumidifyEntry.
      for (const HumidifyEntry& set : state.humidify)
        if (set.weekday == day) e = set;
    }
    w.u8(0);
    w.u8(e.weekday);
    w.u8(e.startHour);
    w.u8(e.startMinute);
    w.u8(e.endHour);
    w.u8(e.endMinute);
    w.zeros(2);
  }
  return out;
}

std::vector<std::uint8_t> localTimeReply(const PrinterState& state) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.be32(0);
  w.be32(printerClockNow(state));
  const std::int32_t offset = state.utcOffset;
  // Negating in 64 bits avoids the overflow that the lowest 32-bit value would cause. An offset of
  // -12600 s is sent as sign 1, then 3, 30 and 0 for hours, minutes and seconds.
  const std::uint32_t magnitude = static_cast<std::uint32_t>(offset < 0 ? -static_cast<std::int64_t>(offset) : offset);
  w.u8(offset < 0 ? 1 : 0);
  w.u8(static_cast<std::uint8_t>(magnitude / 3600));
  w.u8(static_cast<std::uint8_t>(magnitude / 60 % 60));
  w.u8(static_cast<std::uint8_t>(magnitude % 60));
  return out;
}

std::vector<std::uint8_t> polyesterReply(const PrinterState& state) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  // Read once, so that the time sent and the expired flag below agree even when a second passes in
  // between.
  const std::uint32_t now = printerClockNow(state);
  w.be32(0);
  w.be32(state.polyesterExpiration);
  w.be32(now);
  // An expiration of 0 means none is set and never counts as expired; otherwise the flag is 1 from
  // the very second of expiration.
  w.u8(state.polyesterExpiration != 0 && now >= state.polyesterExpiration ? 1 : 0);
  w.zeros(3);
  return out;
}

std::vector<std::uint8_t> inkCartridges(const PrinterState& state) {
  std::vector<std::uint8_t> out(124, 0);
  // The first four bytes stay 0 as the result. At 20 bytes each, 124 bytes have room for six
  // cartridges, the last starting at 104.
  for (std::size_t i = 0; i < state.cartridges.size(); ++i) writeCartridge(out, 4 + 20 * i, state.cartridges[i]);
  return out;
}

// Stores a difference to the host clock rather than a time, so the printer's clock keeps running.
// With a UTC offset of 3600, a value of 5000 and the host at 1000 s after the printer epoch, the
// offset becomes 5000 - 3600 - 1000 = 400.
void setClock(PrinterState& state, std::uint32_t localSince2000) {
  // The value is the printer's local wall-clock time; its zone is utcOffset.
  state.clockOffset = (static_cast<std::int64_t>(localSince2000) - state.utcOffset) - (hostSecondsNow(state) - kPrinterEpoch);
}

}  // namespace

// Only records what it finds; the caller goes on with the request either way. Variable-size
// commands are skipped because their handlers know the length.
void checkPayloadLayout(const CommandSpec& spec, std::span<const std::uint8_t> payload, RuleLog& rules) {
  if (spec.payloadSize == kVariableSize) return;
  rules.check("payload_size", payload.size() == spec.payloadSize,
              std::string(spec.name) + ": " + std::to_string(payload.size()) + " bytes, " +
                  std::to_string(spec.payloadSize) + " expected");
  bool zero = true;
  for (std::size_t i = 0; i < payload.size(); ++i) {
    // The test for 32 must come first, since shifting a 32-bit mask by 32 or more is undefined.
    // Bytes from 32 on count as unused. A mask of 0x0F lets just bytes 0 to 3 be nonzero.
    const bool used = i < 32 && (spec.usedBytes >> i & 1u);
    if (!used && payload[i] != 0) zero = false;
  }
  rules.check("unused_zero", zero, std::string(spec.name) + ": unused bytes not zero in " + toHex(payload));
}

// The head takes 16 bytes including the result word; the size field counts the data alone.
Record eventLogChunk(std::uint32_t sequence, std::span<const std::uint8_t> data, bool last) {
  Record r{kLogChunkReply, {}};
  ByteWriter w(r.payload);
  w.be32(0);
  w.be32(sequence);
  w.be32(static_cast<std::uint32_t>(data.size()));
  w.u8(last ? 1 : 0);
  w.zeros(3);
  w.bytes(data);
  return r;
}

std::vector<Record> eventLogChunks(const PrinterState& state) {
  std::vector<Record> out;
  // A configured chunk size of 0 would never advance the offset and the loop would not end.
  const std::size_t chunk = std::max<std::size_t>(1, state.eventLogChunk);
  const std::size_t total = state.eventLog.size();
  std::uint32_t sequence = 0;
  std::size_t offset = 0;
  // Runs at least once, so an empty log still yields one record with size 0 and the last flag set.
  do {
    const std::size_t n = std::min(chunk, total - offset);
    // A log of 250 bytes in chunks of 100 gives 100, 100 and 50 with the flag on the third. At
    // exactly 200 bytes the second chunk is flagged and no empty one follows.
    out.push_back(eventLogChunk(sequence++, std::span(state.eventLog).subspan(offset, n), offset + n >= total));
    offset += n;
  } while (offset < total);
  return out;
}

// The two zero bytes bring the 18-character code to a 4-byte boundary: 4 + 18 + 2 + 12 bytes
// precede the log data.
std::vector<std::uint8_t> partsLogReply(const PrinterState& state, std::uint32_t since, std::uint32_t count) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.be32(0);
  w.text(state.digits18Code, 18);
  w.zeros(2);
  w.text(state.serialNumber, 12);
  w.bytes(partsLogData(state, since, count));
  return out;
}

void restartPrinter(PrinterState& state) {
  for (const FirmwareComponent& c : state.pendingFirmware) {
    // A board that is not fitted reports version 0 and takes no firmware.
    for (auto& [id, version] : state.firmwareVersions)
      if (firmwareIdBelongsToType(id, c.type) && version != 0) version = c.version;
  }
  // Without this, a second restart would apply the same components again over versions changed
  // since.
  state.pendingFirmware.clear();
}

// A request passes the table lookup, the layout check, the maintenance refusal, the adjustment
// table and then the switch; the first that answers ends it. An unknown code or a firmware
// component gets no record at all.
std::vector<Record> answerRequest(const Record& request, PrinterState& state, RuleLog& rules, JobContext& job) {
  const std::optional<std::uint32_t> refusedWith = job.refusedWith;
  const std::uint16_t code = request.code;
  const auto spec = findCommand(code);
  rules.check("known_code", spec.has_value(), "request 0x" + toHex(std::array{static_cast<std::uint8_t>(code >> 8),
                                                                              static_cast<std::uint8_t>(code)}));
  if (!spec) return {};
  const std::span<const std::uint8_t> p = request.payload;
  checkPayloadLayout(*spec, p, rules);

  // Uses the reply code from the command table. The commands whose code depends on content or
  // model, 0x1B and 0x97, build their record themselves.
  const auto reply = [&](std::vector<std::uint8_t> payload) {
    return std::vector<Record>{Record{spec->reply, std::move(payload)}};
  };
  // Stands ahead of every handler so that a refused job cannot change the state.
  if (spec->maintenance && refusedWith && code != kMaintenanceModeRequest) {
    if (spec->answer == Answer::NoReply) return {};
    // The refusal carries the code the successful answer would have had: 0x04 for the firmware
    // versions, selector 5, instead of the printer status code.
    const std::uint16_t replyCode = code == 0x1B && byteAt(p, 0) == 5 ? 0x04 : spec->reply;
    return {Record{replyCode, resultPayload(*refusedWith)}};
  }

  for (const AdjustmentTarget& a : kAdjustments) {
    if (a.request != code) continue;
    if (!valuesAccepted(code, p, rules)) return reply(resultPayload(kResultBadValue));
    // Keeps the whole payload, target bytes and reset flag included, not just the values.
    state.adjustments[adjustmentKey(code, p, a.targetBytes)] = request.payload;
    if (a.stampKey) stamp(state, a.stampKey);
    return reply(resultPayload(0));
  }

  switch (code) {
    case kMaintenanceModeRequest:
      // Nothing in this function sets refusedWith; the caller must fill it before passing this
      // record in for the refusal to show here.
      return reply(resultPayload(refusedWith.value_or(0)));
    case 0x1B:
      if (!valuesAccepted(code, p, rules)) return reply(resultPayload(kResultBadValue));
      if (byteAt(p, 0) == 5) return {Record{0x04, firmwareVersionList(state, 0)}};
      return {Record{0x00, printerStatusRecord(state, 0)}};
    case kFirmwareComponent:
      // Keeps the first failure: a later bad component does not overwrite it, and a later good one
      // does not clear it.
      if (const std::uint32_t result = storeFirmwareComponent(p, state, rules); result != 0 && job.transferResult == 0)
        job.transferResult = result;
      return {};
    case 0x17:
      return reply(resultPayload(eepromStore(p, state, rules)));
    case 0x1C:
      return reply(eepromLoad(state, be32At(p, 0)));
    case 0x23:
      return eventLogChunks(state);
    case 0x31:
    case 0x48: {
      if (!valuesAccepted(code, p, rules)) return reply(resultPayload(kResultBadValue));
      const std::uint32_t head = be32At(p, 0);
      // 0x48 has no index word: its rating sits at offset 4 and goes to index 0. Head 2 can be
      // reached only through 0x31.
      const std::uint32_t index = code == 0x31 ? be32At(p, 4) : 0;
      const std::uint32_t rating = code == 0x31 ? be32At(p, 8) : be32At(p, 4);
      state.vRatings[headKey(head, index)] = rating;
      // Block 0x8016 holds the six V-ratings at 432: colour 1, 2, white 1, 2, special 1, 2.
      auto& block = state.eeprom[0x8016];
      // Keeps the block in step with vRatings, so that loading it shows the new value. Head 1,
      // index 1 lands at 432 + 2 + 1 = 435, white 2. A block too short for all six is left alone.
      if (block.data.size() >= 438) block.data[432 + head * 2 + index] = static_cast<std::uint8_t>(rating);
      stamp(state, "v_rating_setting.last_updated_at");
      return reply(resultPayload(0));
    }
    case 0x32:
    case 0x88: {
      if (!valuesAccepted(code, p, rules)) return reply(resultPayload(kResultBadValue));
      const std::uint32_t head = be32At(p, 0);
      const std::uint32_t index = code == 0x32 ? be32At(p, 4) : 0;
      // Without the index word of 0x32 the eight serial characters of 0x88 start at 4 instead of
      // 8.
      state.headSerials[headKey(head, index)] = textAt(p, code == 0x32 ? 8 : 4, 8);
      return reply(resultPayload(0));
    }
    case 0x41: {
      // A short payload overwrites only the leading bytes and leaves the rest of the old setting.
      std::copy_n(p.begin(), std::min<std::size_t>(12, p.size()), state.ipv4.begin());
      auto& block = state.eeprom[0x8011];
      // Mirrors the address bytes into bytes 60 to 71 of the block, hence the minimum of 72, so
      // that a block load agrees with the state.
      if (block.data.size() >= 72) std::copy(state.ipv4.begin(), state.ipv4.end(), block.data.begin() + 60);
      return reply(resultPayload(0));
    }
    case 0x4A:
      state.hostName = textAt(p, 0, 32);
      return reply(resultPayload(0));
    case 0x4B: {
      std::vector<std::uint8_t> out;
      ByteWriter w(out);
      w.be32(0);
      w.text(state.hostName, 32);
      return reply(out);
    }
    case 0x4C:
      if (!valuesAccepted(code, p, rules)) return reply(resultPayload(kResultBadValue));
      state.ipConfiguration = be32At(p, 0);
      return reply(resultPayload(0));
    case 0x4D: {
      std::vector<std::uint8_t> out;
      ByteWriter w(out);
      w.be32(0);
      w.be32(state.ipConfiguration);
      return reply(out);
    }
    case 0x55:
      return reply(eepromList(state));
    case 0x6C:
      return reply(identifiers(state));
    case 0x80:
      setClock(state, be32At(p, 0));
      return reply(resultPayload(0));
    case 0x81:
      return reply(localTimeReply(state));
    case 0x82:
      return reply(resultPayload(circulationAccepted(p, state, rules) ? 0 : kResultBadValue));
    case 0x83:
      return reply(circulationReply(state));
    case 0x89:
      state.lastStartPrint = request.payload;
      // Incremented before use, so the second word already counts this job.
      return reply(resultPayload(0, ++state.startPrintCount));
    case 0x8E:
      return reply(inkCartridges(state));
    case 0x91:
      state.polyesterExpiration = be32At(p, 0);
      state.polyesterSetAt = be32At(p, 4);
      return reply(resultPayload(0));
    case 0x92:
      return reply(polyesterReply(state));
    case 0x97: {
      // The reply code in the command table holds for one model only; the others answer with 0x61.
      const std::uint16_t replyCode = state.model == Model::Vemra ? 0x70 : 0x61;
      return {Record{replyCode, partsLogReply(state, be32At(p, 0), be32At(p, 4))}};
    }
    case 0x99:
      return reply(resultPayload(humidifyAccepted(p, state, rules) ? 0 : kResultBadValue));
    case 0x9A:
      return reply(humidifyReply(state));
    case 0x9B:
      if (!valuesAccepted(code, p, rules)) return reply(resultPayload(kResultBadValue));
      state.humidifyExtension = byteAt(p, 0);
      return reply(resultPayload(0));
    case 0x9C: {
      std::vector<std::uint8_t> out;
      ByteWriter w(out);
      w.be32(0);
      w.u8(state.humidifyExtension);
      w.zeros(3);
      return reply(out);
    }
    case 0xA2:
      state.lastPushButton = byteAt(p, 0);
      return reply(resultPayload(0));
    default:
      break;
  }
  if (spec->answer == Answer::Status) {
    // No status request has a case in the switch, so they all arrive here, and the block gets the
    // layout's own size.
    const StatusLayout layout = jobStatusLayout(code);
    return reply(buildStatusBlock(layout, state, layoutInfo(layout).size));
  }
  // A command added to the table without a case, an adjustment row or a status answer ends here:
  // it is acknowledged with 0 and changes nothing.
  return reply(resultPayload(0));
}

// The state is const, so any counting of configuration requests is up to the caller. The spec must
// belong to the request, as no code is checked here.
std::vector<std::uint8_t> answerControl(const ControlSpec& spec, std::span<const std::uint8_t> payload,
                                        const PrinterState& state) {
  switch (spec.answer) {
    case ControlAnswer::Status:
      // The size comes from the port's table because it can differ from the job reply: the Vemra
      // realtime block is 720 bytes here and 708 there.
      return buildStatusBlock(spec.layout, state, spec.replySize);
    case ControlAnswer::InkCartridges:
      return inkCartridges(state);
    case ControlAnswer::PartsLog:
      return partsLogReply(state, be32At(payload, 0), be32At(payload, 4));
    case ControlAnswer::Configure:
      // Four zero bytes, or eight for 0xFF, as its table row asks.
      return std::vector<std::uint8_t>(spec.replySize, 0);  // result 0
  }
  // Every listed answer returns above; this covers a value outside the enumeration.
  return {};
}

}  // namespace vemra::emulator
