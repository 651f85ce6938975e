// Resolution of host names: numeric hosts at once without a lookup, a lookup
// slower than a wait left behind at it (its late answer taken by a later
// wait); the resolver's one lookup per name however many wait, no name
// behind another's lookup, its bound on names, the answers it keeps for a
// while and those it does not, threads that end with their lookups and that
// nothing waits for, and a child made by fork; a TCP connection to a name
// that resolves late or never, and the online probe of such a name.
// Addresses 127.0.32.40 and 127.0.136.1 to 127.0.136.9.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "comm/loopback_server.h"
#include "platform/host_lookup.h"
#include "platform/icmp_echo.h"
#include "platform/tcp_connection.h"
#include "platform/held_lookup.h"

namespace vemra::platform {
namespace {

using test::AddressesOf;
using test::HeldLookup;
using test::LimitsWith;
using test::ProcessThreads;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What the machine may add to a bound (a sanitizer's slowness under load).
constexpr milliseconds kSlack{2000};

// Polls until `done` holds, for at most a few seconds.
template <typename Done>
bool Eventually(Done done) {
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}

TEST(HostLookup, NumericHostsNeedNoLookup) {
  const HeldLookup held;
  HostResolver resolver(held.lookup());
  for (const char* host : {"127.0.32.40", "::1", "[::1]"}) {
    const auto addresses = PendingLookup(host, 48000, resolver).wait(PendingLookup::Deadline::min());
    ASSERT_TRUE(addresses) << host << ": there at once";
    ASSERT_EQ(addresses->size(), 1u) << host;
    EXPECT_EQ(addresses->front().family, host[0] == '1' ? AF_INET : AF_INET6) << host;
  }
  EXPECT_TRUE(PendingLookup("", 48000, resolver).wait(PendingLookup::Deadline::min())->empty());
  EXPECT_EQ(held.calls(), 0);
  EXPECT_EQ(resolver.threads(), 0u);
}

TEST(HostLookup, SlowNameIsLeftAtTheDeadline) {
  HeldLookup held;
  HostResolver resolver(held.lookup());
  const auto loopback = AddressesOf("127.0.32.40");
  {
    PendingLookup pending("printer.example", 48000, resolver);
    const auto start = Clock::now();
    EXPECT_FALSE(pending.wait(start + milliseconds(100)));
    EXPECT_GE(Clock::now() - start, milliseconds(100));
    EXPECT_LT(Clock::now() - start, milliseconds(100) + kSlack);
    // A later wait takes the answer once it has come, with the port asked for.
    held.answer(loopback);
    const auto addresses = pending.wait(Clock::now() + milliseconds(5000));
    ASSERT_TRUE(addresses);
    ASSERT_EQ(addresses->size(), 1u);
    EXPECT_EQ(addresses->front().bytes, numericAddresses("127.0.32.40", 48000)->front().bytes);
  }
  // Given up before its answer: the lookup goes on unharmed, and is the
  // resolver's to join.
  HeldLookup late;
  HostResolver other(late.lookup());
  {
    PendingLookup pending("printer.example", 48000, other);
    EXPECT_FALSE(pending.wait(Clock::now() + milliseconds(10)));
  }
  late.answer(loopback);
}

// However many callers ask for a name that never resolves, one lookup runs
// for it, on one thread; the callers each give up at their own deadline.
TEST(HostResolver, OneLookupPerNameHoweverManyWait) {
  HeldLookup never;
  HostResolver resolver(never.lookup());
  const std::size_t before = ProcessThreads();
  for (int call = 0; call < 50; ++call) {
    PendingLookup pending("silent-dns.example", 48000, resolver);
    EXPECT_FALSE(pending.wait(Clock::now() + milliseconds(2)));
  }
  EXPECT_EQ(never.calls(), 1);
  EXPECT_EQ(resolver.threads(), 1u);
  EXPECT_LE(ProcessThreads(), before + 1);

  // Callers on threads of their own, all at once: still the one lookup.
  std::vector<std::jthread> callers;
  std::atomic<int> givenUp{0};
  for (int call = 0; call < 8; ++call)
    callers.emplace_back([&] {
      if (!PendingLookup("silent-dns.example", 48001, resolver).wait(Clock::now() + milliseconds(50))) ++givenUp;
    });
  callers.clear();
  EXPECT_EQ(givenUp, 8);
  EXPECT_EQ(never.calls(), 1);

  // Once it answers, every waiter has it, each with its own port.
  PendingLookup job("silent-dns.example", 48000, resolver), control("silent-dns.example", 48001, resolver);
  never.answer(AddressesOf("127.0.136.1"));
  EXPECT_EQ(job.wait(Clock::now() + milliseconds(5000))->front().bytes,
            numericAddresses("127.0.136.1", 48000)->front().bytes);
  EXPECT_EQ(control.wait(Clock::now() + milliseconds(5000))->front().bytes,
            numericAddresses("127.0.136.1", 48001)->front().bytes);
}

// Lookups that hang hold no other name: a name beside them is looked up at
// once, on a thread of its own.
TEST(HostResolver, AGoodNameBesideHungLookupsResolvesAtOnce) {
  HeldLookup hung;
  const HeldLookup answering(AddressesOf("127.0.136.5"));
  HostResolver resolver([hung = hung.lookup(), good = answering.lookup()](const std::string& name,
                                                                          std::stop_token stop) {
    return name.starts_with("good") ? good(name, stop) : hung(name, stop);
  });
  for (int name = 0; name < 4; ++name)
    EXPECT_FALSE(PendingLookup("hung" + std::to_string(name) + ".example", 48000, resolver).wait(Clock::now()));
  ASSERT_TRUE(Eventually([&] { return hung.calls() == 4; })) << "four lookups hang";
  const auto good = PendingLookup("good.example", 48000, resolver).wait(Clock::now() + milliseconds(5000));
  ASSERT_TRUE(good) << "the good name waited behind the hung ones";
  EXPECT_EQ(good->front().bytes, numericAddresses("127.0.136.5", 48000)->front().bytes);
}

// The names under way are bounded, and so the threads: past them a new name
// is turned away at once, and says so; a kept name makes room first. (The
// library's bound, 64, with a hundred names: HostNamePrinter.)
TEST(HostResolver, NamesPastTheBoundAreTurnedAwayAtOnce) {
  const HeldLookup never;
  const HeldLookup answering(AddressesOf("127.0.136.6"));
  HostResolver resolver(
      [never = never.lookup(), good = answering.lookup()](const std::string& name, std::stop_token stop) {
        return name.starts_with("good") ? good(name, stop) : never(name, stop);
      },
      LimitsWith(&HostResolver::Limits::names, std::size_t{8}));
  const std::size_t before = ProcessThreads();
  EXPECT_TRUE(PendingLookup("good.example", 48000, resolver).wait(Clock::now() + milliseconds(5000)));
  std::vector<PendingLookup> lookups;
  for (int name = 0; name < 12; ++name)
    lookups.emplace_back("name" + std::to_string(name) + ".example", 48000, resolver);
  int underWay = 0, turnedAway = 0;
  for (PendingLookup& lookup : lookups) {
    // A deadline already past only looks: a name turned away is answered.
    const auto answer = lookup.wait(Clock::now());
    if (lookup.turnedAway()) {
      ++turnedAway;
      EXPECT_TRUE(answer && answer->empty());
    } else {
      ++underWay;
      EXPECT_FALSE(answer);
    }
  }
  EXPECT_EQ(underWay, 8) << "the kept name made room for one";
  EXPECT_EQ(turnedAway, 4);
  EXPECT_EQ(resolver.threads(), 8u);
  EXPECT_TRUE(Eventually([&] { return never.calls() == 8; }));
  EXPECT_LE(ProcessThreads(), before + 8);
  const PendingLookup kept("good.example", 48000, resolver);
  EXPECT_TRUE(kept.turnedAway()) << "the kept name was dropped to make room";
}

// Lookups that hang and that every caller has given up on hold no place
// among the names: a name asked for after the budget is looked up, while one
// asked for within it is still turned away. The same name asked again joins
// its lookup; the threads under way stay bounded all the same.
TEST(HostResolver, ALookupGivenUpOnLeavesItsPlaceToANewName) {
  const HeldLookup hung;
  const HeldLookup answering(AddressesOf("127.0.136.8"));
  HostResolver::Limits limits;
  limits.names = 2;
  limits.threads = 4;
  limits.budget = milliseconds(1000);  // far more than the few calls made within it take
  HostResolver resolver(
      [hung = hung.lookup(), good = answering.lookup()](const std::string& name, std::stop_token stop) {
        return name.starts_with("good") ? good(name, stop) : hung(name, stop);
      },
      limits);
  const auto askedFor = [&](const std::string& name) {
    PendingLookup pending(name, 48000, resolver);
    const auto answer = pending.wait(Clock::now() + milliseconds(5000));
    return !pending.turnedAway() && answer && !answer->empty();
  };
  const auto giveUp = [&](const std::string& name) {
    PendingLookup pending(name, 48000, resolver);
    EXPECT_FALSE(pending.turnedAway()) << name;
    EXPECT_FALSE(pending.wait(Clock::now())) << name;
  };

  giveUp("hung0.example");
  giveUp("hung1.example");
  auto asked = Clock::now();
  EXPECT_FALSE(askedFor("good0.example")) << "turned away while a caller may still wait for both";
  std::this_thread::sleep_until(asked + limits.budget);
  EXPECT_TRUE(askedFor("good1.example")) << "the lookups given up on still held their places";

  giveUp("hung0.example");  // asked again: its one lookup holds a place again
  giveUp("hung2.example");
  asked = Clock::now();
  EXPECT_FALSE(askedFor("good2.example"));
  std::this_thread::sleep_until(asked + limits.budget);
  giveUp("hung3.example");
  ASSERT_TRUE(Eventually([&] { return resolver.threads() == 4; }));
  std::this_thread::sleep_until(Clock::now() + limits.budget);
  EXPECT_FALSE(askedFor("good3.example")) << "four threads hang: the bound on threads holds";
  EXPECT_EQ(hung.calls(), 4) << "one lookup for each hung name";
}

// A resolved name is answered from what was kept until it is kept no more;
// a name that did not resolve is asked again by the next caller.
TEST(HostResolver, KeepsAResolvedNameForAWhile) {
  const HeldLookup answering(AddressesOf("127.0.136.2"));
  HostResolver resolver(answering.lookup(), LimitsWith(&HostResolver::Limits::keep, milliseconds(300)));
  const auto resolved = [&] {
    const auto a = PendingLookup("kept.example", 48000, resolver).wait(Clock::now() + milliseconds(5000));
    return a && !a->empty();
  };
  EXPECT_TRUE(resolved());
  const auto kept = Clock::now();
  EXPECT_TRUE(resolved());
  if (Clock::now() - kept < milliseconds(300)) {
    EXPECT_EQ(answering.calls(), 1) << "the second answer was the kept one";
  }
  std::this_thread::sleep_for(milliseconds(350));  // past the time an answer is kept
  EXPECT_TRUE(resolved());
  EXPECT_EQ(answering.calls(), 2) << "looked up again once the kept answer was old";

  const HeldLookup nowhere(std::vector<SocketAddress>{});
  HostResolver failing(nowhere.lookup());
  for (int call = 0; call < 3; ++call) {
    const auto a = PendingLookup("no-such.example", 48000, failing).wait(Clock::now() + milliseconds(5000));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->empty());
  }
  EXPECT_EQ(nowhere.calls(), 3) << "a name that did not resolve is not kept";
}

// A lookup's thread ends with it. Stopping the resolver answers whoever waits
// with nothing, and later lookups at once, and waits for no lookup: one that
// cannot stop (as the system's cannot) goes on, and returns after the
// resolver is gone into the state its thread holds.
TEST(HostResolver, AThreadEndsWithItsLookupAndStoppingWaitsForNone) {
  {
    const HeldLookup answering(AddressesOf("127.0.136.3"));
    HostResolver resolver(answering.lookup());
    EXPECT_TRUE(PendingLookup("quick.example", 48000, resolver).wait(Clock::now() + milliseconds(5000)));
    EXPECT_TRUE(Eventually([&] { return resolver.threads() == 0; })) << "the thread ended with its lookup";
  }

  HeldLookup deaf;
  const auto returned = std::make_shared<std::atomic<bool>>(false);
  auto resolver = std::make_unique<HostResolver>(
      [held = deaf.lookup(), returned](const std::string& name, std::stop_token) {
        auto addresses = held(name, {});  // deaf to the resolver's stop
        *returned = true;
        return addresses;
      });
  PendingLookup underWay("deaf.example", 48000, *resolver);
  ASSERT_TRUE(Eventually([&] { return deaf.calls() == 1; }));
  const auto start = Clock::now();
  resolver->stop();
  const auto answer = underWay.wait(Clock::now() + milliseconds(5000));
  ASSERT_TRUE(answer) << "the waiter was answered";
  EXPECT_TRUE(answer->empty());
  const auto late = PendingLookup("later.example", 48000, *resolver).wait(Clock::now() + milliseconds(5000));
  ASSERT_TRUE(late);
  EXPECT_TRUE(late->empty());
  resolver.reset();
  EXPECT_LT(Clock::now() - start, kSlack) << "nothing waited for the lookup";
  EXPECT_EQ(deaf.calls(), 1);
  EXPECT_FALSE(*returned) << "the lookup goes on";
  deaf.answer(AddressesOf("127.0.136.7"));
  EXPECT_TRUE(Eventually([&] { return returned->load(); })) << "and returns, the resolver gone";
}

// A child made by fork has the answers its parent's resolver kept, and
// resolves other names on threads of its own. (A child made while a lookup
// hangs: tests/resolver.)
TEST(HostResolverFork, ChildResolvesWithTheAnswersItsParentKept) {
  if (systemHostLookup("localhost", {}).empty()) GTEST_SKIP() << "this machine's resolver has no localhost";
  HostResolver& resolver = HostResolver::system();
  const auto here = PendingLookup("localhost", 0, resolver).wait(Clock::now() + milliseconds(5000));
  ASSERT_TRUE(here && !here->empty());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const auto kept = PendingLookup("localhost", 0, HostResolver::system()).wait(Clock::now());
    // Another spelling of the name, so that the child looks it up itself.
    const auto there = PendingLookup("LOCALHOST", 0, HostResolver::system()).wait(Clock::now() + milliseconds(5000));
    ::_exit(kept && !kept->empty() && there && !there->empty() ? 0 : 3);
  }
  int status = 0;
  const bool ended = Eventually([&] { return ::waitpid(child, &status, WNOHANG) == child; });
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  EXPECT_TRUE(ended);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child resolved the name";
}

TEST(TcpConnection, NameResolvedLateOrNeverIsBoundedByTheFirstWait) {
  QzBidi::test::LoopbackServer server("127.0.32.40", [](int fd) {
    char b;
    ::recv(fd, &b, 1, 0);  // holds the connection until the client goes
  });
  HeldLookup held;
  HostResolver resolver(held.lookup());
  const auto start = Clock::now();
  TcpConnection connection("printer.example", server.port(), resolver);
  // The lookup answers only when let: had the connection waited for it, it would still wait.
  EXPECT_LT(Clock::now() - start, kSlack) << "making the connection waits for nothing";
  const auto waited = Clock::now();
  EXPECT_EQ(connection.waitWritable(waited + milliseconds(100)), TcpConnection::Wait::TimedOut);
  EXPECT_LT(Clock::now() - waited, milliseconds(100) + kSlack);
  EXPECT_EQ(connection.waitResolved(Clock::now() + milliseconds(10)), TcpConnection::Wait::TimedOut);
  held.answer(AddressesOf("127.0.32.40"));
  EXPECT_EQ(connection.waitResolved(Clock::now() + milliseconds(5000)), TcpConnection::Wait::Ready);
  EXPECT_EQ(connection.waitWritable(Clock::now() + milliseconds(5000)), TcpConnection::Wait::Ready);

  const HeldLookup nowhere(std::vector<SocketAddress>{});
  HostResolver failing(nowhere.lookup());
  TcpConnection unresolved("no-such-printer.example", 48000, failing);
  EXPECT_EQ(unresolved.waitResolved(Clock::now() + milliseconds(5000)), TcpConnection::Wait::Failed);
  EXPECT_EQ(unresolved.waitWritable(Clock::now() + milliseconds(5000)), TcpConnection::Wait::Failed);
}

// The probe's time-out counts the echo; the name has the resolver's budget.
TEST(IcmpEcho, SlowNameHasTheResolversBudget) {
  HeldLookup slow(milliseconds(400), AddressesOf("127.0.136.4"));
  HostResolver resolver(slow.lookup());
  EXPECT_TRUE(icmpEcho("printer.example", milliseconds(200), resolver)) << "resolved after the echo's time-out";

  const HeldLookup never;
  HostResolver silent(never.lookup(), LimitsWith(&HostResolver::Limits::budget, milliseconds(200)));
  const auto start = Clock::now();
  EXPECT_FALSE(icmpEcho("printer.example", milliseconds(100), silent));
  EXPECT_GE(Clock::now() - start, milliseconds(200));
  EXPECT_LT(Clock::now() - start, milliseconds(200) + kSlack);
}

}  // namespace
}  // namespace vemra::platform
