// The printer reports' own client of a network printer's control port: one
// connection per request, opened with a time-out, a request sent whole, and
// a reply gathered until all its bytes are in, within one overall budget.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace vemra::platform {
class HostResolver;
class TcpConnection;
}

namespace vemra::printfile {

inline constexpr long kControlPort = 48001;

// A control-port frame header: "@@", the code and the payload length, both
// big-endian.
std::vector<std::uint8_t> ControlHeader(std::uint16_t code, std::uint32_t length);
// A request without arguments: the header and a payload of four zero bytes.
std::vector<std::uint8_t> ControlRequest(std::uint16_t code);

class CNetworkPrinter {
 public:
  // How long a connection may take to open, and a reply to arrive whole.
  static constexpr std::chrono::milliseconds kConnectTimeout{3000};
  static constexpr std::chrono::milliseconds kReplyBudget{3000};

  // `isOnline` tells whether an address answers at all before a connection
  // is tried (by default an ICMP echo); `replyBudget` bounds a send and a
  // reply (kReplyBudget unless a test wants it short); host names go to
  // `resolver` (the library's unless a test gives its own).
  explicit CNetworkPrinter(std::function<bool(const char*)> isOnline = {},
                           std::chrono::milliseconds replyBudget = kReplyBudget,
                           platform::HostResolver* resolver = nullptr);
  ~CNetworkPrinter();
  CNetworkPrinter(const CNetworkPrinter&) = delete;
  CNetworkPrinter& operator=(const CNetworkPrinter&) = delete;

  // 0; -3 the address does not answer; -4 no socket; -5 no connection
  // within the time-out (a host name first has the resolver's budget to
  // resolve in).
  int Open(const char* address, long port);
  // 0 when every byte went out before the budget ran out, else -1.
  int Send(std::span<const std::uint8_t> bytes);
  // Gathers up to *size bytes until all are in, the printer closes the
  // connection or the budget runs out; *size becomes the count. -1 when
  // nothing arrived.
  int Read(std::uint8_t* buffer, std::uint32_t* size);
  // Reads a whole reply of `size` bytes: -1 nothing arrived; -12 its first
  // expectedLength bytes are not `expected` (found as soon as they are in);
  // -13 the low byte of its first payload word is not 0; -14 it ends short.
  int ReadVerify(const std::uint8_t* expected, std::uint32_t expectedLength, std::uint8_t* buffer, std::uint32_t size);

 private:
  int Gather(std::uint8_t* buffer, std::uint32_t* size, std::span<const std::uint8_t> expected);

  std::function<bool(const char*)> isOnline_;
  std::chrono::milliseconds replyBudget_;
  platform::HostResolver& resolver_;
  std::unique_ptr<platform::TcpConnection> sock;
};

}  // namespace vemra::printfile
