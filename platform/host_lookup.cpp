// Resolution with a deadline: getaddrinfo on a detached thread whose answer
// lands in state shared with the waiter, so either may finish first.
#include "platform/host_lookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vemra::platform {
namespace {

std::vector<SocketAddress> resolve(const std::string& name, std::uint16_t port, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | flags;
  addrinfo* found = nullptr;
  std::vector<SocketAddress> out;
  const std::string service = std::to_string(port);
  if (name.empty() || ::getaddrinfo(name.c_str(), service.c_str(), &hints, &found) != 0) return out;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(a->ai_addr);
    out.push_back({a->ai_family, std::vector<std::uint8_t>(raw, raw + a->ai_addrlen)});
  }
  ::freeaddrinfo(found);
  return out;
}

}  // namespace

std::string unbracketedHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return std::string(host);
}

std::vector<SocketAddress> systemHostLookup(const std::string& host, std::uint16_t port) {
  return resolve(unbracketedHost(host), port, 0);
}

std::optional<std::vector<SocketAddress>> numericAddresses(std::string_view host, std::uint16_t port) {
  auto addresses = resolve(unbracketedHost(host), port, AI_NUMERICHOST);
  if (addresses.empty()) return std::nullopt;
  return addresses;
}

struct PendingLookup::Answer {
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<std::vector<SocketAddress>> addresses;
};

PendingLookup::PendingLookup(std::string_view host, std::uint16_t port, const HostLookup& lookup)
    : answer_(std::make_shared<Answer>()) {
  if (host.empty()) {
    answer_->addresses.emplace();
    return;
  }
  if (auto numeric = numericAddresses(host, port)) {
    answer_->addresses = std::move(numeric);
    return;
  }
  // The thread owns its share of the answer and its own copies, so it may
  // outlive this object and everything that made it.
  std::thread([answer = answer_, name = std::string(host), port, lookup] {
    auto addresses = lookup(name, port);
    const std::lock_guard lock(answer->mutex);
    answer->addresses = std::move(addresses);
    answer->arrived.notify_all();
  }).detach();
}

PendingLookup::~PendingLookup() = default;
PendingLookup::PendingLookup(PendingLookup&&) noexcept = default;
PendingLookup& PendingLookup::operator=(PendingLookup&&) noexcept = default;

std::optional<std::vector<SocketAddress>> PendingLookup::wait(Deadline deadline) {
  if (!answer_) return std::nullopt;
  std::unique_lock lock(answer_->mutex);
  // A deadline already past only looks: no wait on a time that has gone.
  if (!answer_->addresses && deadline > std::chrono::steady_clock::now())
    answer_->arrived.wait_until(lock, deadline, [&] { return answer_->addresses.has_value(); });
  return answer_->addresses;
}

}  // namespace vemra::platform
