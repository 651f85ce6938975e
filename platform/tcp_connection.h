// One TCP connection over POSIX sockets with every wait bounded by a deadline
// on the steady clock: a non-blocking connect that completes in the
// background, and poll for write and read readiness. No call sleeps.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
  // IPv6 address (with or without brackets). Only name resolution may block;
  // the connection itself completes in the background, and a failure shows at
  // the first wait.
  TcpConnection(std::string_view host, std::uint16_t port);
  ~TcpConnection();
  TcpConnection(TcpConnection&& other) noexcept;
  TcpConnection& operator=(TcpConnection&& other) noexcept;
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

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
  // Starts a non-blocking connect to the next resolved address; false when none is left.
  bool connectNext();
  // Finishes a pending connect once poll reports the socket: true when connected.
  bool settleConnect();
  Wait waitFor(short events, Deadline deadline);
  void closeSocket();

  struct Address {
    int family = 0;
    std::vector<std::uint8_t> bytes;  // the sockaddr as resolved
  };
  std::vector<Address> addresses_;
  std::size_t next_ = 0;
  int fd_ = -1;
  bool connected_ = false;
};

// The host part of an address as sockets take it: brackets around an IPv6
// address removed.
std::string unbracketedHost(std::string_view host);

}  // namespace vemra::platform
