// The printer wrapper's calls, argument conversions and result parsing.
#include "apps/wizard/qzbidi_wrap.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "apps/wizard/text_categories.h"
#include "platform/bytes.h"

namespace vemra::wizard {
namespace {

using Json = nlohmann::json;

// EEPROM blocks and what the wrapper reads of them.
constexpr std::uint32_t kBlockNetwork = 0x8011;   // address, mask, gateway at 60, 64, 68
constexpr std::uint32_t kBlockPosition = 0x8013;  // position corrections from 40, every second byte
constexpr std::uint32_t kBlockVRating = 0x8016;   // six V-ratings from 432
constexpr std::size_t kAddressOffset = 60;
constexpr std::size_t kPositionOffset = 40;
// The six ratings are bytes 432 to 437, so getVRate needs a block of at least 438 bytes.
constexpr std::size_t kVRatingOffset = 432;

// The firmware-version keys in the order of the versions array.
constexpr std::array<const char*, kFirmwareVersions> kVersionKeys = {
    "main_pcb_firmware", "maintenance_pcb_firmware_color", "maintenance_pcb_firmware_white",
    "message_data",      "font_data",                      "test_print_data",
    "head_firmware_color", "head_firmware_white",          "lcd_firmware",
    "bottle_firmware"};
// A key's position here is the index of its version in the caller's array, so reordering the keys
// changes what callers read at each index.
constexpr std::array<const char*, kVemraFirmwareVersions> kVemraVersionKeys = {
    "main_pcb_firmware",     "actuator_pcb_firmware_1", "actuator_pcb_firmware_2", "actuator_pcb_firmware_3",
    "message_data",          "test_print_data",         "head_firmware_color_a",   "head_firmware_color_b",
    "head_firmware_white_a", "head_firmware_white_b",   "lcd_firmware"};

// A missing key and a value that is not a string both give an empty text, so callers cannot tell
// them apart.
std::string textOf(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The leading integer of a text (spaces, a sign, digits), or a number's value; 0 otherwise.
// Values outside long long saturate, as strtoll does for a text: the printer's
// number may be anything JSON can write, and converting a double outside the
// range is undefined.
long long integerOf(const Json& object, const char* key) {
  constexpr long long kMost = std::numeric_limits<long long>::max();
  constexpr long long kLeast = std::numeric_limits<long long>::min();
  const auto it = object.find(key);
  if (it == object.end()) return 0;
  // Unsigned comes first because the library's is_number_integer is also true for unsigned values,
  // and a large one would not fit long long. For example, 9223372036854775808 returns
  // 9223372036854775807.
  if (it->is_number_unsigned()) {
    const auto value = it->get<unsigned long long>();
    return value > static_cast<unsigned long long>(kMost) ? kMost : static_cast<long long>(value);
  }
  if (it->is_number_integer()) return it->get<long long>();
  if (it->is_number()) {
    const double value = it->get<double>();
    // NaN compares false with both limits below and would otherwise reach the cast.
    if (std::isnan(value)) return 0;
    // -2^63 and 2^63 are exact doubles; every double strictly between converts.
    if (value >= -static_cast<double>(kLeast)) return kMost;
    if (value <= static_cast<double>(kLeast)) return kLeast;
    // The cast drops the fraction toward zero: 3.9 gives 3 and -3.9 gives -3.
    return static_cast<long long>(value);
  }
  if (!it->is_string()) return 0;
  const std::string text = it->get<std::string>();
  // Parsing stops at the first character that does not fit, so "120x" gives 120 and "x" gives 0.
  return std::strtoll(text.c_str(), nullptr, 10);
}

// Object keys in the order of a text comparison that ignores case.
std::vector<std::string> sortedKeys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  // Keys that differ only in case compare equal, and std::sort does not promise an order between
  // them.
  std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      // The casts are needed because tolower is undefined for negative char values other than EOF.
      return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
  });
  return keys;
}

// Accepts a text only if all of it is one decimal int: "07" gives 7, while "7 ", "+7" and a number
// too large for int give none. A minus sign is accepted, so callers check the range themselves.
std::optional<int> wholeNumber(std::string_view text) {
  int value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Hours and minutes of a time slot, most significant byte first.
std::uint8_t hourOf(std::uint32_t time) { return static_cast<std::uint8_t>(time >> 8); }
// For 9:30, stored as 2334, the high byte gives 9 and the low byte 30. kNoTime splits into 255 and
// 255, which is what the schedule setters send for an empty slot.
std::uint8_t minuteOf(std::uint32_t time) { return static_cast<std::uint8_t>(time); }

// Shifting makes the order independent of the host's byte order: 0x01020304 gives 1, 2, 3, 4.
std::array<std::uint8_t, 4> octets(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

}  // namespace

// "09:30" gives 9 x 256 + 30 = 2334. The largest time, 23:59, gives 5947, so no valid time can
// collide with kNoTime.
std::uint32_t scheduleTime(std::string_view text) {
  // Split at the colon: a printer that writes three-digit hours (255:255 for
  // an empty slot) must not read as a time of day.
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return kNoTime;
  const auto hours = wholeNumber(text.substr(0, colon));
  // The rest after the first colon must be one number, so "09:30:00" is rejected here.
  const auto minutes = wholeNumber(text.substr(colon + 1));
  if (!hours || !minutes || *hours < 0 || *hours > 23 || *minutes < 0 || *minutes > 59) return kNoTime;
  return static_cast<std::uint32_t>(*hours * 256 + *minutes);
}

int withPrinter(const QzBidiFunctions& functions, const std::string& printer,
                const std::function<int(QzBidiWrap&)>& call, bool checkOpen) {
  // The wrapper is local, so its destructor still closes the printer if call throws.
  QzBidiWrap wrap(functions);
  const int opened = wrap.open(printer);
  int code = opened;
  // When call runs, its code replaces the open's code, even after a failed open with checkOpen
  // false.
  if (opened == 0 || !checkOpen) code = call(wrap);
  wrap.close();
  return code;
}

// Records a failure the wrapper found itself after the interface reported success, so that error()
// agrees with the returned code.
int QzBidiWrap::fail(int code) {
  err_ = {code, nullptr};
  return code;
}

// Closing first releases the handle of an earlier open. The new handle is kept whatever the code
// says, so close() releases one returned along with an error.
int QzBidiWrap::open(const std::string& printerName) {
  close();
  printer_ = fns_.open_printer(printerName.c_str(), &err_);
  return err_.code;
}

// Clearing the pointer makes a repeated close do nothing, which the destructor relies on after an
// explicit close. err_ stays as it was, so error() still describes the last operation.
void QzBidiWrap::close() {
  if (printer_) fns_.close_printer(printer_);
  printer_ = nullptr;
}

// Callers put the fetch call in the argument list, so it has finished and set err_ before this
// body tests the code. This method takes over the text and has to release it on each path.
template <typename Read>
int QzBidiWrap::readJson(char* text, Read&& read) {
  if (err_.code != 0) {
    fns_.free_string(text);
    return err_.code;
  }
  if (!text) return fail(QZBIDI_ERROR_INCORRECT_RESPONSE);
  // With exceptions turned off, malformed text yields a discarded value that is not an object, so
  // one check below covers both bad syntax and other JSON types.
  Json object = Json::parse(text, nullptr, false);
  // The parsed object owns its data, so the text can go before read runs, and no return from read
  // can leak it.
  fns_.free_string(text);
  if (!object.is_object()) return fail(QZBIDI_ERROR_INCORRECT_RESPONSE);
  return read(object);
}

int QzBidiWrap::readBlock(std::uint32_t block, std::size_t offset, std::size_t length,
                          const std::function<void(std::span<const std::uint8_t>)>& read) {
  qzbidi_eeprom_block_data_tag* record = fns_.load_eeprom_block_data(printer_, block, &err_);
  if (err_.code != 0) {
    fns_.free_eeprom_block_data(record);
    return err_.code;
  }
  int code = 0;
  // Offset is compared before subtracting so the difference cannot fall below zero. For the
  // V-ratings, a size of 437 leaves 5 bytes, fewer than the 6 needed, and fails; 438 passes.
  if (!record || !record->data || record->size < offset || record->size - offset < length) {
    code = fail(QZBIDI_ERROR_INCORRECT_RESPONSE);
  } else {
    // The span points into the record, which is released just below, so read must copy what it
    // wants to keep.
    read(std::span<const std::uint8_t>(record->data + offset, length));
  }
  fns_.free_eeprom_block_data(record);
  return code;
}

int QzBidiWrap::maintenance() {
  fns_.is_maintenance_mode_acceptable(printer_, &err_);
  return err_.code;
}

// The outputs change only when the reply parses as an object; a missing field then comes back
// empty and the result is still 0.
int QzBidiWrap::getIdentifiers(std::string& digits18, std::string& serial, std::string& mac) {
  return readJson(fns_.fetch_identifiers(printer_, &err_), [&](const Json& object) {
    digits18 = textOf(object, "digits_18_code");
    serial = textOf(object, "serial_number");
    mac = textOf(object, "mac_address");
    return 0;
  });
}

int QzBidiWrap::getVersion(int& count, std::array<std::uint32_t, kFirmwareVersions>& versions) {
  return readJson(fns_.fetch_firmware_version(printer_, &err_), [&](const Json& object) {
    // This counts the reply's keys, including ones kVersionKeys does not list, so it may differ
    // from the number of versions stored.
    count = static_cast<int>(object.size());
    for (std::size_t i = 0; i < kVersionKeys.size(); ++i) {
      const bool optional = i == kFirmwareVersions - 1;
      // The caller's element keeps its old value here, so it should be initialized before the
      // call.
      if (optional && !object.contains(kVersionKeys[i])) continue;
      versions[i] = versionValue(textOf(object, kVersionKeys[i]));
    }
    return 0;
  });
}

int QzBidiWrap::getVersion(int& count, std::array<std::uint32_t, kVemraFirmwareVersions>& versions) {
  return readJson(fns_.fetch_firmware_version_for_vemra(printer_, &err_), [&](const Json& object) {
    count = static_cast<int>(object.size());
    for (std::size_t i = 0; i < kVemraVersionKeys.size(); ++i) {
      // There is no optional key in this list: a missing one still overwrites its element, with
      // versionValue of an empty text.
      versions[i] = versionValue(textOf(object, kVemraVersionKeys[i]));
    }
    return 0;
  });
}

int QzBidiWrap::setFirmware(std::size_t n, const std::uint8_t* types, const std::uint32_t* sizes,
                            std::uint32_t version, const std::uint8_t* const* bytes) {
  std::vector<qzbidi_firmware_tag> components(n);
  // The components hold the callers' byte pointers, not copies, so those buffers must stay valid
  // during the transfer. All three arrays need n elements.
  for (std::size_t i = 0; i < n; ++i) components[i] = {types[i], 0, version, sizes[i], bytes[i]};
  fns_.update_firmware(printer_, components.data(), components.size(), &err_);
  return err_.code;
}

int QzBidiWrap::setHeadNo(const std::string& serial, int head, int index) {
  fns_.update_print_head_serial_number_with_index(printer_, head, index, serial.c_str(), &err_);
  return err_.code;
}

int QzBidiWrap::getVRate(std::uint8_t& color1, std::uint8_t& color2, std::uint8_t& white1, std::uint8_t& white2,
                         std::uint8_t& special1, std::uint8_t& special2) {
  return readBlock(kBlockVRating, kVRatingOffset, 6, [&](std::span<const std::uint8_t> b) {
    color1 = b[0], color2 = b[1], white1 = b[2], white2 = b[3], special1 = b[4], special2 = b[5];
  });
}

int QzBidiWrap::setVRate(std::uint32_t value, int head, int index) {
  // The interface wants head, index, value, while this method takes the value first. The arguments
  // are all integers, so a swap would still compile.
  fns_.update_v_rating_with_index(printer_, head, index, value, &err_);
  return err_.code;
}

int QzBidiWrap::resetColor() {
  fns_.reset_v_rating_adjustment(printer_, 0, &err_);
  return err_.code;
}

int QzBidiWrap::adujstColor(int headA, int headB) {
  fns_.update_v_rating_adjustment(printer_, 0, headA, headB, &err_);
  return err_.code;
}

int QzBidiWrap::resetFire(int resolution, int head, int index) {
  // The conditional compiles only because the three functions share one type. A head other than 0
  // or 1, negative ones included, selects the special heads.
  const auto reset = head == 0   ? fns_.reset_color_firing_adjustment_with_index
                     : head == 1 ? fns_.reset_white_firing_adjustment_with_index
                                 : fns_.reset_special_firing_adjustment_with_index;
  // The head index goes first and the resolution second: the order printers
  // in the field receive.
  reset(printer_, index, resolution, &err_);
  return err_.code;
}

int QzBidiWrap::adjustFire(int resolution, int head, int index, int c, int m, int y, int k) {
  // At resolution 1 a value of 3 is sent as 6; the resolution itself is still passed on unchanged.
  if (resolution == 1) c *= 2, m *= 2, y *= 2, k *= 2;
  // The head index goes first and the resolution second, as for the reset:
  // the order printers in the field receive.
  if (head == 0) {
    fns_.update_color_firing_adjustment_with_index(printer_, index, resolution, c, m, y, k, &err_);
  } else {
    // The white and special heads take the values in the order k, y, c, m.
    const auto update = head == 1 ? fns_.update_white_firing_adjustment_with_index
                                  : fns_.update_special_firing_adjustment_with_index;
    // With resolution 0 and c, m, y, k of 1, 2, 3, 4, the values go out as 4, 3, 1, 2.
    update(printer_, index, resolution, k, y, c, m, &err_);
  }
  return err_.code;
}

int QzBidiWrap::resetSameHead(int resolution, int head) {
  const auto reset = head == 0   ? fns_.reset_color_heads_alignment
                     : head == 1 ? fns_.reset_white_heads_alignment
                                 : fns_.reset_special_heads_alignment;
  reset(printer_, resolution, &err_);
  return err_.code;
}

int QzBidiWrap::adjustSameHead(int resolution, int head, int x) {
  const auto update = head == 0   ? fns_.update_color_heads_alignment
                      : head == 1 ? fns_.update_white_heads_alignment
                                  : fns_.update_special_heads_alignment;
  // x is sent as given for each resolution, without the doubling done in adjustFire and
  // adjustPosition.
  update(printer_, resolution, x, &err_);
  return err_.code;
}

int QzBidiWrap::adjustImpact(bool reset, int forward, int reverse) {
  if (reset) {
    fns_.reset_carriage_round_trip_misalignment_correction(printer_, &err_);
  } else {
    // Reverse goes before forward here, the opposite of this method's own parameters. Both are
    // int, so the compiler would not notice a swap.
    fns_.update_carriage_round_trip_misalignment_correction(printer_, reverse, forward, &err_);
  }
  return err_.code;
}

int QzBidiWrap::setBeltAndHead(int, int) { return 0; }

int QzBidiWrap::setBeltAndHead2(int param1, int param2, int param3, int param4) {
  fns_.update_belt_pitch_print_head_length_correction(printer_, param1, param2, param3, param4, &err_);
  return err_.code;
}

int QzBidiWrap::resetPosition(int resolution) {
  fns_.reset_white_color_alignment(printer_, resolution, &err_);
  return err_.code;
}

int QzBidiWrap::adjustPosition(int resolution, int x, int y) {
  // The doubling keeps the sign: at resolution 1, -3 is sent as -6.
  if (resolution == 1) x *= 2, y *= 2;
  fns_.update_white_color_alignment(printer_, resolution, x, y, &err_);
  return err_.code;
}

int QzBidiWrap::getPositionX(int index, std::int8_t& x) {
  // Only the low byte counts, so 256 reads slot 0 and -1 reads slot 255. Slot 3 lies at 40 + 2 x 3
  // = 46, and a stored 0xFE comes back as -2.
  const std::size_t slot = static_cast<std::uint8_t>(index);
  return readBlock(kBlockPosition, kPositionOffset + 2 * slot, 1,
                   [&](std::span<const std::uint8_t> b) { x = static_cast<std::int8_t>(b[0]); });
}

int QzBidiWrap::getIpAssign(std::uint8_t& assign) {
  const auto value = fns_.fetch_ip_address_configuration(printer_, &err_);
  // On failure the caller's value stays untouched.
  if (err_.code == 0) assign = static_cast<std::uint8_t>(value);
  return err_.code;
}

int QzBidiWrap::setIpAssign(std::uint8_t assign) {
  fns_.update_ip_address_configuration(printer_, assign, &err_);
  return err_.code;
}

std::optional<std::string> QzBidiWrap::getHostName(int& code) {
  char* text = fns_.fetch_hostname(printer_, &err_);
  std::optional<std::string> name;
  // The name is copied before the text is released below. An empty text still counts as a name;
  // only a null one does not.
  if (err_.code == 0 && text) name = text;
  fns_.free_string(text);
  // A reported success without a text becomes an incorrect response, so a code of 0 means that a
  // name is present.
  code = err_.code == 0 && !name ? fail(QZBIDI_ERROR_INCORRECT_RESPONSE) : err_.code;
  return name;
}

int QzBidiWrap::setHostName(const std::string& hostname) {
  fns_.update_hostname(printer_, hostname.c_str(), &err_);
  return err_.code;
}

int QzBidiWrap::getIpAddress(std::uint32_t& address, std::uint32_t& mask, std::uint32_t& gateway) {
  return readBlock(kBlockNetwork, kAddressOffset, 12, [&](std::span<const std::uint8_t> b) {
    // The reader advances four bytes per call, so these reads must keep the stored order: address,
    // mask, gateway.
    ByteReader r(b);
    address = r.be32();
    mask = r.be32();
    gateway = r.be32();
  });
}

int QzBidiWrap::setIpAddress(std::uint32_t address, std::uint32_t mask, std::uint32_t gateway) {
  qzbidi_ipv4_address_set_tag set{};
  const auto a = octets(address), m = octets(mask), g = octets(gateway);
  std::copy(a.begin(), a.end(), set.address);
  std::copy(m.begin(), m.end(), set.mask);
  std::copy(g.begin(), g.end(), set.gateway);
  fns_.update_ipv4_address(printer_, set, &err_);
  return err_.code;
}

int QzBidiWrap::getLog(const LogBlock& block) {
  // The interface calls back with the block as its context.
  const qzbidi_data_callback_t trampoline = [](void* context, const std::uint8_t* data, std::size_t size) {
    return (*static_cast<const LogBlock*>(context))(data, size);
  };
  // The block is passed by address, not copied, so it must live as long as the interface may call
  // back. The const_cast only satisfies the context type; the trampoline restores const.
  fns_.fetch_log(printer_, trampoline, const_cast<LogBlock*>(&block), &err_);
  return err_.code;
}

int QzBidiWrap::getLocalTime(int& first, long long& utc, long long& elapsed) {
  return readJson(fns_.fetch_local_time(printer_, &err_), [&](const Json& object) {
    // On success first is set to 0 whatever the reply holds, and elapsed receives "utc_offset". A
    // missing field gives 0.
    first = 0;
    utc = integerOf(object, "utc_time");
    elapsed = integerOf(object, "utc_offset");
    return 0;
  });
}

int QzBidiWrap::setLocalTime(std::time_t seconds) {
  fns_.update_local_time(printer_, seconds, &err_);
  return err_.code;
}

int QzBidiWrap::getCirculationSchedule(std::uint32_t& count, std::span<std::uint32_t, kCirculationEntries> times,
                                       std::span<std::uint8_t, kCirculationEntries> longFlags) {
  return readJson(fns_.fetch_circulation_schedule(printer_, &err_), [&](const Json& object) {
    // More entries than the schedule holds is not a reply of this printer.
    if (object.size() > kCirculationEntries) return fail(QZBIDI_ERROR_INCORRECT_RESPONSE);
    std::uint32_t n = 0;
    // Text order matches time order only for zero-padded hours: "9:00" sorts after "10:00". The
    // size check above keeps n within the spans.
    for (const auto& key : sortedKeys(object)) {
      const Json& kind = object[key];
      // A key that is not a time of day still takes a slot, holding kNoTime, and is included in
      // count.
      times[n] = scheduleTime(key);
      // Only the exact text "long" sets the flag; another text or type gives 0.
      longFlags[n] = kind.is_string() && kind.get<std::string>() == "long";
      ++n;
    }
    count = n;
    return 0;
  });
}

int QzBidiWrap::setCirculationSchedule(std::uint32_t count, std::span<const std::uint32_t, kCirculationEntries> times,
                                       std::span<const std::uint8_t, kCirculationEntries> longFlags) {
  qzbidi_circulation_schedule_tag schedule{};
  // Limiting comes before narrowing, since 256 would otherwise become 0 in a byte. It also keeps
  // the loop inside the entries.
  schedule.count = static_cast<std::uint8_t>(std::min<std::uint32_t>(count, kCirculationEntries));
  for (std::size_t i = 0; i < schedule.count; ++i) {
    // The interface takes 2 for long and 1 otherwise, not the 1 and 0 of the flags. Entries past
    // count stay zero.
    schedule.entries[i] = {hourOf(times[i]), minuteOf(times[i]), longFlags[i] ? 2u : 1u};
  }
  fns_.update_circulation_schedule(printer_, schedule, &err_);
  return err_.code;
}

int QzBidiWrap::getHumidifySchedule(std::uint32_t& count, std::span<std::uint32_t, kHumidifyWeekdays> starts,
                                    std::span<std::uint32_t, kHumidifyWeekdays> stops) {
  return readJson(fns_.fetch_humidify_schedule(printer_, &err_), [&](const Json& object) {
    // Both spans are cleared first because weekdays missing from the reply, or skipped below, get
    // no write in the loop.
    std::fill(starts.begin(), starts.end(), kNoTime);
    std::fill(stops.begin(), stops.end(), kNoTime);
    for (const auto& key : sortedKeys(object)) {
      // Weekdays 0 to 6 have a slot; the printer's 255 (no weekday) has none.
      const auto weekday = wholeNumber(key);
      const Json& value = object[key];
      if (!weekday || *weekday < 0 || *weekday >= static_cast<int>(kHumidifyWeekdays) || !value.is_string()) {
        continue;
      }
      const std::string times = value.get<std::string>();
      const auto comma = times.find(',');
      // Exactly one comma is required. "08:00,17:30" gives 2048 and 4382, while "08:00" alone
      // leaves the day without times.
      if (comma == std::string::npos || times.find(',', comma + 1) != std::string::npos) continue;
      const std::string start = times.substr(0, comma), stop = times.substr(comma + 1);
      // An empty half writes nothing, so ",17:30" sets only the stop. If "01" and "1" both occur,
      // the later key overwrites just the halves it has.
      if (!start.empty()) starts[*weekday] = scheduleTime(start);
      if (!stop.empty()) stops[*weekday] = scheduleTime(stop);
    }
    // The count is the number of slots, not of weekdays found in the reply.
    count = kHumidifyWeekdays;
    return 0;
  });
}

int QzBidiWrap::setHumidifySchedule(std::uint32_t count, std::span<const std::uint32_t, kHumidifyWeekdays> starts,
                                    std::span<const std::uint32_t, kHumidifyWeekdays> stops) {
  qzbidi_humidify_schedule_tag schedule{};
  schedule.count = static_cast<std::uint8_t>(std::min<std::uint32_t>(count, kHumidifyWeekdays));
  for (std::size_t d = 0; d < schedule.count; ++d) {
    // The weekday sent is the slot's position, so a count of 3 sends days 0, 1 and 2, with 255:255
    // for a day without a time.
    schedule.weekdays[d] = {static_cast<std::uint32_t>(d), hourOf(starts[d]), minuteOf(starts[d]), hourOf(stops[d]),
                            minuteOf(stops[d])};
  }
  fns_.update_humidify_schedule(printer_, schedule, &err_);
  return err_.code;
}

int QzBidiWrap::getHumidifyExtension(std::uint8_t& extension) {
  const auto value = fns_.fetch_humidify_extension(printer_, &err_);
  // As in getIpAssign, the output is written only on success, and only the value's low byte is
  // kept.
  if (err_.code == 0) extension = static_cast<std::uint8_t>(value);
  return err_.code;
}

int QzBidiWrap::setHumidifyExtension(std::uint8_t extension) {
  fns_.update_humidify_extension(printer_, extension, &err_);
  return err_.code;
}

int QzBidiWrap::executeCarriageSpeedAdjustment(bool flag) {
  fns_.execute_carriage_speed_adjustment(printer_, flag ? 1 : 0, &err_);
  return err_.code;
}

}  // namespace vemra::wizard
