// Schedule payloads and replies. An empty schedule travels as one entry whose
// time (circulation) or weekday (humidify) is 255: "nothing to do".
#include "comm/schedules.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "comm/error.h"
#include "platform/bytes.h"

namespace QzBidi::commands {
namespace {

bool validKind(std::uint32_t kind) { return kind == 1 || kind == 2; }
// Accepts 0 to 23 and 255; the values 24 to 254 are refused.
bool hourOrUnset(std::uint8_t h) { return h < 24 || h == kUnset; }
bool minuteOrUnset(std::uint8_t m) { return m < 60 || m == kUnset; }

// Both numbers are padded to two digits, so 7 and 5 give "07:05". Even two byte values of 255 need
// only seven characters and the terminator.
std::string clockText(unsigned hour, unsigned minute) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u", hour, minute);
  return text;
}

// One unset half is enough to make the whole time blank, so an hour of 8 with a minute of 255
// gives an empty string.
std::string humidifyTime(std::uint8_t hour, std::uint8_t minute) {
  return hour == kUnset || minute == kUnset ? std::string() : clockText(hour, minute);
}

}  // namespace

// The payload is the count, three zero bytes, then four bytes per entry: kind, zero, hour, minute.
// A single entry of kind 2 at 06:30 becomes 01 00 00 00 02 00 06 1E.
RequestBytes UpdateCirculationSchedule::CreateRequestPayload() const {
  Error::VerifyArgument(schedule_.count <= kCirculationSlots);
  // The count byte is 1 here, not 0, because the placeholder itself is sent as an entry.
  // ParseResponse turns the same pattern back into a count of 0.
  if (schedule_.count == 0) return {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, kUnset, kUnset};
  RequestBytes payload;
  vemra::ByteWriter w(payload);
  w.u8(schedule_.count);
  w.zeros(3);
  for (std::size_t i = 0; i < schedule_.count; ++i) {
    const auto& e = schedule_.entries[i];
    // An unset hour or minute is refused here, so a real entry can't be mistaken for the
    // placeholder of an empty schedule.
    Error::VerifyArgument(validKind(e.kind) && e.hour < 24 && e.minute < 60);
    w.u8(static_cast<std::uint8_t>(e.kind));
    w.u8(0);
    w.u8(e.hour);
    w.u8(e.minute);
  }
  return payload;
}

// The result word is at bytes 0-3, the count at byte 4 and the entries start at byte 8.
FetchCirculationSchedulePayload FetchCirculationSchedule::ParseResponse(Reply payload) const {
  Error::VerifyResponse(payload.size() >= RowOf("FetchCirculationSchedule").min_reply);
  vemra::ByteReader r(payload.span());
  FetchCirculationSchedulePayload out;
  out.result = r.be32();
  const std::uint8_t count = r.u8();
  // The count comes from the reply, so it is checked against both the array and the bytes received
  // before the loop relies on it. Three entries need 8 + 12 = 20 bytes.
  Error::VerifyResponse(count <= kCirculationSlots && payload.size() >= 8 + 4u * count);
  r.seek(8);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t kind = r.u8();
    r.u8();
    const std::uint8_t hour = r.u8();
    const std::uint8_t minute = r.u8();
    // This has to come before the range checks, which 255 would fail. Both bytes must be 255; with
    // only one of them unset the entry goes on and is refused. At whatever index it appears, the
    // whole schedule is reported as empty.
    if (hour == kUnset && minute == kUnset) {
      out.schedule.count = 0;  // the "no circulation" entry
      return out;
    }
    Error::VerifyArgument(validKind(kind));
    Error::VerifyResponse(hour < 24 && minute < 60);
    out.schedule.entries[i] = {hour, minute, kind};
  }
  // The count is set only after the last entry has passed its checks.
  out.schedule.count = count;
  return out;
}

void to_json(nlohmann::json& j, const FetchCirculationSchedulePayload& payload) {
  j = nlohmann::json::object();
  // The second bound keeps the index inside the array even if the payload carries a larger count.
  // Entries with the same time share one key, and the later one wins.
  for (std::size_t i = 0; i < payload.schedule.count && i < kCirculationSlots; ++i) {
    const auto& e = payload.schedule.entries[i];
    j[clockText(e.hour, e.minute)] = e.kind == 1 ? "normal" : e.kind == 2 ? "long" : "";
  }
}

// An 8-byte header holding the count is followed by eight bytes per entry: 1, weekday, start hour
// and minute, stop hour and minute, two zeros. Weekday 2 from 08:00 to 17:30 becomes 01 02 08 00
// 11 1E 00 00.
RequestBytes UpdateHumidifySchedule::CreateRequestPayload() const {
  Error::VerifyArgument(schedule_.count <= kHumidifySlots);
  if (schedule_.count == 0) return {0x01, 0, 0, 0, 0, 0, 0, 0, 0x01, kUnset, 0, 0, 0, 0, 0, 0};
  RequestBytes payload;
  vemra::ByteWriter w(payload);
  w.u8(schedule_.count);
  w.zeros(7);
  for (std::size_t i = 0; i < schedule_.count; ++i) {
    const auto& e = schedule_.weekdays[i];
    Error::VerifyArgument(e.weekday < 7 || e.weekday == kUnset);
    Error::VerifyResponse(hourOrUnset(e.start_hour) && minuteOrUnset(e.start_minute) && hourOrUnset(e.stop_hour) &&
                          minuteOrUnset(e.stop_minute));
    w.u8(1);
    w.u8(static_cast<std::uint8_t>(e.weekday));
    w.u8(e.start_hour);
    w.u8(e.start_minute);
    w.u8(e.stop_hour);
    w.u8(e.stop_minute);
    w.zeros(2);
  }
  return payload;
}

// Unlike the circulation reply, no count is read: every slot is decoded in turn until an unset
// weekday ends the parse.
FetchHumidifySchedulePayload FetchHumidifySchedule::ParseResponse(Reply payload) const {
  Error::VerifyResponse(payload.size() >= RowOf("FetchHumidifySchedule").min_reply);
  vemra::ByteReader r(payload.span());
  FetchHumidifySchedulePayload out;
  out.result = r.be32();
  for (std::size_t i = 0; i < kHumidifySlots; ++i) {
    // Skips the 8-byte header, the earlier entries and this entry's leading byte, so the weekday
    // is read from byte 9 for slot 0 and byte 25 for slot 2. Seeking each time also passes over
    // the two bytes that end an entry.
    r.seek(8 + 8 * i + 1);
    qzbidi_humidify_weekday_tag e{};
    e.weekday = r.u8();
    e.start_hour = r.u8();
    e.start_minute = r.u8();
    e.stop_hour = r.u8();
    e.stop_minute = r.u8();
    // Tested before the weekday range check, which 255 would fail. Slots stored earlier are hidden
    // by the count of 0.
    if (e.weekday == kUnset) {
      out.schedule.count = 0;  // the "no humidifying" entry
      return out;
    }
    Error::VerifyArgument(e.weekday < 7);
    Error::VerifyResponse(hourOrUnset(e.start_hour) && minuteOrUnset(e.start_minute) && hourOrUnset(e.stop_hour) &&
                          minuteOrUnset(e.stop_minute));
    out.schedule.weekdays[i] = e;
  }
  out.schedule.count = kHumidifySlots;
  return out;
}

void to_json(nlohmann::json& j, const FetchHumidifySchedulePayload& payload) {
  j = nlohmann::json::object();
  for (std::size_t i = 0; i < payload.schedule.count && i < kHumidifySlots; ++i) {
    const auto& e = payload.schedule.weekdays[i];
    // The comma is written even when a time is unset: weekday 3 starting at 08:00 with no stop
    // gives "3": "08:00,".
    j[std::to_string(e.weekday)] =
        humidifyTime(e.start_hour, e.start_minute) + "," + humidifyTime(e.stop_hour, e.stop_minute);
  }
}

RequestBytes UpdateHumidifyExtension::CreateRequestPayload() const {
  // The range is checked before the cast to a byte, so a larger number can't be cut down to a
  // valid setting.
  Error::VerifyArgument(setting_ >= 1 && setting_ <= 3);
  RequestBytes payload(8, 0);
  payload[0] = static_cast<std::uint8_t>(setting_);
  return payload;
}

// The setting follows the result word, at byte 4, whereas the update request carries it at byte 0.
// The result is handed on unchecked, but a setting outside 1 to 3 refuses the reply.
FetchHumidifyExtensionResponse FetchHumidifyExtension::ParseResponse(Reply payload) const {
  Error::VerifyResponse(payload.size() >= RowOf("FetchHumidifyExtension").min_reply);
  vemra::ByteReader r(payload.span());
  FetchHumidifyExtensionResponse out;
  out.result = r.be32();
  out.setting = r.u8();
  Error::VerifyResponse(out.setting >= 1 && out.setting <= 3);
  return out;
}

}  // namespace QzBidi::commands
