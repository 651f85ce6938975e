// The code-to-key tables of the firmware update program.
#include "apps/firmup/error_strings.h"

#include <array>
#include <utility>

namespace vemra::firmup {
namespace {

using KeyedCode = std::pair<int, Ids>;

// Printer refusals the operator can deal with and try again.
constexpr std::array<KeyedCode, 7> kOperationKeys = {{
    {1, Ids::IDS_ERR_MAINTE},
    {14, Ids::IDS_ERR_MAINTE},
    {15, Ids::IDS_ERR_MAINTE},
    {16, Ids::IDS_ERR_MAINTE},
    {17, Ids::IDS_ERR_MAINTE},
    {18, Ids::IDS_ERR_MAINTE},
    {1009, Ids::IDS_ERR_USB_BUSY},
}};
// Failures with a text of their own; every other code is a communication error.
constexpr std::array<KeyedCode, 6> kCommunicationKeys = {{
    {6, Ids::IDS_ERR_DEVICE},
    {7, Ids::IDS_ERR_EEPROM_WRITE},
    {1002, Ids::IDS_ERR_UNEXPECTED_ERROR},
    {1004, Ids::IDS_ERR_UNEXPECTED_ERROR},
    {1007, Ids::IDS_ERR_UNEXPECTED_ERROR},
    {1010, Ids::IDS_ERR_UNEXPECTED_ERROR},
}};

template <std::size_t N>
std::optional<Ids> keyOf(const std::array<KeyedCode, N>& table, int code) {
  for (const auto& [c, key] : table) {
    if (c == code) return key;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Ids> getOperationErrorString(int code) { return keyOf(kOperationKeys, code); }

std::optional<Ids> getCommunicationErrorString(int code) {
  if (code == 0 || getOperationErrorString(code)) return std::nullopt;
  if (const auto key = keyOf(kCommunicationKeys, code)) return key;
  return Ids::IDS_ERR_COMMU_1;
}

std::optional<Ids> getErrorString(int code) {
  if (const auto key = getOperationErrorString(code)) return key;
  if (code == kBadPackage) return Ids::IDS_ERR_NOTZWF;
  if (code == kUnsupportedPrinter) return Ids::IDS_ERR_SUPPORT;
  return getCommunicationErrorString(code);
}

}  // namespace vemra::firmup
