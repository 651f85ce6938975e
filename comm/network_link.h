// The network link to a printer: the port that owns one TCP connection with
// the bounded waits, the stream over it, and the connector that opens streams
// to one host and reads the printer's device ID over SNMP.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "comm/link.h"
#include "platform/host_lookup.h"

namespace QzBidi::communications::mac {

// How long a new connection may take to become writable, how long a write may
// make no progress, and how long a read waits for its first byte.
inline constexpr std::chrono::milliseconds kNetworkWriteReadyTimeout{100};
inline constexpr std::chrono::milliseconds kNetworkWriteStallTimeout{10000};
inline constexpr std::chrono::milliseconds kNetworkReadTimeout{10000};

// The SNMP agent's port and what the device ID is read with.
inline constexpr std::uint16_t kSnmpPort = 161;
inline constexpr const char* kSnmpCommunity = "public";
inline constexpr const char* kDeviceIdObject = "1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1";
inline constexpr unsigned kDeviceIdTimeoutMs = 500;

// One TCP connection to (host, port). Writes and reads block the caller within
// the bounds above, a host name's resolution first within the resolver's own
// budget; the connection closes with the port.
class NetworkPort {
 public:
  using HostResolver = vemra::platform::HostResolver;

  NetworkPort(std::string_view host, std::uint16_t port, HostResolver& resolver = HostResolver::system());
  ~NetworkPort();
  NetworkPort(NetworkPort&&) noexcept;
  NetworkPort& operator=(NetworkPort&&) noexcept;

  // Sends every byte, piece by piece as the connection takes them. Throws
  // Error 1005 "the host name NAME did not resolve" when the host is a name
  // that did not resolve within the resolver's budget (or "too many host
  // names are being resolved" when the resolver turned it away), and
  // TimeoutException "Timeout: not ready to write." when the connection is
  // not writable in time (it could not be made); false when it broke or
  // stalled.
  bool Write(const std::uint8_t* data, std::size_t size);
  // One read of at most `size` bytes once some have arrived; `ok` false and 0
  // bytes when the peer closed or reset the connection. Throws TimeoutException
  // "Timeout: no data to read." when nothing arrived in time (and Error 1005
  // for a host name that did not resolve, as Write).
  std::size_t Read(std::uint8_t* data, std::size_t size, bool& ok);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class NetworkStream final : public Stream {
 public:
  NetworkStream(std::string_view host, std::uint16_t port,
                NetworkPort::HostResolver& resolver = NetworkPort::HostResolver::system())
      : port_(host, port, resolver) {}
  bool SendData(const std::uint8_t* data, std::size_t size) override { return port_.Write(data, size); }
  std::size_t RecieveData(std::vector<std::uint8_t>& buffer, bool& ok) override {
    return port_.Read(buffer.data(), buffer.size(), ok);
  }

 private:
  NetworkPort port_;
};

class NetworkConnector final : public Connector {
 public:
  // `host` is a name, a dotted address or an IPv6 address; the device ID is
  // asked of the SNMP agent on `snmpPort` of the same host. Names go to
  // `resolver`.
  explicit NetworkConnector(std::string_view host, std::uint16_t snmpPort = kSnmpPort,
                            NetworkPort::HostResolver& resolver = NetworkPort::HostResolver::system())
      : host_(host), snmp_port_(snmpPort), resolver_(&resolver) {}

  // One SNMP v2c GET of the device-ID object ("public", 500 ms). A failed GET
  // throws Error with its code; a value that is not an octet string gives "".
  // A host name is resolved first, within the resolver's budget: one that did
  // not resolve is 1008 and one still unresolved at the budget 1005, both
  // with the message "the host name NAME did not resolve"; one the resolver
  // turned away is 1005 "too many host names are being resolved".
  std::string GetIEEE1284DeviceID() override;
  std::unique_ptr<Stream> OpenUsb() override;  // std::logic_error
  std::unique_ptr<Stream> OpenNetwork(std::uint16_t port) override;
  bool IsConnected() override { return true; }
  int Interface() const override { return kNetworkInterface; }
  std::size_t MaxPacketSize() override { return 0; }

  const std::string& Host() const { return host_; }

 private:
  std::string host_;
  std::uint16_t snmp_port_;
  NetworkPort::HostResolver* resolver_;
};

// The message of the errors raised for a host name that did not resolve:
// "the host name NAME did not resolve", kept for the rest of the process;
// none for an empty host, which names nothing.
const char* UnresolvedHostMessage(std::string_view host);
// The message of the error raised for a host name that the resolver turned
// away, with as many names under way as it takes.
inline constexpr const char* kTooManyHostNames = "too many host names are being resolved";

// The peer text the SNMP library takes for host and port ("udp6:[...]" for
// IPv6 addresses).
std::string SnmpPeer(std::string_view host, std::uint16_t port);

}  // namespace QzBidi::communications::mac
