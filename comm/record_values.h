// Small value types that status and fetch records share: IPv4 addresses and
// firmware versions as the printer sends them, and the printf-style text
// helpers that give their JSON forms.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "comm/json_text.h"
#include "comm/payload_view.h"

namespace QzBidi {

// printf into a std::string: one pass to measure, one to write.
template <typename... Args>
std::string string_printf(const char* format, Args... args) {
  const int length = std::snprintf(nullptr, 0, format, args...);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, args...);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// A 32-bit version value as "%02x.%02x.%04x": top byte, next byte, low 16 bits.
std::string string_of_version(std::uint32_t version);

// Four octets in written order, first octet first on the wire.
struct Ipv4Address {
  std::array<std::uint8_t, 4> octets{};

  Ipv4Address() = default;
  Ipv4Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) : octets{a, b, c, d} {}
  explicit Ipv4Address(const std::array<std::uint8_t, 4>& bytes) : octets(bytes) {}

  friend bool operator==(const Ipv4Address&, const Ipv4Address&) = default;
};

// Renders as the dotted decimal text, as in 192.168.0.10.
void to_json(json& j, const Ipv4Address& address);

// A component version: major and minor bytes, then a big-endian build number.
struct FirmwareVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::uint16_t build = 0;

  // Reads byte 0, byte 1 and bytes 2-3 of the view; a view of 2 or 3 bytes has
  // build 0. A view shorter than 2 bytes throws std::out_of_range.
  static FirmwareVersion From(Payload view);

  friend bool operator==(const FirmwareVersion&, const FirmwareVersion&) = default;
};

// Renders as hexadecimal major.minor.build, widths 1, 2 and 4 (1.0a.0012).
void to_json(json& j, const FirmwareVersion& version);

}  // namespace QzBidi
