// Turning a printer's host into socket addresses. A numeric address costs
// nothing; a host name goes to the system's resolver on a thread of the
// library's resolver, which runs at most one lookup per name at a time, keeps
// an answer for a short while, and stops and joins its threads before the
// library goes (at exit, or when the library is unloaded). Whoever waits for a
// name gives up at its own deadline, however long the resolver would take.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vemra::platform {

// One address as sockets take it: the family and the sockaddr's bytes.
struct SocketAddress {
  int family = 0;
  std::vector<std::uint8_t> bytes;
};

// How long a host name may take to resolve. It is a budget of its own, apart
// from the waits of the connection made to the host afterwards: a name server
// that answers in a second or two still gets its printer connected, and a
// first name server that is down leaves time for the second.
inline constexpr std::chrono::milliseconds kHostNameBudget{5000};

// A blocking lookup of a host name: its stream-socket addresses with port 0,
// none when the name does not resolve. `stop` is asked for when the resolver
// running the lookup stops; a lookup that can give up early then should.
using HostLookup = std::function<std::vector<SocketAddress>(const std::string& name, std::stop_token stop)>;

// The host part of an address as sockets take it: brackets around an IPv6
// address removed.
std::string unbracketedHost(std::string_view host);

// The system's resolver (getaddrinfo); it cannot be stopped, and ends by the
// system resolver's own time-outs.
std::vector<SocketAddress> systemHostLookup(const std::string& name, std::stop_token stop);

// The addresses of a numeric host (IPv4, or IPv6 with or without brackets);
// none for a host name.
std::optional<std::vector<SocketAddress>> numericAddresses(std::string_view host, std::uint16_t port);

// Runs host-name lookups on a small pool of threads of its own. A name has at
// most one lookup under way: a later caller waits for the same one. A name
// that resolved is kept for `keep` and answered from there; a name that did
// not is looked up again by the next caller. Threads start as lookups need
// them (at most `threads`) and end after `idle` without work.
class HostResolver {
 public:
  struct Limits {
    std::size_t threads = 4;                        // lookups under way at once
    std::size_t names = 64;                         // names kept, waiting or under way
    std::chrono::milliseconds keep{30000};          // how long a resolved name is kept
    std::chrono::milliseconds idle{10000};          // how long a thread waits for work
    std::chrono::milliseconds budget{kHostNameBudget};  // how long a caller waits for a name
  };

  explicit HostResolver(HostLookup lookup = systemHostLookup);
  HostResolver(HostLookup lookup, Limits limits);
  // Stops and joins every thread.
  ~HostResolver();
  HostResolver(const HostResolver&) = delete;
  HostResolver& operator=(const HostResolver&) = delete;

  // The library's resolver, over the system's. It is never destroyed: it is
  // stopped, its threads joined, when the library's statics are destroyed, and
  // a call made after that gets no answer rather than a destroyed object.
  static HostResolver& system();

  // Asks every lookup under way to stop, answers every name still waiting
  // with nothing, and joins the threads; later lookups answer nothing at once.
  void stop();

  // How long a caller waits for a name.
  std::chrono::milliseconds budget() const { return limits_.budget; }
  // The lookup threads now alive.
  std::size_t threads() const;

 private:
  friend class PendingLookup;
  struct Answer;  // one name's lookup, shared with those who wait for it
  struct Worker {
    std::jthread thread;
    bool ended = false;
  };

  // The lookup of `name`: the kept answer, the one under way, or a new one.
  std::shared_ptr<Answer> find(const std::string& name);
  void work(Worker& self, const std::stop_token& stop);
  // Joins the threads that have ended; with mutex_ held.
  void reap();
  // Around fork: the lock is held across it, and the child, which has only
  // the thread that forked, forgets the others and the lookups they ran.
  void beforeFork();
  void afterForkInParent();
  void afterForkInChild();

  const HostLookup lookup_;
  const Limits limits_;
  mutable std::mutex mutex_;
  std::condition_variable waiting_;  // work has come, or the resolver stops
  std::map<std::string, std::shared_ptr<Answer>> names_;
  std::list<std::shared_ptr<Answer>> queue_;
  std::list<Worker> workers_;
  std::size_t idle_ = 0;
  bool stopped_ = false;
};

// One host being resolved. A numeric host is resolved when this is made; a
// name is handed to the resolver, whose lookup goes on, and is kept, once
// nobody waits for it any more.
class PendingLookup {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  PendingLookup(std::string_view host, std::uint16_t port, HostResolver& resolver = HostResolver::system());
  ~PendingLookup();
  PendingLookup(PendingLookup&&) noexcept;
  PendingLookup& operator=(PendingLookup&&) noexcept;
  PendingLookup(const PendingLookup&) = delete;
  PendingLookup& operator=(const PendingLookup&) = delete;

  // The addresses once the lookup has answered (empty when the host does not
  // resolve); none when the deadline passed first.
  std::optional<std::vector<SocketAddress>> wait(Deadline deadline);

 private:
  std::shared_ptr<HostResolver::Answer> answer_;
  std::uint16_t port_ = 0;
};

}  // namespace vemra::platform
