// The control-port client of the printer reports, over the platform's TCP
// connection (non-blocking connect, poll with deadlines).
#include "printfile/network_printer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/bytes.h"
#include "platform/host_lookup.h"
#include "platform/tcp_connection.h"
#include "vemra/environment.h"

namespace vemra::printfile {

using platform::TcpConnection;

// Eight bytes: two '@' marks, the code and the length, both high byte first. Code 0x0102 with
// length 4 gives 40 40 01 02 00 00 00 04.
std::vector<std::uint8_t> ControlHeader(std::uint16_t code, std::uint32_t length) {
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  out.u8('@');
  out.u8('@');
  out.be16(code);
  out.be32(length);
  return bytes;
}

// The length of 4 in the header counts the four zero bytes appended here, so the request is twelve
// bytes; change both together.
std::vector<std::uint8_t> ControlRequest(std::uint16_t code) {
  auto bytes = ControlHeader(code, 4);
  bytes.resize(bytes.size() + 4, 0);
  return bytes;
}

CNetworkPrinter::CNetworkPrinter(std::function<bool(const char*)> isOnline, std::chrono::milliseconds replyBudget,
                                 platform::HostResolver* resolver)
    : isOnline_(std::move(isOnline)),
      replyBudget_(replyBudget),
      resolver_(resolver ? *resolver : platform::HostResolver::system()) {
  // Tests the member, as the parameter has been moved from.
  if (!isOnline_) isOnline_ = [](const char* address) { return QZX_IsOnlineAddress(address); };
}

CNetworkPrinter::~CNetworkPrinter() = default;

int CNetworkPrinter::Open(const char* address, long port) {
  // The old connection goes first, so after a failed Open there is none and Send and Read return
  // -1.
  sock.reset();
  if (address == nullptr || address[0] == '\0' || !isOnline_(address)) return -3;
  if (port <= 0 || port > 65535) return -4;
  auto connection = std::make_unique<TcpConnection>(address, static_cast<std::uint16_t>(port), resolver_);
  // The connect deadline is taken only after the name has resolved, so a slow lookup does not use
  // up connect time.
  if (connection->waitResolved(std::chrono::steady_clock::now() + resolver_.budget()) != TcpConnection::Wait::Ready ||
      connection->waitWritable(std::chrono::steady_clock::now() + kConnectTimeout) != TcpConnection::Wait::Ready)
    return -5;
  sock = std::move(connection);
  return 0;
}

int CNetworkPrinter::Send(std::span<const std::uint8_t> bytes) {
  if (!sock) return -1;
  // One deadline for the whole message, however many partial sends it takes.
  const auto deadline = std::chrono::steady_clock::now() + replyBudget_;
  while (!bytes.empty()) {
    if (sock->waitWritable(deadline) != TcpConnection::Wait::Ready) return -1;
    const auto sent = sock->sendSome(bytes);
    if (sent < 0) return -1;
    bytes = bytes.subspan(static_cast<std::size_t>(sent));
  }
  return 0;
}

// On entry size is the room in the buffer, on return the bytes received. A partial reply still
// returns 0; only an empty one returns -1.
int CNetworkPrinter::Gather(std::uint8_t* buffer, std::uint32_t* size, std::span<const std::uint8_t> expected) {
  const std::uint32_t wanted = *size;
  std::uint32_t count = 0;
  if (sock) {
    const auto deadline = std::chrono::steady_clock::now() + replyBudget_;
    while (count < wanted) {
      if (sock->waitReadable(deadline) != TcpConnection::Wait::Ready) break;
      const auto got = sock->receiveSome({buffer + count, wanted - count});
      // Tested before the exit below, so that a wakeup without data waits again under the same
      // deadline.
      if (got == TcpConnection::kNothingYet) continue;
      if (got <= 0) break;  // closed or broken: what came is the reply
      const auto before = count;
      count += static_cast<std::uint32_t>(got);
      // A header that is already wrong will not come right by waiting.
      const auto checked = std::min<std::size_t>(count, expected.size());
      // Compares only the header bytes that just arrived: with 4 expected, 3 held and 10 now, one
      // byte is checked. Read passes no expected bytes, so nothing is compared.
      if (checked > before && std::memcmp(buffer + before, expected.data() + before, checked - before) != 0) break;
    }
  }
  *size = count;
  return count == 0 ? -1 : 0;
}

int CNetworkPrinter::Read(std::uint8_t* buffer, std::uint32_t* size) { return Gather(buffer, size, {}); }

int CNetworkPrinter::ReadVerify(const std::uint8_t* expected, std::uint32_t expectedLength, std::uint8_t* buffer,
                                std::uint32_t size) {
  std::uint32_t count = size;
  // The expected span is cut to the buffer size, as no more can arrive.
  if (Gather(buffer, &count, {expected, std::min(expectedLength, size)}) != 0) return -1;
  if (count < expectedLength || std::memcmp(buffer, expected, expectedLength) != 0) return -12;
  // Needs four bytes after the expected ones, the last of them zero: with 4 expected, byte 7 must
  // have arrived and be 0. This is tested before the length, so a short reply with a nonzero byte
  // there gives -13, not -14.
  if (count < expectedLength + 4 || buffer[expectedLength + 3] != 0) return -13;
  if (count < size) return -14;
  return 0;
}

}  // namespace vemra::printfile
