// A printer port on loopback that takes one request frame ("@@", code,
// length, body) and then misbehaves: it says nothing, trickles zero bytes or
// junk, announces a reply of about 4 GiB and floods zero bytes as fast as the
// client takes them, or resets the connection. Trickling and flooding peers
// first send the bytes they are given (a reply's head). Each ends when the
// client goes.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"

namespace QzBidi::test {

enum class Misbehaviour { Silent, TrickleZeros, TrickleJunk, Announce, Reset };

class MisbehavingPeer {
 public:
  // How often a trickling peer sends its one byte.
  static constexpr std::chrono::milliseconds kTrickle{50};

  // `announcement`: what a trickling or flooding peer sends first.
  MisbehavingPeer(const std::string& address, std::uint16_t port, Misbehaviour what,
                  std::vector<std::uint8_t> announcement = {})
      : what_(what),
        announcement_(std::move(announcement)),
        server_(address, [this](int fd) { serve(fd); }, AF_INET, 4, port) {}

 private:
  static bool receiveAll(int fd, std::uint8_t* out, std::size_t n) {
    while (n > 0) {
      const ssize_t got = ::recv(fd, out, n, 0);
      if (got <= 0) return false;
      out += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }
  static bool sendAll(int fd, const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
      const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      data += sent;
      n -= static_cast<std::size_t>(sent);
    }
    return true;
  }

  void serve(int fd) {
    // The request, whole: its head, then the length it gives.
    std::uint8_t head[8];
    if (!receiveAll(fd, head, sizeof head)) return;
    const std::size_t length = std::size_t{head[4]} << 24 | std::size_t{head[5]} << 16 | std::size_t{head[6]} << 8 | head[7];
    std::vector<std::uint8_t> body(length);
    if (!receiveAll(fd, body.data(), body.size())) return;
    switch (what_) {
      case Misbehaviour::Silent: {
        std::uint8_t b;
        while (::recv(fd, &b, 1, 0) > 0) {
        }
        return;
      }
      case Misbehaviour::TrickleZeros:
      case Misbehaviour::TrickleJunk: {
        const std::uint8_t byte = what_ == Misbehaviour::TrickleZeros ? 0 : 'x';
        if (!sendAll(fd, announcement_.data(), announcement_.size())) return;
        while (::send(fd, &byte, 1, MSG_NOSIGNAL) == 1) std::this_thread::sleep_for(kTrickle);
        return;
      }
      case Misbehaviour::Announce: {
        if (!sendAll(fd, announcement_.data(), announcement_.size())) return;
        const std::vector<std::uint8_t> zeros(64 * 1024, 0);
        while (sendAll(fd, zeros.data(), zeros.size())) {
        }
        return;
      }
      case Misbehaviour::Reset: {
        const linger hard{1, 0};  // the close that follows resets the connection
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        return;
      }
    }
  }

  Misbehaviour what_;
  std::vector<std::uint8_t> announcement_;
  LoopbackServer server_;  // last: its thread runs serve() on the members above
};

}  // namespace QzBidi::test
