// Enumeration tables and the text form of JSON results.
#include "comm/json_text.h"

namespace QzBidi {

// Rows are tried in order, so the first match wins; the view points at the row's text and is valid
// only while that text lives.
std::optional<std::string_view> EnumText(std::span<const EnumName> table, std::uint32_t value) {
  for (const EnumName& row : table) {
    if (row.value == value) return row.text;
  }
  return std::nullopt;
}

void EnumToJson(json& j, std::span<const EnumName> table, std::uint32_t value) {
  if (const auto text = EnumText(table, value)) {
    // Copied into a string, so j keeps nothing of the table.
    j = std::string(*text);
  } else {
    j = nullptr;
  }
}

std::string JsonText(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace QzBidi
