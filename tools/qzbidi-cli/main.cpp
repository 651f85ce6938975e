// qzbidi-cli: runs one operation of the flat printer interface on a printer
// named by print queue or network address and prints what it gave back as
// JSON on standard output; a failure prints the error record on standard
// error and exits with 1. Each subcommand is one flat function, its arguments
// read from the command line by their C types; a value that does not fit its
// type is a usage slip (exit 2), never a wrapped number sent to the printer.
// Every number of the command line goes through one strict reader; text that
// is not UTF-8 is printed as the library's own JSON prints it (U+FFFD).
#include <qzbidi.h>

#include "log_output.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// A command line that does not fit the subcommand; exit code 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---- bytes and argument types of the adapted functions ----

std::string ToHex(const std::uint8_t* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    hex += kDigits[data[i] >> 4];
    hex += kDigits[data[i] & 0x0F];
  }
  return hex;
}

// The one reader of numbers: the whole of `digits` in `base`, nothing else
// (no sign, no spaces, no prefix); none when it is not that or does not fit
// 64 bits.
std::optional<std::uint64_t> Digits(std::string_view digits, int base) {
  std::uint64_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
  if (digits.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// A numeric word of type T: decimal digits, or 0x and hex digits, with a
// minus sign first where T may be negative; range-checked before it is
// narrowed. A word that is not one is a usage slip naming it (and `what` it is).
template <typename T>
T Whole(std::string_view word, const std::string& what) {
  using Limits = std::numeric_limits<T>;
  const bool negative = Limits::is_signed && !word.empty() && word.front() == '-';
  std::string_view magnitude = negative ? word.substr(1) : word;
  int base = 10;
  if (magnitude.size() > 2 && magnitude[0] == '0' && (magnitude[1] == 'x' || magnitude[1] == 'X')) {
    magnitude.remove_prefix(2);
    base = 16;
  }
  const std::optional<std::uint64_t> value = Digits(magnitude, base);
  // The magnitude of the most negative value is one more than the largest's.
  const std::uint64_t largest = static_cast<std::uint64_t>(Limits::max()) + (negative ? 1 : 0);
  if (!value || *value > largest)
    throw UsageError(what + " is not a whole number from " + std::to_string(+Limits::min()) + " to " +
                     std::to_string(+Limits::max()) + " (decimal, or 0x hex): \"" + std::string(word) + "\"");
  if (!negative) return static_cast<T>(*value);
  return static_cast<T>(-static_cast<std::int64_t>(*value - 1) - 1);
}

Bytes FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) throw UsageError("hex text of odd length: \"" + std::string(hex) + "\"");
  Bytes bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const auto value = Digits(hex.substr(i, 2), 16);
    if (!value)
      throw UsageError("not hex: \"" + std::string(hex.substr(i, 2)) + "\" at " + std::to_string(i) + " of \"" +
                       std::string(hex) + "\"");
    bytes.push_back(static_cast<std::uint8_t>(*value));
  }
  return bytes;
}

// Data given as hex text ("010203").
struct HexData {
  Bytes bytes;
};
// Firmware components as JSON: [{"type": 1, "version": 16908292, "data": "0102"}, ...],
// each with an optional "flag" (0 when left out).
struct FirmwareComponent {
  std::uint32_t type;
  std::uint8_t flag;
  std::uint32_t version;
  Bytes image;
};
struct FirmwareList {
  std::vector<FirmwareComponent> components;
};
// An EEPROM block as load-eeprom-block-data prints it: {"data": "hex", "header": [id, word]}.
struct EepromRecord {
  std::uint32_t header[2];
  Bytes data;
};

// A log written out as the data callback was handed it, and the text that
// closes its JSON once the call has succeeded (empty after a failure).
struct WrittenLog {
  std::unique_ptr<qzbidi_cli::LogOutput> output;
  std::string closing;
};

// ---- flat functions whose arguments are pointers, counts or callbacks,
// wrapped so that every argument is one word of the command line ----
namespace adapted {

std::uint32_t start_print(qzbidi_printer_tag* printer, HexData data, qzbidi_error_tag* err) {
  return qzbidi_start_print(printer, data.bytes.data(), data.bytes.size(), err);
}

void update_firmware(qzbidi_printer_tag* printer, FirmwareList list, qzbidi_error_tag* err) {
  std::vector<qzbidi_firmware_tag> components;
  for (const FirmwareComponent& c : list.components)
    components.push_back(
        {c.type, c.flag, c.version, static_cast<std::uint32_t>(c.image.size()), c.image.data()});
  qzbidi_update_firmware(printer, components.data(), components.size(), err);
}

// {"hex": the log, "size": its bytes}.
WrittenLog fetch_log(qzbidi_printer_tag* printer, qzbidi_error_tag* err) {
  WrittenLog log{std::make_unique<qzbidi_cli::LogOutput>(R"({"hex":")"), {}};
  qzbidi_fetch_log(printer, qzbidi_cli::LogOutput::Receive, log.output.get(), err);
  if (err->code == 0) log.closing = R"(","size":)" + std::to_string(log.output->size()) + "}";
  return log;
}

// {"log": {"hex": the log, "records": its end marks}, "summary": the JSON the call returned}.
using PartsLogFetch = char* (*)(qzbidi_printer_tag*, time_t, uint32_t, qzbidi_data_callback_t, void*,
                                qzbidi_error_tag*);
WrittenLog WritePartsLog(PartsLogFetch fetch, qzbidi_printer_tag* printer, std::time_t start, std::uint32_t word,
                         qzbidi_error_tag* err) {
  WrittenLog log{std::make_unique<qzbidi_cli::LogOutput>(R"({"log":{"hex":")"), {}};
  char* summary = fetch(printer, start, word, qzbidi_cli::LogOutput::Receive, log.output.get(), err);
  const std::string text = summary ? summary : "null";
  qzbidi_free_string(summary);
  if (err->code == 0)
    log.closing = R"(","records":)" + std::to_string(log.output->endMarks()) + R"(},"summary":)" +
                  json::parse(text).dump() + "}";
  return log;
}

WrittenLog fetch_parts_log(qzbidi_printer_tag* printer, std::time_t start, std::uint32_t word,
                           qzbidi_error_tag* err) {
  return WritePartsLog(qzbidi_fetch_parts_log, printer, start, word, err);
}

WrittenLog fetch_parts_log_vemra(qzbidi_printer_tag* printer, std::time_t start, std::uint32_t word,
                                 qzbidi_error_tag* err) {
  return WritePartsLog(qzbidi_fetch_parts_log_vemra, printer, start, word, err);
}

WrittenLog ctrl_fetch_parts_log(qzbidi_printer_tag* printer, std::time_t start, std::uint32_t word,
                                qzbidi_error_tag* err) {
  return WritePartsLog(qzbidictrl_fetch_parts_log, printer, start, word, err);
}

void store_eeprom_block_data(qzbidi_printer_tag* printer, EepromRecord block, qzbidi_error_tag* err) {
  const qzbidi_eeprom_block_data_tag record{{block.header[0], block.header[1]}, block.data.size(), block.data.data(),
                                            nullptr};
  qzbidi_store_eeprom_block_data(printer, &record, err);
}

}  // namespace adapted

// ---- arguments: one command-line word per C argument ----

// Four numbers joined by dots, each read as every number is.
std::array<std::uint8_t, 4> Dotted(std::string_view text) {
  std::array<std::uint8_t, 4> out{};
  std::string_view rest = text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto dot = rest.find('.');
    if ((i + 1 < out.size()) == (dot == std::string_view::npos))
      throw UsageError("not an IPv4 address of four parts: \"" + std::string(text) + "\"");
    out[i] = Whole<std::uint8_t>(rest.substr(0, dot), "part " + std::to_string(i + 1) + " of the address \"" +
                                                          std::string(text) + "\"");
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  }
  return out;
}

json ParseJson(const char* text) {
  try {
    return json::parse(text);
  } catch (const json::exception&) {
    throw UsageError(std::string("not JSON: ") + text);
  }
}

// A whole number of a JSON argument that fits the field's C type T; anything
// else is a usage slip that names the field.
template <typename T>
T Field(const json& value, const std::string& field) {
  using Limits = std::numeric_limits<T>;
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v <= static_cast<std::uint64_t>(Limits::max())) return static_cast<T>(v);
  } else if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v >= static_cast<std::int64_t>(Limits::min()) &&
        (v < 0 || static_cast<std::uint64_t>(v) <= static_cast<std::uint64_t>(Limits::max())))
      return static_cast<T>(v);
  }
  throw UsageError(field + " is not a whole number from " + std::to_string(+Limits::min()) + " to " +
                   std::to_string(+Limits::max()) + ": " + value.dump());
}

// The entries of a schedule or the words of a record: a JSON array of `size`
// elements, else a usage slip naming what it should have been.
const json& ArrayOf(const json& value, std::size_t size, const std::string& what) {
  if (!value.is_array() || value.size() != size)
    throw UsageError(what + " is not an array of " + std::to_string(size) + " numbers: " + value.dump());
  return value;
}

template <typename T>
struct Argument;

template <typename T>
  requires std::is_integral_v<T>
struct Argument<T> {
  static constexpr const char* kHelp = std::is_same_v<T, std::time_t> ? "SECONDS"
                                       : std::is_signed_v<T>             ? "INT"
                                                                         : "UINT";
  static T Parse(const char* text) { return Whole<T>(text, "the argument"); }
};
template <>
struct Argument<const char*> {
  static constexpr const char* kHelp = "TEXT";
  static const char* Parse(const char* text) { return text; }
};
template <>
struct Argument<HexData> {
  static constexpr const char* kHelp = "HEX";
  static HexData Parse(const char* text) { return {FromHex(text)}; }
};
// The hex text under `key` of a JSON object.
Bytes HexMember(const json& object, const char* key, const std::string& what) {
  const auto member = object.find(key);
  if (member == object.end() || !member->is_string())
    throw UsageError(what + " has no \"" + key + "\" of hex text: " + object.dump());
  return FromHex(member->get<std::string>());
}

// The number under `key` of a JSON object, as Field checks it.
template <typename T>
T NumberMember(const json& object, const char* key, const std::string& what) {
  const auto member = object.find(key);
  if (member == object.end()) throw UsageError(what + " has no \"" + key + "\": " + object.dump());
  return Field<T>(*member, std::string(key) + " of " + what);
}

template <>
struct Argument<FirmwareList> {
  static constexpr const char* kHelp = R"('[{"type":T,"version":V,"data":"HEX"},...]')";
  static FirmwareList Parse(const char* text) {
    const json list = ParseJson(text);
    if (!list.is_array()) throw UsageError("firmware components are a JSON array");
    FirmwareList out;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string what = "component " + std::to_string(i + 1);
      const json& c = list[i];
      if (!c.is_object()) throw UsageError(what + " is not a JSON object: " + c.dump());
      out.components.push_back({NumberMember<std::uint32_t>(c, "type", what),
                                c.contains("flag") ? NumberMember<std::uint8_t>(c, "flag", what) : std::uint8_t{0},
                                NumberMember<std::uint32_t>(c, "version", what), HexMember(c, "data", what)});
    }
    return out;
  }
};
template <>
struct Argument<EepromRecord> {
  static constexpr const char* kHelp = R"('{"header":[ID,WORD],"data":"HEX"}')";
  static EepromRecord Parse(const char* text) {
    const json j = ParseJson(text);
    if (!j.is_object()) throw UsageError(std::string("an EEPROM block is a JSON object: ") + text);
    const json header = j.value("header", json());
    const json& words = ArrayOf(header, 2, "the block's header");
    return {{Field<std::uint32_t>(words[0], "header word 1"), Field<std::uint32_t>(words[1], "header word 2")},
            HexMember(j, "data", "the block")};
  }
};
template <>
struct Argument<qzbidi_ipv4_address_set_tag> {
  static constexpr const char* kHelp = "ADDRESS/MASK/GATEWAY";
  static qzbidi_ipv4_address_set_tag Parse(const char* text) {
    const std::string s(text);
    const auto first = s.find('/');
    const auto second = first == std::string::npos ? first : s.find('/', first + 1);
    if (second == std::string::npos) throw UsageError("not ADDRESS/MASK/GATEWAY: " + s);
    qzbidi_ipv4_address_set_tag set{};
    const auto a = Dotted(s.substr(0, first)), m = Dotted(s.substr(first + 1, second - first - 1)),
               g = Dotted(s.substr(second + 1));
    std::copy(a.begin(), a.end(), set.address);
    std::copy(m.begin(), m.end(), set.mask);
    std::copy(g.begin(), g.end(), set.gateway);
    return set;
  }
};
// A schedule's entries, a JSON array of at most `limit` arrays of numbers;
// `count` gets their number.
json ScheduleEntries(const char* text, std::size_t limit, std::uint8_t& count) {
  json entries = ParseJson(text);
  if (!entries.is_array() || entries.size() > limit)
    throw UsageError("a schedule is a JSON array of at most " + std::to_string(limit) + " entries");
  count = static_cast<std::uint8_t>(entries.size());
  return entries;
}

// Entry i's field `f` of a schedule: "hour of entry 1" and so on.
template <typename T>
T EntryField(const json& entry, std::size_t f, const char* name, std::size_t i) {
  return Field<T>(entry[f], std::string(name) + " of entry " + std::to_string(i + 1));
}

template <>
struct Argument<qzbidi_circulation_schedule_tag> {
  static constexpr const char* kHelp = "'[[HOUR,MINUTE,KIND],...]'";
  static qzbidi_circulation_schedule_tag Parse(const char* text) {
    qzbidi_circulation_schedule_tag schedule{};
    const json j = ScheduleEntries(text, std::size(schedule.entries), schedule.count);
    for (std::size_t i = 0; i < j.size(); ++i) {
      const json& e = ArrayOf(j[i], 3, "entry " + std::to_string(i + 1));
      schedule.entries[i] = {EntryField<std::uint8_t>(e, 0, "hour", i), EntryField<std::uint8_t>(e, 1, "minute", i),
                             EntryField<std::uint32_t>(e, 2, "kind", i)};
    }
    return schedule;
  }
};
template <>
struct Argument<qzbidi_humidify_schedule_tag> {
  static constexpr const char* kHelp = "'[[WEEKDAY,START_H,START_M,STOP_H,STOP_M],...]'";
  static qzbidi_humidify_schedule_tag Parse(const char* text) {
    qzbidi_humidify_schedule_tag schedule{};
    const json j = ScheduleEntries(text, std::size(schedule.weekdays), schedule.count);
    for (std::size_t i = 0; i < j.size(); ++i) {
      const json& e = ArrayOf(j[i], 5, "entry " + std::to_string(i + 1));
      schedule.weekdays[i] = {EntryField<std::uint32_t>(e, 0, "weekday", i),
                              EntryField<std::uint8_t>(e, 1, "start hour", i),
                              EntryField<std::uint8_t>(e, 2, "start minute", i),
                              EntryField<std::uint8_t>(e, 3, "stop hour", i),
                              EntryField<std::uint8_t>(e, 4, "stop minute", i)};
    }
    return schedule;
  }
};

// ---- results: JSON of each return type, heap results released ----

// What a function's text result is: JSON text of a record, or plain text (the
// serial number, the host name, the device ID), which goes out as a JSON
// string whatever it holds. Each subcommand knows which of the two it has.
enum class TextForm { Json, Plain };

json Result(char* text, TextForm form) {
  if (text == nullptr) return nullptr;
  const std::string s(text);
  qzbidi_free_string(text);
  return form == TextForm::Json ? json::parse(s) : json(s);
}
json Result(qzbidi_bytes_tag bytes) {
  const json out = {{"hex", bytes.data ? ToHex(bytes.data, bytes.size) : ""}, {"size", bytes.size}};
  qzbidi_free_bytes(bytes.data);
  return out;
}
json Result(bool value) { return value; }
json Result(std::int32_t value) { return value; }
json Result(std::uint32_t value) { return value; }
json Result(const qzbidi_ipv4_address_set_tag& set) {
  const auto dotted = [](const std::uint8_t* a) {
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
  };
  return {{"address", dotted(set.address)}, {"gateway", dotted(set.gateway)}, {"mask", dotted(set.mask)}};
}
json Result(qzbidi_eeprom_block_info_list_tag list) {
  json out = json::array();
  for (std::size_t i = 0; i < list.count; ++i)
    out.push_back({list.items[i].first, list.items[i].second, list.items[i].third});
  qzbidi_free_eeprom_block_info(list.items);
  return out;
}
json Result(qzbidi_eeprom_block_data_tag* block) {
  if (block == nullptr) return nullptr;
  const json out = {{"data", ToHex(block->data, block->size)}, {"header", {block->header[0], block->header[1]}}};
  qzbidi_free_eeprom_block_data(block);
  return out;
}
// A log is on standard output already: only its closing is left to write.
WrittenLog Result(WrittenLog log, TextForm) { return log; }
int Finish(const qzbidi_error_tag& err, const json& result);
int Finish(const qzbidi_error_tag& err, const WrittenLog& log) {
  if (err.code != 0) {
    log.output->Abandon();
    return Finish(err, nullptr);
  }
  if (!log.output->Close(log.closing)) {
    std::cerr << "qzbidi-cli: the log could not be written whole to standard output\n";
    return 1;
  }
  return 0;
}

// Results that are not text need no form.
template <typename T>
json Result(T&& result, TextForm) {
  return Result(std::forward<T>(result));
}

// JSON as the library writes it: text that is not UTF-8 (a host name the
// printer was given, a name in an error) gets U+FFFD for each bad sequence.
std::string Printed(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Prints the result, or the error record; the process's exit code.
int Finish(const qzbidi_error_tag& err, const json& result) {
  if (err.code != 0) {
    std::cerr << Printed(json{{"code", err.code}, {"what", err.what ? json(err.what) : json(nullptr)}}) << "\n";
    return 1;
  }
  std::cout << Printed(result) << "\n";
  return 0;
}

// ---- the subcommand table ----

using Runner = std::function<int(qzbidi_printer_tag*, const std::vector<const char*>&)>;

struct Operation {
  std::string name;       // the flat function's name without its prefix, dashed
  std::string arguments;  // for --help
  Runner run;
};

template <typename R, typename... Args, std::size_t... I>
int Call(R (*fn)(qzbidi_printer_tag*, Args...), TextForm form, qzbidi_printer_tag* printer,
         const std::vector<const char*>& words, std::index_sequence<I...>) {
  using Types = std::tuple<Args...>;
  std::tuple<std::tuple_element_t<I, Types>...> args{
      Argument<std::tuple_element_t<I, Types>>::Parse(words[I])...};
  qzbidi_error_tag err{0, nullptr};
  if constexpr (std::is_void_v<R>) {
    std::apply([&](auto&... a) { fn(printer, a..., &err); }, args);
    return Finish(err, json::object());
  } else {
    const auto result = Result(std::apply([&](auto&... a) { return fn(printer, a..., &err); }, args), form);
    return Finish(err, result);
  }
}

template <typename R, typename... Args>
Operation Op(std::string name, R (*fn)(qzbidi_printer_tag*, Args...), TextForm form = TextForm::Json) {
  constexpr std::size_t kWords = sizeof...(Args) - 1;
  static_assert(std::is_same_v<std::tuple_element_t<kWords, std::tuple<Args...>>, qzbidi_error_tag*>,
                "a flat function takes its error record last");
  for (char& c : name)
    if (c == '_') c = '-';
  std::string help;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((help += std::string(" ") + Argument<std::tuple_element_t<I, std::tuple<Args...>>>::kHelp), ...);
  }(std::make_index_sequence<kWords>{});
  Runner run = [fn, form, name](qzbidi_printer_tag* printer, const std::vector<const char*>& words) {
    if (words.size() != kWords)
      throw UsageError(name + " takes " + std::to_string(kWords) + " argument(s), not " + std::to_string(words.size()));
    return Call(fn, form, printer, words, std::make_index_sequence<kWords>{});
  };
  return {std::move(name), std::move(help), std::move(run)};
}

// Every printer operation of the flat interface, in the header's order.
#define FLAT(name) Op(#name, qzbidi_##name)
#define FLAT_PLAIN_TEXT(name) Op(#name, qzbidi_##name, TextForm::Plain)
#define CTRL(name) Op("ctrl_" #name, qzbidictrl_##name)
#define ADAPTED(name) Op(#name, adapted::name)
const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      FLAT_PLAIN_TEXT(get_ieee1284_device_id), FLAT(get_connection_interface), FLAT(is_maintenance_mode_acceptable),
      FLAT(get_device_info), FLAT(fetch_printer_status), FLAT(fetch_firmware_version),
      FLAT(fetch_firmware_version_for_vemra), FLAT(fetch_status), FLAT(fetch_identifiers), FLAT(fetch_local_time),
      FLAT(fetch_circulation_schedule), FLAT(fetch_humidify_schedule), FLAT(fetch_realtime_status),
      FLAT(fetch_realtime_status_ex), FLAT(fetch_realtime_status_vemra), FLAT(fetch_realtime_status_lumbo),
      FLAT(fetch_live_status), FLAT(fetch_live_status_vemra), FLAT(fetch_live_status_lumbo),
      FLAT(fetch_ink_cartridge_status), FLAT(fetch_polyester_printing_expiration_time), FLAT_PLAIN_TEXT(fetch_serial_number),
      FLAT_PLAIN_TEXT(fetch_hostname), FLAT(fetch_realtime_status_raw), FLAT(fetch_realtime_status_ex_raw),
      FLAT(fetch_realtime_status_vemra_raw), FLAT(fetch_realtime_status_lumbo_raw), FLAT(fetch_live_status_raw),
      FLAT(fetch_live_status_vemra_raw), FLAT(fetch_live_status_lumbo_raw), FLAT(fetch_ip_address_configuration),
      FLAT(fetch_humidify_extension), FLAT(fetch_ipv4_address), FLAT(update_ip_address_configuration),
      FLAT(update_ipv4_address), FLAT(update_hostname), FLAT(update_local_time), FLAT(update_circulation_schedule),
      FLAT(update_humidify_schedule), FLAT(update_humidify_extension),
      FLAT(update_polyester_printing_expiration_time), FLAT(update_print_head_serial_number),
      FLAT(update_print_head_serial_number_with_index), FLAT(update_v_rating), FLAT(update_v_rating_with_index),
      FLAT(update_v_rating_adjustment), FLAT(reset_v_rating_adjustment), FLAT(update_color_firing_adjustment),
      FLAT(reset_color_firing_adjustment), FLAT(update_white_firing_adjustment),
      FLAT(reset_white_firing_adjustment), FLAT(update_color_firing_adjustment_with_index),
      FLAT(reset_color_firing_adjustment_with_index), FLAT(update_white_firing_adjustment_with_index),
      FLAT(reset_white_firing_adjustment_with_index), FLAT(update_special_firing_adjustment_with_index),
      FLAT(reset_special_firing_adjustment_with_index), FLAT(update_white_color_alignment),
      FLAT(reset_white_color_alignment), FLAT(update_white_special_alignment), FLAT(reset_white_special_alignment),
      FLAT(update_color_heads_alignment), FLAT(update_white_heads_alignment), FLAT(update_special_heads_alignment),
      FLAT(reset_color_heads_alignment), FLAT(reset_white_heads_alignment), FLAT(reset_special_heads_alignment),
      FLAT(execute_carriage_speed_adjustment), FLAT(update_carriage_round_trip_misalignment_correction),
      FLAT(reset_carriage_round_trip_misalignment_correction),
      FLAT(update_belt_pitch_print_head_length_correction),
      FLAT(update_belt_pitch_print_head_length_correction_rolvex),
      FLAT(reset_belt_pitch_print_head_length_correction_rolvex), FLAT(emulate_pressing_push_button),
      ADAPTED(start_print), FLAT(adjust_platen_height), FLAT(drive_platen_unit), ADAPTED(update_firmware),
      ADAPTED(fetch_log), ADAPTED(fetch_parts_log), ADAPTED(fetch_parts_log_vemra), FLAT(list_eeprom_blocks),
      FLAT(load_eeprom_block_data), ADAPTED(store_eeprom_block_data), CTRL(fetch_realtime_status),
      CTRL(fetch_realtime_status_ex), CTRL(fetch_realtime_status_vemra), CTRL(fetch_realtime_status_lumbo),
      CTRL(fetch_live_status), CTRL(fetch_live_status_vemra), CTRL(fetch_live_status_lumbo),
      CTRL(fetch_realtime_status_raw), CTRL(fetch_realtime_status_ex_raw), CTRL(fetch_realtime_status_vemra_raw),
      CTRL(fetch_realtime_status_lumbo_raw), CTRL(fetch_live_status_raw), CTRL(fetch_live_status_vemra_raw),
      CTRL(fetch_live_status_lumbo_raw), CTRL(fetch_ink_cartridge_status), ADAPTED(ctrl_fetch_parts_log),
  };
  return operations;
}
#undef FLAT
#undef FLAT_PLAIN_TEXT
#undef CTRL
#undef ADAPTED

void PrintHelp(std::ostream& out) {
  out << "usage: qzbidi-cli (--net ADDRESS | --queue NAME) SUBCOMMAND [ARGUMENT...]\n"
         "Runs one flat printer function (qzbidi_NAME, or qzbidictrl_NAME for ctrl-NAME) and prints its\n"
         "result as JSON (the serial number, host name and device ID as JSON strings); on failure the\n"
         "error record goes to standard error and the exit code is 1. A command line that does not fit,\n"
         "a number outside its field's type among it, exits with 2 and sends nothing.\n"
         "Numbers are decimal digits or 0x and hex digits (a minus sign first where a value may be\n"
         "negative), nothing else; HEX is pairs of hex digits; times are seconds since 1970.\n\nsubcommands:\n";
  for (const Operation& op : Operations()) out << "  " << op.name << op.arguments << "\n";
}

int Run(int argc, char** argv) {
  const char* net = nullptr;
  const char* queue = nullptr;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string_view option(argv[i]);
    if (option == "--help" || option == "-h") {
      PrintHelp(std::cout);
      return 0;
    }
    if (option != "--net" && option != "--queue") throw UsageError("unknown option " + std::string(option));
    if (i + 1 == argc)
      throw UsageError(std::string(option) + (option == "--net" ? " needs an ADDRESS" : " needs a NAME"));
    const char*& value = option == "--net" ? net : queue;
    if (value != nullptr) throw UsageError(std::string(option) + " is given more than once");
    value = argv[++i];
  }
  if ((net == nullptr) == (queue == nullptr)) throw UsageError("give exactly one of --net ADDRESS and --queue NAME");
  if (i == argc) throw UsageError("no subcommand");
  const std::string_view name(argv[i]);
  const Operation* chosen = nullptr;
  for (const Operation& op : Operations())
    if (op.name == name) chosen = &op;
  if (chosen == nullptr) throw UsageError("unknown subcommand " + std::string(name));
  const std::vector<const char*> words(argv + i + 1, argv + argc);

  qzbidi_error_tag err{0, nullptr};
  qzbidi_printer_tag* printer = net ? qzbidi_open_network_printer(net, &err) : qzbidi_open_printer(queue, &err);
  if (printer == nullptr) return Finish(err, nullptr);
  struct Closer {
    qzbidi_printer_tag* p;
    ~Closer() { qzbidi_close_printer(p); }
  } closer{printer};
  return chosen->run(printer, words);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "qzbidi-cli: " << e.what() << "\n(qzbidi-cli --help lists the subcommands)\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "qzbidi-cli: " << e.what() << "\n";
    return 2;
  }
}
