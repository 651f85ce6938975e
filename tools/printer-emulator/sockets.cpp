// POSIX sockets with poll for the emulator's ports.
#include "sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace vemra::emulator {

namespace {

// Upper bound in milliseconds on a single poll or sleep in this file, and so roughly how long a
// stop request can go unnoticed. A larger value slows down TcpListener::stop(), which joins
// threads that may be in the middle of a slice.
constexpr int kPollSliceMs = 50;

// Reads errno when called, so it has to follow the failed call directly.
std::system_error lastError(const std::string& what) { return std::system_error(errno, std::generic_category(), what); }

enum class Readiness { Ready, Stopped, Idle };

// Waits for the descriptor to become readable, in slices so that a stop
// request is seen; gives up after `idle` (none: wait as long as it takes).
Readiness waitReadable(int fd, std::stop_token stop, std::chrono::milliseconds idle = std::chrono::milliseconds(0)) {
  // With an idle of zero the deadline is already past, which is why the check below tests
  // idle.count() first. The deadline is checked after a poll slice, so an idle of 120 ms is
  // reported after about 150 ms, at the end of the third slice.
  const auto deadline = std::chrono::steady_clock::now() + idle;
  pollfd p{fd, POLLIN, 0};
  while (!stop.stop_requested()) {
    const int n = ::poll(&p, 1, kPollSliceMs);
    if (n > 0) return Readiness::Ready;
    if (n < 0 && errno != EINTR) return Readiness::Ready;  // the read that follows reports the error
    if (idle.count() > 0 && std::chrono::steady_clock::now() >= deadline) return Readiness::Idle;
  }
  return Readiness::Stopped;
}

// Meant for results other than Ready; the callers test for that first, since Ready would come out
// as Idle here.
IoResult toIoResult(Readiness r) { return r == Readiness::Stopped ? IoResult::Stopped : IoResult::Idle; }

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // Without this check a self-move would close the descriptor and then keep its number, which the
  // system may already have given to another file.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

// Hands ownership to the caller, who must close the result. The -1 left behind keeps the
// destructor from closing it as well.
int FileDescriptor::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void requireLoopbackAddress(const std::string& address) {
  in_addr parsed{};
  // inet_pton takes dotted decimal only, so a host name such as "localhost" is refused rather than
  // resolved.
  if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1)
    throw std::invalid_argument("not an IPv4 address: " + address);
  if ((ntohl(parsed.s_addr) >> 24) != 127)
    throw std::invalid_argument("the emulator binds loopback addresses (127.0.0.0/8) only, not " + address);
}

// The idle time starts again with each piece received, so a slow peer may take longer than `idle`
// in total. On a result other than Ok, `out` may already be partly filled. An empty span gives Ok
// without touching the socket.
IoResult readExact(int fd, std::span<std::uint8_t> out, std::stop_token stop, std::chrono::milliseconds idle) {
  std::size_t got = 0;
  while (got < out.size()) {
    if (const Readiness r = waitReadable(fd, stop, idle); r != Readiness::Ready) return toIoResult(r);
    const ssize_t n = ::recv(fd, out.data() + got, out.size() - got, 0);
    if (n == 0) return IoResult::Closed;
    if (n < 0) {
      // The data that poll announced may be gone or the call interrupted; neither ends the
      // connection, so the wait starts over.
      if (errno == EINTR || errno == EAGAIN) continue;
      return IoResult::Closed;
    }
    got += static_cast<std::size_t>(n);
  }
  return IoResult::Ok;
}

// `out` must not be empty: a recv of zero bytes returns 0, which reads as Closed here. `got` stays
// 0 on every result but Ok.
IoResult readSome(int fd, std::span<std::uint8_t> out, std::size_t& got, std::stop_token stop,
                  std::chrono::milliseconds idle) {
  got = 0;
  while (true) {
    if (const Readiness r = waitReadable(fd, stop, idle); r != Readiness::Ready) return toIoResult(r);
    const ssize_t n = ::recv(fd, out.data(), out.size(), 0);
    if (n == 0) return IoResult::Closed;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return IoResult::Closed;
    }
    got = static_cast<std::size_t>(n);
    return IoResult::Ok;
  }
}

// Lock-free, as connections on different threads share one budget. A failed exchange reloads
// `left`, so the test is repeated on the fresh value and the subtraction cannot wrap: with 100
// left and two threads taking 60, the second sees 40 and gets false.
bool MemoryBudget::take(std::size_t bytes) {
  std::size_t left = left_.load();
  do {
    if (left < bytes) return false;
  } while (!left_.compare_exchange_weak(left, left - bytes));
  return true;
}

bool BudgetHold::growTo(std::size_t bytes) {
  if (bytes <= held_) return true;
  // Takes only the difference: a hold of 64 KiB growing to 100 KiB takes 36 KiB more. On failure
  // held_ is unchanged, so the destructor gives back exactly what was taken.
  if (!budget_.take(bytes - held_)) return false;
  held_ = bytes;
  return true;
}

bool appendWithin(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes, std::size_t expected,
                  BudgetHold& hold) {
  const std::size_t needed = out.size() + bytes.size();
  if (needed > out.capacity()) {
    // Example: 64 KiB stored in a full buffer, 10 KiB arriving, 100 KiB expected: needed is 74,
    // doubling gives 128, capped to 100, so 100 KiB is reserved. With no capacity yet, the result
    // is just `needed`.
    const std::size_t grown = std::max(needed, std::min(expected, 2 * out.capacity()));
    // The budget is charged before the storage grows, so a refusal leaves `out` as it was.
    if (!hold.growTo(grown)) return false;
    out.reserve(grown);
  }
  out.insert(out.end(), bytes.begin(), bytes.end());
  return true;
}

IoResult readBody(int fd, std::vector<std::uint8_t>& out, std::size_t length, std::stop_token stop,
                  std::chrono::milliseconds idle, BudgetHold& hold) {
  constexpr std::size_t kChunk = 64 * 1024;
  std::vector<std::uint8_t> chunk(std::min(kChunk, length));
  while (out.size() < length) {
    std::size_t got = 0;
    // Never asks for more than the rest of the body, so bytes that follow it stay in the socket
    // for the next read. A length of 100000 is read as at most 65536 bytes first.
    const std::size_t want = std::min(chunk.size(), length - out.size());
    if (const IoResult r = readSome(fd, std::span(chunk.data(), want), got, stop, idle); r != IoResult::Ok) return r;
    if (!appendWithin(out, std::span(chunk.data(), got), length, hold)) return IoResult::OverBudget;
  }
  return IoResult::Ok;
}

// Takes no stop token and no time-out, unlike writeAllWithin. False means the connection failed,
// possibly after part of the bytes went out.
bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would end the process by default.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

IoResult writeAllWithin(int fd, std::span<const std::uint8_t> bytes, std::stop_token stop,
                        std::chrono::milliseconds idle) {
  auto lastProgress = std::chrono::steady_clock::now();
  std::size_t sent = 0;
  pollfd p{fd, POLLOUT, 0};
  while (sent < bytes.size()) {
    if (stop.stop_requested()) return IoResult::Stopped;
    if (idle.count() > 0 && std::chrono::steady_clock::now() - lastProgress >= idle) return IoResult::Idle;
    if (::poll(&p, 1, kPollSliceMs) <= 0) continue;
    // Writable means room for some bytes, not for all of them. Without MSG_DONTWAIT a blocking
    // socket could hang here on a large rest and miss both the stop request and the idle limit.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return IoResult::Closed;
    }
    sent += static_cast<std::size_t>(n);
    // Only bytes actually taken move the idle limit on, so a peer that keeps reading slowly is not
    // cut off.
    lastProgress = std::chrono::steady_clock::now();
  }
  return IoResult::Ok;
}

void holdUntilClosed(int fd, std::stop_token stop, std::chrono::milliseconds idle) {
  std::uint8_t sink[4096];
  std::size_t got = 0;
  while (readSome(fd, sink, got, stop, idle) == IoResult::Ok) {
  }
}

// A span of 120 ms sleeps 50, 50 and 20 ms. A span of zero returns true at once unless a stop was
// already requested.
bool pause(std::chrono::milliseconds span, std::stop_token stop) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (!stop.stop_requested()) {
    const auto left = end - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(kPollSliceMs)));
  }
  return false;
}

TcpListener::TcpListener(const std::string& address, std::uint16_t port, Handler handler,
                         std::size_t maxConnections, Admission admit)
    : handler_(std::move(handler)), maxConnections_(maxConnections), admit_(std::move(admit)) {
  requireLoopbackAddress(address);
  // Held in a local until everything has succeeded, so a throw below closes the socket.
  FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) throw lastError("socket");
  const int on = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0)
    throw lastError("bind " + address + ":" + std::to_string(port));
  // From here on peers can connect and wait in the backlog, even before start() runs the accept
  // loop.
  if (::listen(fd.get(), 128) != 0) throw lastError("listen");
  listening_ = std::move(fd);
}

TcpListener::~TcpListener() { stop(); }

void TcpListener::start() {
  acceptor_ = std::jthread([this](std::stop_token stop) { acceptLoop(stop); });
}

// The acceptor is joined first so that no connection can be added afterwards. Must not be called
// from a handler, whose thread would then join itself. A second call, such as the destructor's
// after an explicit stop, finds nothing left to do.
void TcpListener::stop() {
  if (acceptor_.joinable()) {
    acceptor_.request_stop();
    acceptor_.join();
  }
  std::list<Connection> connections;
  {
    const std::lock_guard lock(connectionsMutex_);
    connections.swap(connections_);
  }
  // All threads are asked to stop before the first join, so their waits overlap instead of adding
  // up.
  for (auto& c : connections) c.thread.request_stop();
  connections.clear();  // joins
  listening_ = FileDescriptor();
}

void TcpListener::acceptLoop(std::stop_token stop) {
  while (waitReadable(listening_.get(), stop) == Readiness::Ready) {
    FileDescriptor client(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client) continue;
    if (admit_ && !admit_()) continue;  // closed at once: the printer is not there
    const std::lock_guard lock(connectionsMutex_);
    // Threads of closed connections are joined here, so the list stays short.
    connections_.remove_if([](const Connection& c) { return c.done->load(); });
    if (connections_.size() >= maxConnections_) continue;  // over the cap: closed at once
    // Shared by the list entry and the thread. It is set after the handler has returned, so the
    // join in remove_if above is a short one.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The lambda's call operator is const, so a descriptor captured by value could not be moved
    // out to the handler; through the pointer it can.
    auto fd = std::make_shared<FileDescriptor>(std::move(client));
    connections_.push_back({done, std::jthread([this, fd, done](std::stop_token s) {
                              handler_(std::move(*fd), s);
                              done->store(true);
                            })});
  }
}

}  // namespace vemra::emulator
