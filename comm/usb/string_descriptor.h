// USB string descriptors read as UTF-8 text: the standard GET_DESCRIPTOR
// request on a device's default pipe, and the UTF-16 conversion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/usb_backend.h"

namespace QzBidi::usb {

using vemra::platform::UsbDeviceHandle;
using vemra::platform::UsbResult;

// Reads string descriptor `index` in `language` into `destination` (cleared
// first) as UTF-8, always NUL-terminated: characters that would not fit are
// left out. 0 on success (an empty descriptor gives empty text);
// kBadArgument for a destination shorter than 6 bytes; kDeviceError when the
// reply is not a string descriptor; else the request's failure.
UsbResult GetStringDescriptor(UsbDeviceHandle& device, std::uint8_t index, char* destination, int destinationSize,
                              std::uint16_t language);

// One UTF-16 unit as UTF-8 into `output` (room for 3 bytes): the byte count,
// 0 for the unit 0.
int SimpleUnicodeToUTF8(std::uint16_t unit, char* output);

// The first language the device lists in string descriptor 0, or none.
std::optional<std::uint16_t> FirstLanguage(UsbDeviceHandle& device);

// String descriptor `index` in the device's first language (language 0 when
// it lists none), as text of at most 255 bytes; none when it cannot be read.
std::optional<std::string> ReadString(UsbDeviceHandle& device, std::uint8_t index);

}  // namespace QzBidi::usb
