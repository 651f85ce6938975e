// Device addresses through libcups: httpSeparateURI splits them (the query is
// left encoded, so that an escaped "&" in a value cannot split it), and
// cupsConnectDest finds a DNS-SD device the way the print system's own
// backends do.
#include "platform/device_uri.h"

#include <cups/cups.h>
#include <netdb.h>
#include <sys/socket.h>

#include <array>
#include <memory>

namespace vemra::platform {
namespace {

// Returns 0 to 15 for a hex digit in either case and -1 for anything else, so a caller must test
// the sign before it shifts the result.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Looks for the label anywhere in the host, not only at its end, because a domain such as ".local"
// may follow the service type.
bool endsWithServiceType(std::string_view host) {
  return host.find("._tcp") != std::string_view::npos || host.find("._udp") != std::string_view::npos;
}

// The destination counts as an array of one, so cupsFreeDests releases both its contents and the
// memory itself.
struct DestFree {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};

}  // namespace

// Malformed escapes pass through as written: "%2G" and a lone "%" at the end stay as they are,
// while "A%26B" becomes "A&B". A "+" is not turned into a space.
std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high << 4 | low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::optional<DeviceUri> splitDeviceUri(const std::string& uri) {
  std::array<char, 64> scheme{};
  std::array<char, 256> userInfo{};
  std::array<char, 256> host{};
  std::array<char, 1024> resource{};
  int port = 0;
  const http_uri_status_t status =
      httpSeparateURI(HTTP_URI_CODING_MOST, uri.c_str(), scheme.data(), static_cast<int>(scheme.size()),
                      userInfo.data(), static_cast<int>(userInfo.size()), host.data(), static_cast<int>(host.size()),
                      &port, resource.data(), static_cast<int>(resource.size()));
  // Errors are negative in libcups and HTTP_URI_STATUS_OK is zero. The values above it are
  // warnings, such as an unknown scheme, and still yield usable parts.
  if (status < HTTP_URI_STATUS_OK) return std::nullopt;
  DeviceUri parts{scheme.data(), userInfo.data(), host.data(), port, resource.data(), {}};
  // libcups returns path and query as one resource: "/x?a=1&b=2" becomes path "/x" and query
  // "a=1&b=2". The query is copied out before the path is cut.
  if (const auto mark = parts.path.find('?'); mark != std::string::npos) {
    parts.query = parts.path.substr(mark + 1);
    parts.path.erase(mark);
  }
  return parts;
}

// The first item with the key wins. In "serial=A1B2&interface=1", a search for "interface" drops
// the first 12 characters, "&" included, and then matches. Values are decoded only after the
// split; keys are compared as written.
std::optional<std::string> queryValue(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const auto end = query.find('&');
    const std::string_view item = query.substr(0, end);
    const auto equals = item.find('=');
    if (item.substr(0, equals) == key) {
      // An item without "=" is present with an empty value, which differs from the nullopt of a
      // missing key.
      return equals == std::string_view::npos ? std::string() : percentDecoded(item.substr(equals + 1));
    }
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return std::nullopt;
}

bool isDnsSdDevice(const DeviceUri& uri) { return uri.scheme == "dnssd" || endsWithServiceType(uri.host); }

std::optional<std::string> resolveDnsSdDevice(const std::string& deviceUri, std::chrono::milliseconds timeout) {
  // A destination of this device address alone; connecting to its device
  // resolves the service first.
  const std::unique_ptr<cups_dest_t, DestFree> dest(cupsGetDestWithURI(nullptr, deviceUri.c_str()));
  if (!dest) return std::nullopt;
  std::array<char, 1024> resource{};
  // Declared after dest, so the connection is closed before the destination is freed.
  const std::unique_ptr<http_t, HttpClose> http(cupsConnectDest(dest.get(), CUPS_DEST_FLAGS_DEVICE,
                                                                static_cast<int>(timeout.count()), nullptr,
                                                                resource.data(), resource.size(), nullptr, nullptr));
  if (!http) return std::nullopt;
  const http_addr_t* address = httpGetAddress(http.get());
  if (!address) return std::nullopt;
  // The address belongs to the connection, so its text is made while http is still open.
  // NI_NUMERICHOST keeps getnameinfo from asking for a host name.
  std::array<char, NI_MAXHOST> text{};
  if (::getnameinfo(&address->addr, static_cast<socklen_t>(httpAddrLength(address)), text.data(),
                    static_cast<socklen_t>(text.size()), nullptr, 0, NI_NUMERICHOST) != 0)
    return std::nullopt;
  return std::string(text.data());
}

}  // namespace vemra::platform
