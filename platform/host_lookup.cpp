// Host names resolved on threads of their own: getaddrinfo on one thread for
// each name under way, which holds what it needs of the resolver, so that
// nothing waits for it to end; the answer kept in state shared with every
// waiter, so that either may finish first.
#include "platform/host_lookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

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
// by the table's lock.
struct HostResolver::Answer {
  explicit Answer(std::string n) : name(std::move(n)) {}

  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<std::vector<SocketAddress>> addresses;  // once answered

  const std::string name;
  bool turnedAway = false;  // set before the answer is shared
  bool kept = false;        // resolved, and kept in the table
  Clock::time_point resolvedAt;
  Clock::time_point asked;  // when a caller last asked for it while under way

  // The first answer stands: a resolver that stopped has answered already.
  void deliver(std::vector<SocketAddress> found) {
    const std::lock_guard lock(mutex);
    if (addresses) return;
    addresses = std::move(found);
    arrived.notify_all();
  }
  static std::shared_ptr<Answer> nothing(bool turnedAway = false) {
    auto answer = std::make_shared<Answer>(std::string());
    answer->turnedAway = turnedAway;
    answer->addresses.emplace();
    return answer;
  }
};

// The names kept or under way, shared by the resolver and the thread of each
// lookup: a lookup that returns late finds it there whatever became of the
// resolver.
struct HostResolver::Table {
  explicit Table(HostLookup l) : lookup(std::move(l)) {}

  // Runs `answer`'s lookup and answers it; on the lookup's own thread.
  static void lookUp(Table& table, const std::shared_ptr<Answer>& answer);

  const HostLookup lookup;
  std::stop_source stopping;
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Answer>> names;
  std::size_t underWay = 0;
  bool stopped = false;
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

HostResolver::HostResolver(HostLookup lookup, Limits limits)
    : limits_(limits), table_(std::make_shared<Table>(std::move(lookup))) {}

HostResolver::~HostResolver() { stop(); }

HostResolver& HostResolver::system() {
  // Made once and never stopped nor destroyed: a call made while the
  // process's statics are destroyed still finds it, and neither the exit nor
  // the unload of the library waits for a lookup under way. Such a lookup
  // returns, however late, into code that stays mapped (the library is linked
  // not to be unmapped) and state that nothing destroys.
  static HostResolver* const resolver = new HostResolver();
  // A child made by fork has only the thread that forked: it must not wait
  // for lookups that its parent's threads run.
  static const int forkHandlers = ::pthread_atfork([] { resolver->beforeFork(); },
                                                   [] { resolver->afterForkInParent(); },
                                                   [] { resolver->afterForkInChild(); });
  (void)forkHandlers;
  return *resolver;
}

// A waiter holds its answer's lock while it copies the addresses out; an
// answer the child keeps must not stay locked by a thread the child lacks.
// Answers are locked after the table, as a thread that answers one does.
void HostResolver::beforeFork() {
  table_->mutex.lock();
  for (const auto& entry : table_->names) entry.second->mutex.lock();
}

void HostResolver::afterForkInParent() {
  for (const auto& entry : table_->names) entry.second->mutex.unlock();
  table_->mutex.unlock();
}

void HostResolver::afterForkInChild() {
  Table& table = *table_;
  for (const auto& entry : table.names) entry.second->mutex.unlock();
  // The names under way are the parent's threads' to answer: forgotten (not
  // answered, which would wait for the parent's waiters), so that the child
  // looks them up itself.
  std::erase_if(table.names, [](const auto& entry) { return !entry.second->kept; });
  table.underWay = 0;
  table.mutex.unlock();
}

void HostResolver::stop() {
  Table& table = *table_;
  {
    const std::lock_guard lock(table.mutex);
    table.stopped = true;
    for (const auto& entry : table.names) entry.second->deliver({});  // a kept one has its answer
    table.names.clear();
  }
  table.stopping.request_stop();
}

std::size_t HostResolver::threads() const {
  const std::lock_guard lock(table_->mutex);
  return table_->underWay;
}

std::shared_ptr<HostResolver::Answer> HostResolver::find(const std::string& name) {
  Table& table = *table_;
  const auto now = Clock::now();
  const std::lock_guard lock(table.mutex);
  if (table.stopped) return Answer::nothing();
  std::erase_if(table.names, [&](const auto& entry) {
    return entry.second->kept && now - entry.second->resolvedAt >= limits_.keep;
  });
  if (const auto known = table.names.find(name); known != table.names.end()) {
    if (!known->second->kept) known->second->asked = now;
    return known->second;
  }
  // The threads are bounded whatever the callers did: a lookup that hangs
  // cannot be ended, only left.
  if (table.underWay >= limits_.threads) return Answer::nothing(true);
  // A place is held by a kept name and by a lookup some caller may still wait
  // for; one asked for longer ago than any caller waits holds none.
  const auto holdsPlace = [&](const auto& entry) {
    return entry.second->kept || now - entry.second->asked < limits_.budget;
  };
  if (static_cast<std::size_t>(std::count_if(table.names.begin(), table.names.end(), holdsPlace)) >=
      limits_.names) {
    // Room is made by the oldest kept name; names all under way leave none,
    // and the newcomer is turned away.
    auto oldest = table.names.end();
    for (auto e = table.names.begin(); e != table.names.end(); ++e)
      if (e->second->kept && (oldest == table.names.end() || e->second->resolvedAt < oldest->second->resolvedAt))
        oldest = e;
    if (oldest == table.names.end()) return Answer::nothing(true);
    table.names.erase(oldest);
  }
  auto answer = std::make_shared<Answer>(name);
  answer->asked = now;
  const auto entry = table.names.emplace(name, answer).first;
  try {
    // The thread holds the table: nothing waits for it to end.
    std::thread([table = table_, answer] { Table::lookUp(*table, answer); }).detach();
  } catch (...) {
    table.names.erase(entry);
    throw;
  }
  ++table.underWay;
  return answer;
}

void HostResolver::Table::lookUp(Table& table, const std::shared_ptr<Answer>& answer) {
  std::vector<SocketAddress> found;
  try {
    found = table.lookup(answer->name, table.stopping.get_token());
  } catch (...) {
    found.clear();  // a lookup that failed (out of memory): the name did not resolve
  }
  const std::lock_guard lock(table.mutex);
  --table.underWay;
  if (found.empty() || table.stopped) {
    // Not kept: the next caller looks the name up again.
    if (const auto e = table.names.find(answer->name); e != table.names.end() && e->second == answer)
      table.names.erase(e);
  } else {
    answer->kept = true;
    answer->resolvedAt = Clock::now();
  }
  // Answered with the table's lock held, so that a kept answer is never seen
  // unanswered (by a child made by fork meanwhile, which would wait for ever).
  answer->deliver(std::move(found));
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

bool PendingLookup::turnedAway() const { return answer_ && answer_->turnedAway; }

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
