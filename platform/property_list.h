// Reading one integer out of a property-list file (XML or binary), as the
// driver folder's per-model settings file holds them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vemra::platform {

// The integer value of a top-level key of a dictionary property list; none
// when the file cannot be read or parsed, or the key is missing or not an integer.
std::optional<std::int64_t> propertyListInteger(const std::string& path, const std::string& key);

}  // namespace vemra::platform
