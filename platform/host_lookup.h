// Turning a printer's host into socket addresses. A numeric address costs
// nothing; a host name goes to the system's resolver on a thread of its own,
// one lookup per name at a time, and an answer is kept for a short while.
// Whoever waits for a name gives up at its own deadline, however long the
// resolver would take, and nothing waits for a lookup that hangs: not a
// lookup of another name, not the program's exit, not the library's unload.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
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

// Runs host-name lookups, each on a thread of its own that ends with it, so
// that no name waits behind the lookup of another. A name has at most one
// lookup under way: a later caller waits for the same one. A name that
// resolved is kept for `keep` and answered from there; a name that did not is
// looked up again by the next caller. At most `names` names are kept or under
// way; past that a new name is turned away at once, unless a kept one makes
// room. A lookup that nobody has asked for within the budget holds no such
// place (every caller has given up on it, and a name that hangs must not keep
// other names out), but its thread still counts against `threads`, the bound
// on lookups under way. Nothing waits for a lookup: its thread holds what it
// needs of the resolver, and answers it when it returns, however late.
class HostResolver {
 public:
  struct Limits {
    std::size_t names = 64;                         // names kept or under way for a caller
    std::size_t threads = 256;                      // lookups under way, given up on or not
    std::chrono::milliseconds keep{30000};          // how long a resolved name is kept
    std::chrono::milliseconds budget{kHostNameBudget};  // how long a caller waits for a name
  };

  explicit HostResolver(HostLookup lookup = systemHostLookup);
  HostResolver(HostLookup lookup, Limits limits);
  // Stops (waits for no lookup).
  ~HostResolver();
  HostResolver(const HostResolver&) = delete;
  HostResolver& operator=(const HostResolver&) = delete;

  // The library's resolver, over the system's. It is never stopped nor
  // destroyed: a lookup still under way when the process ends, or when the
  // library is unloaded (its code stays mapped), is left to return by itself.
  static HostResolver& system();

  // Asks every lookup under way to stop and answers whoever waits for one with
  // nothing; later lookups answer nothing at once. Waits for none of them.
  void stop();

  // How long a caller waits for a name.
  std::chrono::milliseconds budget() const { return limits_.budget; }
  // The lookups now under way, each on a thread of its own.
  std::size_t threads() const;

 private:
  friend class PendingLookup;
  struct Answer;  // one name's lookup, shared with those who wait for it
  struct Table;   // the names, shared with the threads that look them up

  // The lookup of `name`: the kept answer, the one under way, a new one, or
  // one that turns the name away.
  std::shared_ptr<Answer> find(const std::string& name);
  // Around fork: the lock is held across it, and the child, which has only
  // the thread that forked, forgets the lookups its parent's threads run.
  void beforeFork();
  void afterForkInParent();
  void afterForkInChild();

  const Limits limits_;
  const std::shared_ptr<Table> table_;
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
  // resolve, or was turned away); none when the deadline passed first.
  std::optional<std::vector<SocketAddress>> wait(Deadline deadline);
  // Whether the resolver turned the name away, with too many names under way.
  bool turnedAway() const;

 private:
  std::shared_ptr<HostResolver::Answer> answer_;
  std::uint16_t port_ = 0;
};

}  // namespace vemra::platform
