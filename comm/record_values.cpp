// IPv4 addresses, firmware versions and version texts.
#include "comm/record_values.h"

#include <stdexcept>

namespace QzBidi {

std::string string_of_version(std::uint32_t version) {
  return string_printf("%02x.%02x.%04x", static_cast<unsigned>(version >> 24),
                       static_cast<unsigned>((version >> 16) & 0xFF), static_cast<unsigned>(version & 0xFFFF));
}

void to_json(json& j, const Ipv4Address& address) {
  j = string_printf("%u.%u.%u.%u", unsigned{address.octets[0]}, unsigned{address.octets[1]},
                    unsigned{address.octets[2]}, unsigned{address.octets[3]});
}

FirmwareVersion FirmwareVersion::From(Payload view) {
  // The same refusal a byte view gives when asked for bytes it does not hold.
  if (view.size() < 2) throw std::out_of_range("SequenceRef::substr");
  FirmwareVersion version;
  version.major = view[0];
  version.minor = view[1];
  version.build = ReadBeOrZero<std::uint16_t>(view, 2);
  return version;
}

void to_json(json& j, const FirmwareVersion& version) {
  j = string_printf("%x.%02x.%04x", unsigned{version.major}, unsigned{version.minor}, unsigned{version.build});
}

}  // namespace QzBidi
