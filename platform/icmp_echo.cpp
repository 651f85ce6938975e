// ICMP echo over a datagram socket (the kernel fills the identifier and hands
// back only matching replies) or, failing that, a raw socket (we see every
// ICMP packet, our own request on loopback included, so replies are matched
// by type, source, identifier and sequence).
#include "platform/icmp_echo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/bytes.h"
#include "platform/host_lookup.h"

namespace vemra::platform {
namespace {

constexpr std::size_t kRequestSize = 28;   // 8-byte header and 20 data bytes
constexpr std::size_t kLargestReply = 1518;
constexpr std::uint8_t kEchoRequestV4 = 8, kEchoReplyV4 = 0;
constexpr std::uint8_t kEchoRequestV6 = 128, kEchoReplyV6 = 129;
constexpr std::uint8_t kProtocolIcmp = 1;
constexpr std::uint16_t kSequence = 1;

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

std::vector<std::uint8_t> echoRequest(std::uint8_t type, std::uint16_t identifier) {
  std::vector<std::uint8_t> packet;
  ByteWriter out(packet);
  out.u8(type);
  out.u8(0);       // code
  out.be16(0);     // checksum, filled below
  out.be16(identifier);
  out.be16(kSequence);
  for (std::size_t i = 8; i < kRequestSize; ++i) out.u8(static_cast<std::uint8_t>(i));
  const std::uint16_t sum = internetChecksum(packet);
  packet[2] = static_cast<std::uint8_t>(sum >> 8);
  packet[3] = static_cast<std::uint8_t>(sum);
  return packet;
}

bool sameAddress(const sockaddr_storage& from, const sockaddr* target) {
  if (from.ss_family != target->sa_family) return false;
  if (target->sa_family == AF_INET) {
    return reinterpret_cast<const sockaddr_in&>(from).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in*>(target)->sin_addr.s_addr;
  }
  return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(from).sin6_addr,
                     &reinterpret_cast<const sockaddr_in6*>(target)->sin6_addr, sizeof(in6_addr)) == 0;
}

// Whether one received packet is the reply to our request.
bool isReply(std::span<const std::uint8_t> packet, bool ipv6, bool raw, std::uint16_t identifier) {
  try {
    ByteReader in(packet);
    if (!ipv6 && raw) {  // raw IPv4 sockets deliver the IP header too
      const std::uint8_t versionAndLength = in.u8();
      if ((versionAndLength >> 4) != 4) return false;
      in.seek(9);
      if (in.u8() != kProtocolIcmp) return false;
      in.seek(static_cast<std::size_t>(versionAndLength & 0x0F) * 4);
    }
    const std::uint8_t type = in.u8();
    if (type != (ipv6 ? kEchoReplyV6 : kEchoReplyV4)) return false;
    in.skip(3);  // code, checksum
    const std::uint16_t replyIdentifier = in.be16();
    const std::uint16_t sequence = in.be16();
    // A datagram socket's identifier is the kernel's; it only hands us our own.
    return sequence == kSequence && (!raw || replyIdentifier == identifier);
  } catch (const ShortInput&) {
    return false;
  }
}

}  // namespace

std::uint16_t internetChecksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const std::uint32_t high = bytes[i];
    const std::uint32_t low = i + 1 < bytes.size() ? bytes[i + 1] : 0;
    sum += (high << 8) | low;
  }
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

bool icmpEcho(const std::string& host, std::chrono::milliseconds timeout, HostResolver& resolver) {
  if (host.empty()) return false;
  const auto addresses = PendingLookup(host, 0, resolver).wait(std::chrono::steady_clock::now() + resolver.budget());
  if (!addresses || addresses->empty()) return false;
  // The time-out bounds the echo, once the host's address is known.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const SocketAddress& target = addresses->front();
  const auto* targetAddress = reinterpret_cast<const sockaddr*>(target.bytes.data());
  const bool ipv6 = target.family == AF_INET6;
  if (!ipv6 && target.family != AF_INET) return false;
  const int protocol = ipv6 ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP};

  // Datagram ICMP sockets need the group in net.ipv4.ping_group_range; raw
  // ones need CAP_NET_RAW. Either will do.
  Socket datagram(::socket(target.family, SOCK_DGRAM | SOCK_CLOEXEC, protocol));
  Socket rawSocket(datagram.valid() ? -1 : ::socket(target.family, SOCK_RAW | SOCK_CLOEXEC, protocol));
  const bool raw = !datagram.valid();
  const Socket& socket = raw ? rawSocket : datagram;
  if (!socket.valid()) return false;

  const std::uint16_t identifier = static_cast<std::uint16_t>(::getpid());
  const auto request = echoRequest(ipv6 ? kEchoRequestV6 : kEchoRequestV4, identifier);
  if (::sendto(socket.fd(), request.data(), request.size(), 0, targetAddress,
               static_cast<socklen_t>(target.bytes.size())) != static_cast<ssize_t>(request.size())) {
    return false;
  }

  std::vector<std::uint8_t> reply(kLargestReply);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd waiting{socket.fd(), POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) return false;
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    const ssize_t got = ::recvfrom(socket.fd(), reply.data(), reply.size(), 0,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got < 0) return false;
    if (!sameAddress(from, targetAddress)) continue;
    if (isReply(std::span(reply.data(), static_cast<std::size_t>(got)), ipv6, raw, identifier)) return true;
  }
}

}  // namespace vemra::platform
