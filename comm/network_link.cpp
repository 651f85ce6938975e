// The network port: POSIX sockets through the platform's TcpConnection, every
// wait bounded on the steady clock, a host name's resolution by a budget of
// its own. A write that the socket takes only in part goes on piece by piece
// as the printer drains it; a closed or reset connection reads as the end of
// the data.
#include "comm/network_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <stdexcept>
#include <variant>

#include "comm/error.h"
#include "comm/snmp.h"
#include "platform/host_lookup.h"
#include "platform/tcp_connection.h"

namespace QzBidi::communications::mac {

using vemra::platform::TcpConnection;

namespace {

TcpConnection::Deadline after(std::chrono::milliseconds span) { return std::chrono::steady_clock::now() + span; }

}  // namespace

struct NetworkPort::Impl {
  Impl(std::string_view h, std::uint16_t port, HostResolver& r) : host(h), resolver(r), connection(h, port, r) {}

  // A host name gets the resolver's budget before any wait of the connection.
  void AwaitHost() {
    if (resolved) return;
    if (connection.waitResolved(after(resolver.budget())) != TcpConnection::Wait::Ready)
      throw Error::Timeout(connection.hostTurnedAway() ? kTooManyHostNames : UnresolvedHostMessage(host));
    resolved = true;
  }

  std::string host;
  HostResolver& resolver;
  TcpConnection connection;
  bool resolved = false;
};

namespace {

// The SNMP library would look a host name up itself, with no bound of ours:
// the name is resolved here within the resolver's budget, to the IPv4 address
// that the library's udp transport would have taken. A name that does not
// resolve is the failure to open the SNMP endpoint (1008); one that has not
// resolved in time, or that the resolver turned away, a time-out (1005).
std::string snmpHost(const std::string& host, vemra::platform::HostResolver& resolver) {
  if (vemra::platform::numericAddresses(host, kSnmpPort)) return host;
  vemra::platform::PendingLookup lookup(host, kSnmpPort, resolver);
  const auto addresses = lookup.wait(after(resolver.budget()));
  if (lookup.turnedAway()) throw Error::Timeout(kTooManyHostNames);
  if (!addresses) throw Error::Timeout(UnresolvedHostMessage(host));
  if (addresses->empty()) throw Error::OsError(UnresolvedHostMessage(host));
  const auto v4 = std::find_if(addresses->begin(), addresses->end(),
                               [](const vemra::platform::SocketAddress& a) { return a.family == AF_INET; });
  if (v4 == addresses->end() || v4->bytes.size() < sizeof(sockaddr_in)) throw Error::OsError(nullptr);
  sockaddr_in address{};
  std::copy_n(v4->bytes.begin(), sizeof address, reinterpret_cast<std::uint8_t*>(&address));
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr) throw Error::OsError(nullptr);
  return text;
}

}  // namespace

const char* UnresolvedHostMessage(std::string_view host) {
  if (host.empty()) return nullptr;
  return LastingMessage("the host name " + std::string(host) + " did not resolve", "the host name did not resolve");
}

NetworkPort::NetworkPort(std::string_view host, std::uint16_t port, HostResolver& resolver)
    : impl_(std::make_unique<Impl>(host, port, resolver)) {}
NetworkPort::~NetworkPort() = default;
NetworkPort::NetworkPort(NetworkPort&&) noexcept = default;
NetworkPort& NetworkPort::operator=(NetworkPort&&) noexcept = default;

bool NetworkPort::Write(const std::uint8_t* data, std::size_t size) {
  impl_->AwaitHost();
  TcpConnection& c = impl_->connection;
  if (c.waitWritable(after(kNetworkWriteReadyTimeout)) != TcpConnection::Wait::Ready)
    throw TimeoutException(kTimeoutNotReadyToWrite);
  std::size_t sent = 0;
  while (sent < size) {
    const std::ptrdiff_t n = c.sendSome({data + sent, size - sent});
    if (n < 0) return false;
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    // The socket's buffer is full: wait for the printer to take more.
    if (c.waitWritable(after(kNetworkWriteStallTimeout)) != TcpConnection::Wait::Ready) return false;
  }
  return true;
}

std::size_t NetworkPort::Read(std::uint8_t* data, std::size_t size, bool& ok) {
  ok = false;
  impl_->AwaitHost();
  TcpConnection& c = impl_->connection;
  const auto deadline = after(kNetworkReadTimeout);
  while (true) {
    switch (c.waitReadable(deadline)) {
      case TcpConnection::Wait::TimedOut: throw TimeoutException(kTimeoutNoDataToRead);
      case TcpConnection::Wait::Failed: return 0;
      case TcpConnection::Wait::Ready: break;
    }
    const std::ptrdiff_t n = c.receiveSome({data, size});
    if (n == TcpConnection::kNothingYet) continue;  // woken without a byte: wait on
    if (n <= 0) return 0;                           // closed or reset: the end of the data
    ok = true;
    return static_cast<std::size_t>(n);
  }
}

std::string SnmpPeer(std::string_view host, std::uint16_t port) {
  const std::string bare = vemra::platform::unbracketedHost(host);
  const std::string portText = std::to_string(port);
  if (bare.find(':') != std::string::npos) return "udp6:[" + bare + "]:" + portText;
  return "udp:" + bare + ":" + portText;
}

std::string NetworkConnector::GetIEEE1284DeviceID() {
  const auto result = snmp::Snmp().Get(SnmpPeer(snmpHost(host_, *resolver_), snmp_port_), kSnmpCommunity,
                                        kDeviceIdObject, kDeviceIdTimeoutMs);
  if (const auto* code = std::get_if<ErrorCode>(&result)) throw Error(*code);
  const std::string* text = std::get<GetResponse>(result).value.GetOctetString();
  return text ? *text : std::string();
}

std::unique_ptr<Stream> NetworkConnector::OpenUsb() {
  throw std::logic_error("attempted to open USB for network printer");
}

std::unique_ptr<Stream> NetworkConnector::OpenNetwork(std::uint16_t port) {
  return std::make_unique<NetworkStream>(host_, port, *resolver_);
}

}  // namespace QzBidi::communications::mac
