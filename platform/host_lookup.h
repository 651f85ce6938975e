// Turning a printer's host into socket addresses within a deadline. A numeric
// address costs nothing; a host name goes to the system's resolver on a thread
// of its own, and whoever waits for it gives up at its deadline, however long
// the resolver itself would take.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemra::platform {

// One address as sockets take it: the family and the sockaddr's bytes.
struct SocketAddress {
  int family = 0;
  std::vector<std::uint8_t> bytes;
};

// A blocking resolver: the stream-socket addresses of host:port, none when the
// host does not resolve.
using HostLookup = std::function<std::vector<SocketAddress>(const std::string& host, std::uint16_t port)>;

// The host part of an address as sockets take it: brackets around an IPv6
// address removed.
std::string unbracketedHost(std::string_view host);

// The system's resolver (getaddrinfo).
std::vector<SocketAddress> systemHostLookup(const std::string& host, std::uint16_t port);

// The addresses of a numeric host (IPv4, or IPv6 with or without brackets);
// none for a host name.
std::optional<std::vector<SocketAddress>> numericAddresses(std::string_view host, std::uint16_t port);

// One host being resolved. A numeric host is resolved when this is made; a
// name is looked up on a thread of its own, which cannot be stopped: once
// nobody waits any more, its late answer is dropped when it comes.
class PendingLookup {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  PendingLookup(std::string_view host, std::uint16_t port, const HostLookup& lookup = systemHostLookup);
  ~PendingLookup();
  PendingLookup(PendingLookup&&) noexcept;
  PendingLookup& operator=(PendingLookup&&) noexcept;
  PendingLookup(const PendingLookup&) = delete;
  PendingLookup& operator=(const PendingLookup&) = delete;

  // The addresses once the lookup has answered (empty when the host does not
  // resolve); none when the deadline passed first.
  std::optional<std::vector<SocketAddress>> wait(Deadline deadline);

 private:
  struct Answer;
  std::shared_ptr<Answer> answer_;
};

}  // namespace vemra::platform
