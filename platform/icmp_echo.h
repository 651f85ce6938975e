// One ICMP echo to a host, to tell whether a network printer is switched on.
// Uses an ICMP datagram socket, or a raw socket where datagram ones are not allowed.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "platform/host_lookup.h"

namespace vemra::platform {

// True when the host (an IPv4/IPv6 address or a name) answers one echo
// request within the time-out. A name is first resolved within the
// resolver's own budget, which the time-out does not count.
bool icmpEcho(const std::string& host, std::chrono::milliseconds timeout = std::chrono::seconds(1),
              HostResolver& resolver = HostResolver::system());

// The Internet checksum (one's complement of the one's-complement sum of the
// 16-bit big-endian words; an odd last byte is padded with zero).
std::uint16_t internetChecksum(std::span<const std::uint8_t> bytes);

}  // namespace vemra::platform
