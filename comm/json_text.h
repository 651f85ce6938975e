// How records leave the library as JSON: enumerations through {value, text}
// tables (a value outside the table is null), and the one way a JSON value
// becomes the text handed to callers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace QzBidi {

using json = nlohmann::json;

// One row of an enumeration's text table.
struct EnumName {
  std::uint32_t value;
  std::string_view text;
};

// The table's text for value, or nothing when the value is not in the table.
std::optional<std::string_view> EnumText(std::span<const EnumName> table, std::uint32_t value);

// Sets j to the table's text for value, or to null when the printer sent a value
// the table does not know (never to the first row, as a lookup by default would).
void EnumToJson(json& j, std::span<const EnumName> table, std::uint32_t value);

// The JSON text of a result: compact, keys in ascending byte order (objects are
// ordered maps), non-ASCII text as UTF-8 without escapes. A printer text that is
// not valid UTF-8 (a job name from a foreign host) gets U+FFFD in place of each
// bad sequence instead of failing the whole fetch.
std::string JsonText(const json& value);

}  // namespace QzBidi
