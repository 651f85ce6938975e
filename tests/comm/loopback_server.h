// A one-connection TCP server on a loopback address and a port of the test's
// choice or one the system picks, for tests of the network link: it accepts one connection and runs the
// test's handler on it in a thread of its own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace QzBidi::test {

class LoopbackServer {
 public:
  using Handler = std::function<void(int fd)>;

  // `family` AF_INET with a 127.0.0.N address or AF_INET6 with "::1". With
  // `backlog` set and no handler, the server listens but never accepts.
  LoopbackServer(const std::string& address, Handler handler, int family = AF_INET, int backlog = 4,
                 std::uint16_t port = 0)
      : handler_(std::move(handler)) {
    listening_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening_ < 0) throw std::runtime_error("socket");
    sockaddr_storage where{};
    socklen_t length = 0;
    if (family == AF_INET) {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&where);
      v4->sin_family = AF_INET;
      v4->sin_port = htons(port);
      ::inet_pton(AF_INET, address.c_str(), &v4->sin_addr);
      length = sizeof(sockaddr_in);
    } else {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&where);
      v6->sin6_family = AF_INET6;
      v6->sin6_port = htons(port);
      ::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr);
      length = sizeof(sockaddr_in6);
    }
    if (::bind(listening_, reinterpret_cast<sockaddr*>(&where), length) != 0 || ::listen(listening_, backlog) != 0) {
      ::close(listening_);
      throw std::runtime_error("cannot listen on " + address);
    }
    ::getsockname(listening_, reinterpret_cast<sockaddr*>(&where), &length);
    port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&where)->sin_port
                                    : reinterpret_cast<sockaddr_in6*>(&where)->sin6_port);
    if (handler_) {
      thread_ = std::thread([this] {
        const int fd = ::accept(listening_, nullptr, nullptr);
        if (fd < 0) return;
        handler_(fd);
        ::close(fd);
      });
    }
  }
  ~LoopbackServer() {
    ::shutdown(listening_, SHUT_RDWR);  // ends an accept still waiting
    if (thread_.joinable()) thread_.join();
    ::close(listening_);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  Handler handler_;
  int listening_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace QzBidi::test
