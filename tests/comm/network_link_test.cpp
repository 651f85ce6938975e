// The network link on real sockets over loopback: connection failures show as
// the write time-out at once (a host name that does not resolve says so), large writes go out piece by piece, a closed or
// reset connection reads as the end of the data, and IPv6 literals work.
// Addresses 127.0.0.100 to 127.0.0.109.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "comm/error.h"
#include "comm/network_link.h"
#include "loopback_server.h"

namespace QzBidi::test {
namespace {

using communications::TimeoutException;
using communications::mac::NetworkConnector;
using communications::mac::NetworkPort;
using communications::mac::NetworkStream;
using Clock = std::chrono::steady_clock;

// What a failing write throws; none when it returned.
std::string WriteFailure(NetworkPort& port, const std::vector<std::uint8_t>& bytes) {
  try {
    port.Write(bytes.data(), bytes.size());
  } catch (const TimeoutException& e) {
    return e.what();
  }
  return "";
}

TEST(NetworkPort, RefusedConnectionIsTheWriteTimeOutAtOnce) {
  NetworkPort port("127.0.0.100", 48000);  // nothing listens there
  const auto start = Clock::now();
  EXPECT_EQ(WriteFailure(port, {1, 2, 3}), "Timeout: not ready to write.");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "no hang";
}

// A name that does not resolve is said as the cause, with the time-out's
// code; an empty host names nothing, and has the code alone.
TEST(NetworkPort, UnknownHostIsSaidInTheError) {
  for (const char* host : {"no-such-host.invalid", ""}) {
    NetworkPort port(host, 48000);
    const std::uint8_t byte = 1;
    try {
      port.Write(&byte, 1);
      ADD_FAILURE() << host << ": the write went ahead";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::Timeout) << host;
      if (*host == '\0') {
        EXPECT_EQ(e.Message(), nullptr);
      } else {
        EXPECT_STREQ(e.Message(), "the host name no-such-host.invalid did not resolve");
      }
    }
  }
}

TEST(NetworkPort, LargeWriteGoesOutPieceByPieceAsThePeerDrains) {
  std::vector<std::uint8_t> bytes(24 << 20);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  std::vector<std::uint8_t> received;
  {
    LoopbackServer server("127.0.0.102", [&](int fd) {
      std::vector<std::uint8_t> chunk(1 << 16);
      while (true) {
        const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
        if (n <= 0) return;
        received.insert(received.end(), chunk.begin(), chunk.begin() + n);
      }
    });
    NetworkPort port("127.0.0.102", server.port());
    EXPECT_TRUE(port.Write(bytes.data(), bytes.size()));
  }  // the port closed, the server saw the end
  EXPECT_TRUE(received == bytes) << received.size() << " of " << bytes.size() << " bytes arrived intact";
}

TEST(NetworkPort, ClosedConnectionReadsAsTheEnd) {
  LoopbackServer server("127.0.0.103", [](int fd) { ::send(fd, "ab", 2, 0); });  // then closes
  NetworkPort port("127.0.0.103", server.port());
  std::uint8_t buffer[16];
  bool ok = false;
  EXPECT_EQ(port.Read(buffer, sizeof buffer, ok), 2u);
  EXPECT_TRUE(ok);
  EXPECT_EQ(std::memcmp(buffer, "ab", 2), 0);
  EXPECT_EQ(port.Read(buffer, sizeof buffer, ok), 0u);
  EXPECT_FALSE(ok);
}

TEST(NetworkPort, ResetConnectionReadsAsTheEnd) {
  LoopbackServer server("127.0.0.104", [](int fd) {
    const linger hard{1, 0};  // close with a reset
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  });
  NetworkPort port("127.0.0.104", server.port());
  std::uint8_t buffer[16];
  bool ok = true;
  EXPECT_EQ(port.Read(buffer, sizeof buffer, ok), 0u);
  EXPECT_FALSE(ok);
}

TEST(NetworkPort, ReadIntoAnEmptyBufferAsksForNothing) {
  LoopbackServer server("127.0.0.105", [](int fd) {
    ::send(fd, "x", 1, 0);
    char b;
    ::recv(fd, &b, 1, 0);  // holds the connection until the client goes
  });
  NetworkStream stream("127.0.0.105", server.port());
  std::vector<std::uint8_t> empty;
  bool ok = true;
  EXPECT_EQ(stream.RecieveData(empty, ok), 0u);
  EXPECT_FALSE(ok);
}

TEST(NetworkPort, Ipv6LiteralInBracketsConnects) {
  std::unique_ptr<LoopbackServer> server;
  try {
    server = std::make_unique<LoopbackServer>("::1", [](int fd) {
      char b[4];
      if (::recv(fd, b, sizeof b, MSG_WAITALL) == 4) ::send(fd, b, 4, 0);
    }, AF_INET6);
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  NetworkPort port("[::1]", server->port());
  const std::uint8_t ping[4] = {'p', 'i', 'n', 'g'};
  ASSERT_TRUE(port.Write(ping, 4));
  std::uint8_t back[4] = {};
  bool ok = false;
  std::size_t got = 0;
  while (got < 4) {
    const std::size_t n = port.Read(back + got, 4 - got, ok);
    ASSERT_TRUE(ok);
    got += n;
  }
  EXPECT_EQ(std::memcmp(back, ping, 4), 0);
}

TEST(NetworkConnector, IsANetworkLinkWithoutUsb) {
  NetworkConnector connector("127.0.0.106");
  EXPECT_TRUE(connector.IsConnected());
  EXPECT_EQ(connector.Interface(), 1);
  EXPECT_EQ(connector.MaxPacketSize(), 0u);
  try {
    connector.OpenUsb();
    ADD_FAILURE() << "OpenUsb returned";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "attempted to open USB for network printer");
  }
}

TEST(NetworkConnector, SnmpPeerNamesTheTransportForIpv6) {
  EXPECT_EQ(communications::mac::SnmpPeer("127.0.0.5", 161), "udp:127.0.0.5:161");
  EXPECT_EQ(communications::mac::SnmpPeer("printer.example", 1161), "udp:printer.example:1161");
  EXPECT_EQ(communications::mac::SnmpPeer("::1", 161), "udp6:[::1]:161");
  EXPECT_EQ(communications::mac::SnmpPeer("[fe80::1]", 161), "udp6:[fe80::1]:161");
}

}  // namespace
}  // namespace QzBidi::test
