// Reading the emulator's state file: a table of keys, each with the code that
// puts its value into the printer state.
#include "state_file.h"

#include <charconv>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vemra::emulator {
namespace {

using nlohmann::json;

// Accepts decimal or 0x-prefixed hexadecimal, so "0x0100" and "256" name the same firmware. A
// leading zero alone does not change the base: "0100" is one hundred.
std::uint16_t firmwareId(const std::string& key) {
  std::string_view text = key;
  int base = 10;
  // from_chars does not accept a 0x prefix itself, so it is removed here and the base switched.
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2), base = 16;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The number is parsed as unsigned and checked afterwards, so "65536" is refused instead of
  // wrapping to 0. Comparing `end` with the end of the text refuses trailing characters, as in
  // "12x".
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value > 0xFFFF)
    throw std::invalid_argument("firmware identifier \"" + key + "\" is not a 16-bit number");
  return static_cast<std::uint16_t>(value);
}

// Accepts six groups of exactly two hexadecimal digits with colons between them, 17 characters in
// all; anything else throws.
std::array<std::uint8_t, 6> macAddress(const std::string& text) {
  std::array<std::uint8_t, 6> out{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value, 16);
    const std::size_t used = static_cast<std::size_t>(end - (text.data() + at));
    // from_chars reads as many digits as it finds, so the count catches both "a:" (one digit) and
    // "00a" (three). At the end of the text it reports an error, which covers a trailing colon.
    if (ec != std::errc() || used != 2) throw std::invalid_argument("MAC address \"" + text + "\"");
    out[i] = static_cast<std::uint8_t>(value);
    at += 2;
    // In "00:0a:...", the first group moves `at` from 0 to 2, the colon there is skipped, and the
    // second group starts at 3. No colon is expected after the sixth.
    if (i + 1 < out.size()) {
      if (at >= text.size() || text[at] != ':') throw std::invalid_argument("MAC address \"" + text + "\"");
      ++at;
    }
  }
  if (at != text.size()) throw std::invalid_argument("MAC address \"" + text + "\"");
  return out;
}

// Changes only the members whose keys are present. A value of the wrong kind throws a json
// exception, which applyStateJson turns into std::invalid_argument naming "usb".
void applyUsb(UsbIdentity& usb, const json& settings) {
  for (const auto& [key, value] : settings.items()) {
    if (key == "vendor_id") usb.vendorId = value.get<std::uint16_t>();
    else if (key == "product_id") usb.productId = value.get<std::uint16_t>();
    else if (key == "packet_size") usb.packetSize = value.get<std::uint16_t>();
    else if (key == "languages") usb.languages = value.get<std::vector<std::uint16_t>>();
    else if (key == "endpoints_on_first_setting") usb.endpointsOnFirstSetting = value.get<bool>();
    else if (key == "device_id_length") usb.deviceIdLength = value.get<std::uint16_t>();
    else throw std::invalid_argument("unknown key \"usb." + key + "\"");
  }
}

using Setter = std::function<void(PrinterState&, const json&)>;

// Built on the first call and kept from then on. A key without a row here is rejected by
// applyStateJson, so a new setting needs its row in this table.
const std::map<std::string, Setter, std::less<>>& setters() {
  static const std::map<std::string, Setter, std::less<>> table = {
      {"manufacturer", [](PrinterState& s, const json& v) { s.manufacturer = v.get<std::string>(); }},
      {"model_name", [](PrinterState& s, const json& v) { s.modelName = v.get<std::string>(); }},
      {"serial_number", [](PrinterState& s, const json& v) { s.serialNumber = v.get<std::string>(); }},
      {"digits_18_code", [](PrinterState& s, const json& v) { s.digits18Code = v.get<std::string>(); }},
      {"host_name", [](PrinterState& s, const json& v) { s.hostName = v.get<std::string>(); }},
      {"mac_address", [](PrinterState& s, const json& v) { s.macAddress = macAddress(v.get<std::string>()); }},
      {"ip_configuration", [](PrinterState& s, const json& v) { s.ipConfiguration = v.get<std::uint32_t>(); }},
      {"humidify_extension", [](PrinterState& s, const json& v) { s.humidifyExtension = v.get<std::uint8_t>(); }},
      {"clock_offset", [](PrinterState& s, const json& v) { s.clockOffset = v.get<std::int64_t>(); }},
      {"utc_offset", [](PrinterState& s, const json& v) { s.utcOffset = v.get<std::int32_t>(); }},
      {"event_log_chunk", [](PrinterState& s, const json& v) { s.eventLogChunk = v.get<std::size_t>(); }},
      {"parts_log_entries", [](PrinterState& s, const json& v) { s.partsLogEntries = v.get<unsigned>(); }},
      {"firmware_versions",
       [](PrinterState& s, const json& v) {
         // Merges into the versions already there: identifiers not listed keep theirs. The
         // identifiers are the ones the status blocks look up, such as 0x0100 for
         // "main_firmware_version".
         for (const auto& [key, version] : v.items()) s.firmwareVersions[firmwareId(key)] = version.get<std::uint32_t>();
       }},
      {"status_numbers",
       [](PrinterState& s, const json& v) {
         // Keys are stored as given, without a check against the status layouts. An element of a
         // list field is named with its index, such as "errors_fatal[0]".
         for (const auto& [key, number] : v.items()) s.statusNumbers[key] = number.get<std::int64_t>();
       }},
      {"status_texts",
       [](PrinterState& s, const json& v) {
         // Texts are looked up before numbers when a status block is filled, so a key given in
         // both tables counts as text.
         for (const auto& [key, text] : v.items()) s.statusTexts[key] = text.get<std::string>();
       }},
      {"ink_cartridges",
       [](PrinterState& s, const json& v) {
         // The whole array is required even to change one cartridge; an empty object leaves the
         // cartridge at its position unchanged.
         if (!v.is_array() || v.size() != s.cartridges.size())
           throw std::invalid_argument("\"ink_cartridges\" needs six entries");
         for (std::size_t i = 0; i < s.cartridges.size(); ++i) {
           InkCartridge& c = s.cartridges[i];
           // value() falls back to its second argument when the key is absent, so each field left
           // out keeps what the state already had.
           c.exists = v[i].value("exists", c.exists);
           c.status = v[i].value("status", c.status);
           c.capacity = v[i].value("capacity", c.capacity);
           c.remain = v[i].value("remain", c.remain);
         }
       }},
      {"usb", [](PrinterState& s, const json& v) { applyUsb(s.usb, v); }},
  };
  return table;
}

}  // namespace

// Settings are applied one by one, so when one throws, those before it have already changed the
// state. Callers should not go on using the state after an exception.
void applyStateJson(PrinterState& state, const json& settings) {
  if (!settings.is_object()) throw std::invalid_argument("the state is not a JSON object");
  for (const auto& [key, value] : settings.items()) {
    const auto setter = setters().find(key);
    if (setter == setters().end()) throw std::invalid_argument("unknown key \"" + key + "\"");
    try {
      setter->second(state, value);
    } catch (const json::exception& e) {
      throw std::invalid_argument("\"" + key + "\": " + e.what());
    }
  }
}

void applyStateFile(PrinterState& state, const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::invalid_argument("cannot read state file " + path.string());
  // Two kinds of failure arrive here: json exceptions from malformed text, and
  // std::invalid_argument from applyStateJson. Both leave as std::invalid_argument with the path
  // in front, so callers handle one type.
  try {
    applyStateJson(state, json::parse(in));
  } catch (const json::exception& e) {
    throw std::invalid_argument(path.string() + ": " + e.what());
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(path.string() + ": " + e.what());
  }
}

}  // namespace vemra::emulator
