// A print queue's device address (its "device-uri") taken apart with libcups'
// own URI functions, and the resolution of a device that the print system
// finds through DNS-SD.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vemra::platform {

struct DeviceUri {
  std::string scheme;
  std::string userInfo;  // percent escapes replaced
  std::string host;      // percent escapes replaced; an IPv6 address without its brackets
  int port = 0;          // 0 when the scheme has none
  std::string path;      // percent escapes replaced, without the query
  std::string query;     // as written, percent escapes kept
};

// The parts of a device address; none when it is not one.
std::optional<DeviceUri> splitDeviceUri(const std::string& uri);

// The value of `key` in a query ("serial=A1B2&interface=1"), percent escapes
// replaced; none when the key is not there.
std::optional<std::string> queryValue(std::string_view query, std::string_view key);

std::string percentDecoded(std::string_view text);

// Whether the print system finds the device through DNS-SD: the dnssd scheme,
// or a DNS-SD service name ("Name._pdl-datastream._tcp.local") for its host.
bool isDnsSdDevice(const DeviceUri& uri);

// Resolves a device address that names a DNS-SD service instance (the dnssd
// scheme, or a service name for its host) through libcups, which browses,
// resolves and connects to it the way the print system's own backends do:
// the numeric address that answered; none when it could not be found or
// reached within the time-out. The one resolver of such addresses: printer
// lookup and printer discovery both use it.
std::optional<std::string> resolveDnsSdDevice(const std::string& deviceUri, std::chrono::milliseconds timeout);

}  // namespace vemra::platform
