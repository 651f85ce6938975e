// Resolution within a deadline: numeric hosts at once without a lookup, a
// lookup slower than the deadline left behind at it (its late answer dropped
// or taken by a later wait), a TCP connection to a name that resolves late or
// never, and the online probe of such a name. Address 127.0.32.40.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "comm/loopback_server.h"
#include "platform/host_lookup.h"
#include "platform/icmp_echo.h"
#include "platform/tcp_connection.h"

namespace vemra::platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What the machine may add to a bound (a sanitizer's slowness under load).
constexpr milliseconds kSlack{2000};

// A resolver that answers only when the test lets it, with the addresses the
// test gives; it lets go by itself when the test ends.
class HeldLookup {
 public:
  ~HeldLookup() { answer({}); }

  HostLookup lookup() const {
    return [state = state_](const std::string&, std::uint16_t) {
      std::unique_lock lock(state->mutex);
      ++state->calls;
      state->changed.wait(lock, [&] { return state->answered; });
      return state->addresses;
    };
  }
  void answer(std::vector<SocketAddress> addresses) {
    const std::lock_guard lock(state_->mutex);
    if (state_->answered) return;
    state_->addresses = std::move(addresses);
    state_->answered = true;
    state_->changed.notify_all();
  }
  int calls() const {
    const std::lock_guard lock(state_->mutex);
    return state_->calls;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false;
    std::vector<SocketAddress> addresses;
    int calls = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST(HostLookup, NumericHostsNeedNoLookup) {
  const HeldLookup held;
  for (const char* host : {"127.0.32.40", "::1", "[::1]"}) {
    const auto addresses = PendingLookup(host, 48000, held.lookup()).wait(PendingLookup::Deadline::min());
    ASSERT_TRUE(addresses) << host << ": there at once";
    ASSERT_EQ(addresses->size(), 1u) << host;
    EXPECT_EQ(addresses->front().family, host[0] == '1' ? AF_INET : AF_INET6) << host;
  }
  EXPECT_TRUE(PendingLookup("", 48000, held.lookup()).wait(PendingLookup::Deadline::min())->empty());
  EXPECT_EQ(held.calls(), 0);
}

TEST(HostLookup, SlowNameIsLeftAtTheDeadline) {
  HeldLookup held;
  const auto loopback = numericAddresses("127.0.32.40", 48000);
  {
    PendingLookup pending("printer.example", 48000, held.lookup());
    const auto start = Clock::now();
    EXPECT_FALSE(pending.wait(start + milliseconds(100)));
    EXPECT_GE(Clock::now() - start, milliseconds(100));
    EXPECT_LT(Clock::now() - start, milliseconds(100) + kSlack);
    // A later wait takes the answer once it has come.
    held.answer(*loopback);
    const auto addresses = pending.wait(Clock::now() + milliseconds(5000));
    ASSERT_TRUE(addresses);
    EXPECT_EQ(addresses->size(), 1u);
  }
  // Given up before its answer: the lookup's thread outlives the wait unharmed.
  HeldLookup late;
  {
    PendingLookup pending("printer.example", 48000, late.lookup());
    EXPECT_FALSE(pending.wait(Clock::now() + milliseconds(10)));
  }
  late.answer(*loopback);
}

TEST(TcpConnection, NameResolvedLateOrNeverIsBoundedByTheFirstWait) {
  QzBidi::test::LoopbackServer server("127.0.32.40", [](int fd) {
    char b;
    ::recv(fd, &b, 1, 0);  // holds the connection until the client goes
  });
  HeldLookup held;
  const auto start = Clock::now();
  TcpConnection connection("printer.example", server.port(), held.lookup());
  // The lookup answers only when let: had the connection waited for it, it would still wait.
  EXPECT_LT(Clock::now() - start, kSlack) << "making the connection waits for nothing";
  const auto waited = Clock::now();
  EXPECT_EQ(connection.waitWritable(waited + milliseconds(100)), TcpConnection::Wait::TimedOut);
  EXPECT_LT(Clock::now() - waited, milliseconds(100) + kSlack);
  held.answer(*numericAddresses("127.0.32.40", server.port()));
  EXPECT_EQ(connection.waitWritable(Clock::now() + milliseconds(5000)), TcpConnection::Wait::Ready);

  HeldLookup nowhere;
  nowhere.answer({});
  TcpConnection unresolved("no-such-printer.example", 48000, nowhere.lookup());
  EXPECT_EQ(unresolved.waitWritable(Clock::now() + milliseconds(5000)), TcpConnection::Wait::Failed);
}

TEST(IcmpEcho, SlowNameIsOfflineByTheTimeOut) {
  const HeldLookup held;
  const auto start = Clock::now();
  EXPECT_FALSE(icmpEcho("printer.example", milliseconds(200), held.lookup()));
  EXPECT_GE(Clock::now() - start, milliseconds(200));
  EXPECT_LT(Clock::now() - start, milliseconds(200) + kSlack);
}

}  // namespace
}  // namespace vemra::platform
