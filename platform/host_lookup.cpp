// Host names resolved on the resolver's own pool: getaddrinfo on at most a few
// threads that the resolver owns and joins, one lookup per name, the answer
// kept in state shared with every waiter so that either may finish first.
#include "platform/host_lookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace vemra::platform {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<SocketAddress> resolve(const std::string& name, const char* service, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo* found = nullptr;
  std::vector<SocketAddress> out;
  if (name.empty() || ::getaddrinfo(name.c_str(), service, &hints, &found) != 0) return out;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const auto* raw = reinterpret_cast<const std::uint8_t*>(a->ai_addr);
    out.push_back({a->ai_family, std::vector<std::uint8_t>(raw, raw + a->ai_addrlen)});
  }
  ::freeaddrinfo(found);
  return out;
}

// The same address with its port set (a name's addresses come with port 0).
SocketAddress withPort(SocketAddress address, std::uint16_t port) {
  const std::uint16_t wire = htons(port);
  if (address.family == AF_INET && address.bytes.size() >= sizeof(sockaddr_in)) {
    std::memcpy(address.bytes.data() + offsetof(sockaddr_in, sin_port), &wire, sizeof wire);
  } else if (address.family == AF_INET6 && address.bytes.size() >= sizeof(sockaddr_in6)) {
    std::memcpy(address.bytes.data() + offsetof(sockaddr_in6, sin6_port), &wire, sizeof wire);
  }
  return address;
}

}  // namespace

// One name's lookup. The waiters' side (the addresses) has a lock of its own,
// so that a waiter never needs the resolver; the resolver's side is guarded
// by the resolver's lock.
struct HostResolver::Answer {
  explicit Answer(std::string n) : name(std::move(n)) {}

  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<std::vector<SocketAddress>> addresses;  // once answered

  const std::string name;
  bool kept = false;  // resolved, and kept in the resolver's table
  Clock::time_point resolvedAt;

  void deliver(std::vector<SocketAddress> found) {
    const std::lock_guard lock(mutex);
    addresses = std::move(found);
    arrived.notify_all();
  }
  static std::shared_ptr<Answer> nothing() {
    auto answer = std::make_shared<Answer>(std::string());
    answer->addresses.emplace();
    return answer;
  }
};

std::string unbracketedHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return std::string(host);
}

std::vector<SocketAddress> systemHostLookup(const std::string& name, std::stop_token) {
  return resolve(name, nullptr, 0);
}

std::optional<std::vector<SocketAddress>> numericAddresses(std::string_view host, std::uint16_t port) {
  auto addresses = resolve(unbracketedHost(host), std::to_string(port).c_str(), AI_NUMERICHOST | AI_NUMERICSERV);
  if (addresses.empty()) return std::nullopt;
  return addresses;
}

HostResolver::HostResolver(HostLookup lookup) : HostResolver(std::move(lookup), Limits{}) {}

HostResolver::HostResolver(HostLookup lookup, Limits limits) : lookup_(std::move(lookup)), limits_(limits) {}

HostResolver::~HostResolver() { stop(); }

HostResolver& HostResolver::system() {
  // Built in static storage and never destroyed, so that a call made while the
  // process's statics are destroyed still finds it (stopped). The stopper is
  // destroyed with the library's other statics, at exit or when the library
  // is unloaded, and joins the threads before their code goes.
  alignas(HostResolver) static unsigned char storage[sizeof(HostResolver)];
  static HostResolver* const resolver = new (storage) HostResolver();
  // Once stopped it holds no memory of its own, so that an unloaded library
  // leaves nothing behind.
  static const struct Stopper {
    ~Stopper() { resolver->stop(); }
  } stopper;
  // A child made by fork would otherwise wait at its exit for threads that
  // are its parent's. (The C library drops these handlers when it unloads
  // the library.)
  static const int forkHandlers = ::pthread_atfork([] { resolver->beforeFork(); },
                                                   [] { resolver->afterForkInParent(); },
                                                   [] { resolver->afterForkInChild(); });
  (void)forkHandlers;
  return *resolver;
}

// A waiter holds its answer's lock while it copies the addresses out; an
// answer the child keeps must not stay locked by a thread the child lacks.
// Answers are locked after the resolver, as a thread that answers one does.
void HostResolver::beforeFork() {
  mutex_.lock();
  for (const auto& entry : names_) entry.second->mutex.lock();
}

void HostResolver::afterForkInParent() {
  for (const auto& entry : names_) entry.second->mutex.unlock();
  mutex_.unlock();
}

void HostResolver::afterForkInChild() {
  for (const auto& entry : names_) entry.second->mutex.unlock();
  for (Worker& w : workers_) w.thread.detach();
  workers_.clear();
  idle_ = 0;
  // The condition and the lookups under way still count the parent's
  // waiters, which would never wake here: a fresh condition, and the names
  // under way forgotten (not answered, which would wait for those waiters).
  new (&waiting_) std::condition_variable;
  queue_.clear();
  std::erase_if(names_, [](const auto& entry) { return !entry.second->kept; });
  mutex_.unlock();
}

void HostResolver::stop() {
  std::list<Worker> workers;
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    for (Worker& w : workers_) w.thread.request_stop();
    for (const auto& answer : queue_) answer->deliver({});
    queue_.clear();
    names_.clear();
    workers.splice(workers.end(), workers_);
  }
  waiting_.notify_all();
  // A thread under way answers its name when its lookup returns, then ends.
  for (Worker& w : workers) w.thread.join();
}

std::size_t HostResolver::threads() const {
  const std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(workers_.begin(), workers_.end(), [](const Worker& w) { return !w.ended; }));
}

void HostResolver::reap() {
  for (auto w = workers_.begin(); w != workers_.end();) {
    if (!w->ended) {
      ++w;
      continue;
    }
    w->thread.join();  // it has nothing left to do but return
    w = workers_.erase(w);
  }
}

std::shared_ptr<HostResolver::Answer> HostResolver::find(const std::string& name) {
  const auto now = Clock::now();
  const std::lock_guard lock(mutex_);
  if (stopped_) return Answer::nothing();
  reap();
  std::erase_if(names_, [&](const auto& entry) {
    return entry.second->kept && now - entry.second->resolvedAt >= limits_.keep;
  });
  if (const auto known = names_.find(name); known != names_.end()) return known->second;
  if (names_.size() >= limits_.names) {
    // Room is made by the oldest kept name; names all waiting or under way
    // leave none, and the newcomer is not resolved.
    auto oldest = names_.end();
    for (auto e = names_.begin(); e != names_.end(); ++e)
      if (e->second->kept && (oldest == names_.end() || e->second->resolvedAt < oldest->second->resolvedAt)) oldest = e;
    if (oldest == names_.end()) return Answer::nothing();
    names_.erase(oldest);
  }
  auto answer = std::make_shared<Answer>(name);
  names_.emplace(name, answer);
  queue_.push_back(answer);
  if (queue_.size() > idle_ && workers_.size() < limits_.threads) {
    Worker& w = workers_.emplace_back();
    // The thread first waits for this lock, by which time it is in its place.
    w.thread = std::jthread([this, &w](const std::stop_token& stop) { work(w, stop); });
  }
  waiting_.notify_one();
  return answer;
}

void HostResolver::work(Worker& self, const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  while (!stopped_) {
    if (queue_.empty()) {
      ++idle_;
      const bool woken = waiting_.wait_for(lock, limits_.idle, [&] { return stopped_ || !queue_.empty(); });
      --idle_;
      if (!woken || stopped_) break;  // idle too long, or stopped
    }
    const std::shared_ptr<Answer> answer = queue_.front();
    queue_.pop_front();
    lock.unlock();
    std::vector<SocketAddress> found;
    try {
      found = lookup_(answer->name, stop);
    } catch (...) {
      found.clear();  // a lookup that failed (out of memory): the name did not resolve
    }
    lock.lock();
    if (found.empty() || stopped_) {
      // Not kept: the next caller looks the name up again.
      if (const auto e = names_.find(answer->name); e != names_.end() && e->second == answer) names_.erase(e);
    } else {
      answer->kept = true;
      answer->resolvedAt = Clock::now();
    }
    answer->deliver(std::move(found));
  }
  self.ended = true;
}

PendingLookup::PendingLookup(std::string_view host, std::uint16_t port, HostResolver& resolver) : port_(port) {
  if (host.empty()) {
    answer_ = HostResolver::Answer::nothing();
    return;
  }
  if (auto numeric = numericAddresses(host, port)) {
    answer_ = HostResolver::Answer::nothing();
    answer_->addresses = std::move(numeric);
    return;
  }
  answer_ = resolver.find(unbracketedHost(host));
}

PendingLookup::~PendingLookup() = default;
PendingLookup::PendingLookup(PendingLookup&&) noexcept = default;
PendingLookup& PendingLookup::operator=(PendingLookup&&) noexcept = default;

std::optional<std::vector<SocketAddress>> PendingLookup::wait(Deadline deadline) {
  if (!answer_) return std::nullopt;
  std::unique_lock lock(answer_->mutex);
  // A deadline already past only looks: no wait on a time that has gone.
  if (!answer_->addresses && deadline > Clock::now())
    answer_->arrived.wait_until(lock, deadline, [&] { return answer_->addresses.has_value(); });
  if (!answer_->addresses) return std::nullopt;
  std::vector<SocketAddress> addresses;
  addresses.reserve(answer_->addresses->size());
  for (const SocketAddress& a : *answer_->addresses) addresses.push_back(withPort(a, port_));
  return addresses;
}

}  // namespace vemra::platform
