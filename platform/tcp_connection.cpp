// TCP over non-blocking POSIX sockets. The host's name is resolved and the
// connect runs in the background; a wait takes the resolver's answer within
// its deadline and settles the connect, moving on to the host's next
// address when one is refused; ppoll bounds every wait by its deadline.
#include "platform/tcp_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vemra::platform {
namespace {

timespec remainingUntil(TcpConnection::Deadline deadline) {
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return {0, 0};
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

TcpConnection::TcpConnection(std::string_view host, std::uint16_t port, HostResolver& resolver)
    : lookup_(host, port, resolver) {
  // A numeric address is there at once: its connect starts now.
  awaitAddresses(Deadline::min());
}

TcpConnection::~TcpConnection() { closeSocket(); }

TcpConnection::TcpConnection(TcpConnection&& other) noexcept
    : lookup_(std::move(other.lookup_)),
      resolved_(other.resolved_),
      addresses_(std::move(other.addresses_)),
      next_(other.next_),
      fd_(other.fd_),
      connected_(other.connected_) {
  other.fd_ = -1;
}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
  if (this != &other) {
    closeSocket();
    lookup_ = std::move(other.lookup_);
    resolved_ = other.resolved_;
    addresses_ = std::move(other.addresses_);
    next_ = other.next_;
    fd_ = other.fd_;
    connected_ = other.connected_;
    other.fd_ = -1;
  }
  return *this;
}

void TcpConnection::closeSocket() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  connected_ = false;
}

TcpConnection::Wait TcpConnection::awaitAddresses(Deadline deadline) {
  if (const Wait w = waitResolved(deadline); w != Wait::Ready) return w;
  return fd_ >= 0 ? Wait::Ready : Wait::Failed;
}

bool TcpConnection::connectNext() {
  closeSocket();
  while (next_ < addresses_.size()) {
    const SocketAddress& a = addresses_[next_++];
    fd_ = ::socket(a.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) continue;
    const auto* where = reinterpret_cast<const sockaddr*>(a.bytes.data());
    if (::connect(fd_, where, static_cast<socklen_t>(a.bytes.size())) == 0) {
      connected_ = true;
      return true;
    }
    if (errno == EINPROGRESS || errno == EINTR) return true;
    closeSocket();
  }
  return false;
}

bool TcpConnection::settleConnect() {
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
  return error == 0;
}

TcpConnection::Wait TcpConnection::waitFor(short events, Deadline deadline) {
  if (const Wait w = awaitAddresses(deadline); w != Wait::Ready) return w;
  while (fd_ >= 0) {
    // A connect still under way is settled first: writability reports its outcome.
    pollfd p{fd_, connected_ ? events : static_cast<short>(POLLOUT), 0};
    const timespec left = remainingUntil(deadline);
    const int n = ::ppoll(&p, 1, &left, nullptr);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Wait::Failed;
    }
    if (n == 0) {
      if (std::chrono::steady_clock::now() >= deadline) return Wait::TimedOut;
      continue;
    }
    if (!connected_) {
      if (settleConnect()) {
        connected_ = true;
        if (events == POLLOUT) return Wait::Ready;
        continue;
      }
      if (!connectNext()) return Wait::Failed;
      continue;
    }
    if (p.revents & events) return Wait::Ready;
    // An error or hang-up: a read then reports the end; a write cannot go ahead.
    return events == POLLIN ? Wait::Ready : Wait::Failed;
  }
  return Wait::Failed;
}

TcpConnection::Wait TcpConnection::waitResolved(Deadline deadline) {
  if (!resolved_) {
    auto addresses = lookup_.wait(deadline);
    if (!addresses) return Wait::TimedOut;
    resolved_ = true;
    addresses_ = std::move(*addresses);
    connectNext();  // the connect starts as soon as there is an address
  }
  return addresses_.empty() ? Wait::Failed : Wait::Ready;
}

TcpConnection::Wait TcpConnection::waitWritable(Deadline deadline) { return waitFor(POLLOUT, deadline); }

TcpConnection::Wait TcpConnection::waitReadable(Deadline deadline) { return waitFor(POLLIN, deadline); }

std::ptrdiff_t TcpConnection::sendSome(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0 || !connected_) return -1;
  while (true) {
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

std::ptrdiff_t TcpConnection::receiveSome(std::span<std::uint8_t> out) {
  if (fd_ < 0 || !connected_) return -1;
  while (true) {
    const ssize_t n = ::recv(fd_, out.data(), out.size(), MSG_DONTWAIT);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return kNothingYet;
    return -1;
  }
}

}  // namespace vemra::platform
