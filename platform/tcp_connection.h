// One TCP connection over POSIX sockets with every wait bounded by a deadline
// on the steady clock: the host's name resolved (by the library's resolver)
// and the connection made in the background, and poll for write and read readiness. No call blocks past the
// deadline it is given.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_lookup.h"

namespace vemra::platform {

class TcpConnection {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  enum class Wait {
    Ready,     // the operation can go ahead (a read may then report the end)
    TimedOut,  // the deadline passed first
    Failed,    // the connection could not be made, or it broke
  };

  // Starts connecting to host:port. The host is a name, a dotted address or an
  // IPv6 address (with or without brackets). Nothing here waits: a name is
  // resolved by the resolver and the connection made in the background. Each
  // wait's deadline bounds both; waitResolved gives the name a deadline of
  // its own first.
  TcpConnection(std::string_view host, std::uint16_t port, HostResolver& resolver = HostResolver::system());
  ~TcpConnection();
  TcpConnection(TcpConnection&& other) noexcept;
  TcpConnection& operator=(TcpConnection&& other) noexcept;
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Waits for the host's addresses: Ready once they are there, TimedOut at
  // the deadline, Failed when the host does not resolve.
  Wait waitResolved(Deadline deadline);
  // Whether the resolver turned the host's name away (too many names under
  // way): then waitResolved fails at once.
  bool hostTurnedAway() const { return lookup_.turnedAway(); }
  Wait waitWritable(Deadline deadline);
  Wait waitReadable(Deadline deadline);

  // Sends what the socket takes now: the byte count, 0 when its buffer is
  // full, -1 when the connection is closed or broken. Never raises SIGPIPE.
  std::ptrdiff_t sendSome(std::span<const std::uint8_t> bytes);
  // Takes what has arrived: the byte count, 0 when the peer has closed, -1
  // when the connection was reset or broke, kNothingYet when no byte is there.
  std::ptrdiff_t receiveSome(std::span<std::uint8_t> out);
  static constexpr std::ptrdiff_t kNothingYet = -2;

 private:
  // Takes the lookup's answer once it is there and starts the connect: Ready,
  // or TimedOut at the deadline, or Failed when the host does not resolve or
  // cannot be reached.
  Wait awaitAddresses(Deadline deadline);
  // Starts a non-blocking connect to the next resolved address; false when none is left.
  bool connectNext();
  // Finishes a pending connect once poll reports the socket: true when connected.
  bool settleConnect();
  Wait waitFor(short events, Deadline deadline);
  void closeSocket();

  PendingLookup lookup_;
  bool resolved_ = false;
  std::vector<SocketAddress> addresses_;
  std::size_t next_ = 0;
  int fd_ = -1;
  bool connected_ = false;
};

}  // namespace vemra::platform
