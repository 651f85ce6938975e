// String descriptors: length and type first, then the whole descriptor, its
// UTF-16LE units turned into UTF-8 one by one (a valid surrogate pair as one
// character, so that text outside the basic plane stays valid UTF-8).
#include "comm/usb/string_descriptor.h"

#include <array>
#include <cstring>

namespace QzBidi::usb {
namespace {

using namespace vemra::platform::usb_result;

// Reads a string descriptor in two control requests, the first for the length byte and the second
// for that many bytes, and converts the units to UTF-8 in a caller's buffer. requestString builds
// each request, and encode does the bit work for single units and joined surrogate pairs alike.
// ReadString ties the parts together: it asks FirstLanguage for a language, reads the text in it
// and returns a string. No state is kept between calls, so each ReadString with a nonzero index
// asks for the language list again.
constexpr std::uint8_t kGetDescriptor = 0x06;
constexpr std::uint8_t kDeviceToHostStandard = 0x80;
constexpr std::uint8_t kStringDescriptorType = 3;
constexpr std::size_t kLargestDescriptor = 256;

UsbResult requestString(UsbDeviceHandle& device, std::uint8_t index, std::uint16_t language,
                        std::span<std::uint8_t> into, std::uint32_t& got) {
  vemra::platform::UsbControlRequest r;
  r.requestType = kDeviceToHostStandard;
  r.request = kGetDescriptor;
  // Type in the high byte, index in the low one: string 2 is asked for as 0x0302.
  r.value = static_cast<std::uint16_t>(kStringDescriptorType << 8 | index);
  r.index = language;
  r.data = into;
  return device.deviceRequest(r, got);
}

// Writes one to four bytes without a terminator and returns their count, so `out` needs room for
// four when c can reach 0x10000. For example 0x20AC takes the three-byte branch and gives E2 82
// AC.
int encode(std::uint32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace

int SimpleUnicodeToUTF8(std::uint16_t unit, char* output) { return unit == 0 ? 0 : encode(unit, output); }

UsbResult GetStringDescriptor(UsbDeviceHandle& device, std::uint8_t index, char* destination, int destinationSize,
                              std::uint16_t language) {
  if (destination == nullptr || destinationSize < 6) return kBadArgument;
  // Clearing everything up front terminates the text wherever the copying stops, and leaves empty
  // text on each later failure return.
  std::memset(destination, 0, static_cast<std::size_t>(destinationSize));
  std::array<std::uint8_t, kLargestDescriptor> buffer{};
  std::uint32_t got = 0;
  // The head first, for the length; a device that refuses a short read gets the longest.
  UsbResult r = requestString(device, index, language, std::span(buffer.data(), 2), got);
  // An overrun is expected here, since the device may send more than the two bytes asked for; the
  // head has still arrived.
  if (r != kSuccess && r != kOverrun) {
    r = requestString(device, index, language, buffer, got);
    if (r != kSuccess && r != kUnderrun) return r;
  }
  if (got < 1 || buffer[0] == 0) return kSuccess;
  if (got < 2 || buffer[1] != kStringDescriptorType) return kDeviceError;
  // An odd length is rounded down to whole units: 9 becomes 8, which is the two-byte head and
  // three units.
  const std::size_t length = buffer[0] & ~1u;
  if (length < 4) return kSuccess;  // no whole character
  r = requestString(device, index, language, std::span(buffer.data(), length), got);
  if (r != kSuccess) return r;
  // The second reply is checked afresh because it overwrote the head that passed the test above.
  if (got < 2 || buffer[1] != kStringDescriptorType) return kDeviceError;
  // What arrived, in whole units.
  const std::size_t units = (std::min<std::size_t>(length, got) - 2) / 2;
  int written = 0;
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t c = buffer[2 + 2 * i] | buffer[3 + 2 * i] << 8;
    if (c == 0) break;
    bool pair = false;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      const std::uint32_t low = buffer[4 + 2 * i] | buffer[5 + 2 * i] << 8;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, which
      // encode turns into F0 9F 98 80.
      if (low >= 0xDC00 && low < 0xE000) c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00), pair = true;
    }
    char bytes[4];
    const int n = pair ? encode(c, bytes) : SimpleUnicodeToUTF8(static_cast<std::uint16_t>(c), bytes);
    // Stops at the first character that does not fit whole, so the text is not cut inside a
    // character. With a size of 6 and 3 bytes written, another 3-byte character is left out, as 3
    // + 3 leaves no room for the NUL.
    if (written + n >= destinationSize) break;  // the terminating NUL stays
    std::memcpy(destination + written, bytes, static_cast<std::size_t>(n));
    written += n;
    // The low half was used up with the high one, so it is stepped over.
    if (pair) ++i;
  }
  return kSuccess;
}

std::optional<std::uint16_t> FirstLanguage(UsbDeviceHandle& device) {
  std::array<std::uint8_t, kLargestDescriptor> buffer{};
  std::uint32_t got = 0;
  // Four bytes are the least that hold the head and one language; index 0 asks for the language
  // list itself.
  if (requestString(device, 0, 0, buffer, got) != kSuccess || got < 4 || buffer[1] != kStringDescriptorType)
    return std::nullopt;
  // Little-endian: the bytes 09 04 give 0x0409.
  return static_cast<std::uint16_t>(buffer[2] | buffer[3] << 8);
}

std::optional<std::string> ReadString(UsbDeviceHandle& device, std::uint8_t index) {
  // In USB, index 0 is the language list, and a device also gives 0 as the index of a string it
  // does not have.
  if (index == 0) return std::nullopt;
  std::array<char, kLargestDescriptor> text{};
  const std::uint16_t language = FirstLanguage(device).value_or(0);
  if (GetStringDescriptor(device, index, text.data(), static_cast<int>(text.size()), language) != kSuccess)
    return std::nullopt;
  return std::string(text.data());
}

}  // namespace QzBidi::usb
