// A printer port on loopback that takes one request frame ("@@", code,
// length, body) and then misbehaves: it says nothing, trickles zero bytes or
// junk (a byte, or a piece of zero bytes, at a time), announces a reply of
// about 4 GiB and floods zero bytes as fast as the client takes them, or
// resets the connection. Trickling and flooding peers first send the bytes
// they are given (a reply's head), with the request's job id in its start
// block when asked to. Each ends when the client goes. For a healthy printer
// that sends a whole reply steadily, a few bytes at a time, there is Steady.
#pragma once

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"

namespace QzBidi::test {

enum class Misbehaviour { Silent, TrickleZeros, TrickleJunk, TricklePieces, Announce, Reset, Steady };

class MisbehavingPeer {
 public:
  // How often a trickling peer sends its one byte (or its piece).
  static constexpr std::chrono::milliseconds kTrickle{50};
  static constexpr std::size_t kTricklePiece = 1024;
  // What a steady peer sends each trickle: about 5 KB a second.
  static constexpr std::size_t kSteadyStep = 256;

  // `announcement`: what a trickling or flooding peer sends first; with
  // `ofTheRequest`, the job id of its start block becomes the request's.
  MisbehavingPeer(const std::string& address, std::uint16_t port, Misbehaviour what,
                  std::vector<std::uint8_t> announcement = {}, bool ofTheRequest = false)
      : what_(what),
        announcement_(std::move(announcement)),
        of_the_request_(ofTheRequest),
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

  // Where a job's start block begins (its escape), or the end.
  static std::vector<std::uint8_t>::iterator startBlock(std::vector<std::uint8_t>& bytes) {
    static constexpr std::uint8_t kMarker[] = {0x1B, 0x7C, 0x31, 0x30, 0x40};
    return std::search(bytes.begin(), bytes.end(), std::begin(kMarker), std::end(kMarker));
  }

  void serve(int fd) {
    // The request, whole: its head, then the length it gives.
    std::uint8_t head[8];
    if (!receiveAll(fd, head, sizeof head)) return;
    const std::size_t length = std::size_t{head[4]} << 24 | std::size_t{head[5]} << 16 | std::size_t{head[6]} << 8 | head[7];
    std::vector<std::uint8_t> body(length);
    if (!receiveAll(fd, body.data(), body.size())) return;
    if (of_the_request_) {
      // The job id is the start block's bytes 8 to 11.
      const auto from = startBlock(body), to = startBlock(announcement_);
      if (body.end() - from >= 12 && announcement_.end() - to >= 12) std::copy_n(from + 8, 4, to + 8);
    }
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
      case Misbehaviour::TricklePieces: {
        const std::vector<std::uint8_t> piece(kTricklePiece, 0);
        if (!sendAll(fd, announcement_.data(), announcement_.size())) return;
        while (sendAll(fd, piece.data(), piece.size())) std::this_thread::sleep_for(kTrickle);
        return;
      }
      case Misbehaviour::Announce: {
        if (!sendAll(fd, announcement_.data(), announcement_.size())) return;
        const std::vector<std::uint8_t> zeros(64 * 1024, 0);
        while (sendAll(fd, zeros.data(), zeros.size())) {
        }
        return;
      }
      case Misbehaviour::Steady: {
        for (std::size_t at = 0; at < announcement_.size(); at += kSteadyStep) {
          if (at > 0) std::this_thread::sleep_for(kTrickle);
          if (!sendAll(fd, announcement_.data() + at, std::min(kSteadyStep, announcement_.size() - at))) return;
        }
        std::uint8_t b;
        while (::recv(fd, &b, 1, 0) > 0) {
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
  bool of_the_request_;
  LoopbackServer server_;  // last: its thread runs serve() on the members above
};

}  // namespace QzBidi::test
