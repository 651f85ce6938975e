// A network printer given by a host name, through the flat interface as a
// program calls it, with a resolver of the test's own: a name whose name
// server answers in 2 s connects (and the answer is kept for the next call),
// a name that did not resolve is said in the error on the job port, the
// control channel and the SNMP device ID, many calls against a name server
// that never answers make one lookup on one thread, and a name turned away
// with too many under way says so. Addresses 127.0.136.10 to 127.0.136.19.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comm/flat_interface.h"
#include "comm/network_link.h"
#include "emulated_printer.h"
#include "platform/held_lookup.h"
#include "qzbidi.h"

namespace QzBidi::test {
namespace {

using communications::mac::NetworkConnector;
using vemra::platform::HostResolver;
using vemra::platform::test::AddressesOf;
using vemra::platform::test::HeldLookup;
using vemra::platform::test::LimitsWith;
using vemra::platform::test::ProcessThreads;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A handle on the printer at `host`, its names resolved by `resolver`.
class NamedPrinter {
 public:
  NamedPrinter(const std::string& host, HostResolver& resolver)
      : handle_(new qzbidi_printer_tag(std::make_unique<SystemPrinter>([host, &resolver] {
          return std::make_unique<NetworkConnector>(host, communications::mac::kSnmpPort, resolver);
        }))) {}
  ~NamedPrinter() { qzbidi_close_printer(handle_); }
  NamedPrinter(const NamedPrinter&) = delete;
  NamedPrinter& operator=(const NamedPrinter&) = delete;
  qzbidi_printer_tag* handle() const { return handle_; }

 private:
  qzbidi_printer_tag* handle_;
};

// A text result released at once: whether there was one.
bool Answered(char* text) {
  qzbidi_free_string(text);
  return text != nullptr;
}

struct Channel {
  const char* name;
  std::function<bool(qzbidi_printer_tag*, qzbidi_error_tag*)> call;
  int unresolvedCode;  // a name that did not resolve
};

const Channel kChannels[] = {
    {"job port", [](auto p, auto e) { return Answered(qzbidi_fetch_identifiers(p, e)); }, 1005},
    {"control channel", [](auto p, auto e) { return Answered(qzbidictrl_fetch_realtime_status_vemra(p, e)); }, 1005},
    {"control channel, raw", [](auto p, auto e) {
       const qzbidi_bytes_tag raw = qzbidictrl_fetch_live_status_vemra_raw(p, e);
       qzbidi_free_bytes(raw.data);
       return raw.data != nullptr;
     }, 1005},
    {"SNMP device ID", [](auto p, auto e) { return Answered(qzbidi_get_ieee1284_device_id(p, e)); }, 1008},
};

TEST(HostNamePrinter, NameThatResolvesInTwoSecondsConnects) {
  const EmulatedPrinter printer("127.0.136.10");
  HeldLookup slow(milliseconds(2000), AddressesOf("127.0.136.10"));
  HostResolver resolver(slow.lookup());
  const NamedPrinter named("slow-dns.example", resolver);
  qzbidi_error_tag err{77, "before"};
  const auto start = Clock::now();
  EXPECT_TRUE(Answered(qzbidi_fetch_identifiers(named.handle(), &err)));
  EXPECT_EQ(err.code, 0);
  EXPECT_GE(Clock::now() - start, milliseconds(1900)) << "the name took its 2 s";
  // The next call, on the other port, has the kept answer.
  const auto next = Clock::now();
  EXPECT_TRUE(Answered(qzbidictrl_fetch_realtime_status_vemra(named.handle(), &err)));
  EXPECT_EQ(err.code, 0);
  EXPECT_LT(Clock::now() - next, milliseconds(1900));
  EXPECT_EQ(slow.calls(), 1);
  EXPECT_EQ(slow.names(), std::vector<std::string>{"slow-dns.example"});
}

// A name the name server says does not exist, and one it never answers for:
// each channel keeps its code and says the cause.
TEST(HostNamePrinter, NameThatDidNotResolveIsSaidInTheError) {
  const HeldLookup nowhere(std::vector<vemra::platform::SocketAddress>{});
  HostResolver failing(nowhere.lookup());
  const HeldLookup never;
  HostResolver silent(never.lookup(), LimitsWith(&HostResolver::Limits::budget, milliseconds(100)));
  for (HostResolver* resolver : {&failing, &silent}) {
    const bool late = resolver == &silent;
    const NamedPrinter named("no-such-printer.example", *resolver);
    for (const Channel& channel : kChannels) {
      SCOPED_TRACE(std::string(channel.name) + (late ? ", never answered" : ", does not exist"));
      qzbidi_error_tag err{0, nullptr};
      const auto start = Clock::now();
      EXPECT_FALSE(channel.call(named.handle(), &err));
      EXPECT_EQ(err.code, late ? 1005 : channel.unresolvedCode);
      ASSERT_NE(err.what, nullptr);
      EXPECT_STREQ(err.what, "the host name no-such-printer.example did not resolve");
      EXPECT_LT(Clock::now() - start, resolver->budget() + milliseconds(2000));
      // The text stays the caller's to keep: the next call gives the same.
      qzbidi_error_tag again{0, nullptr};
      channel.call(named.handle(), &again);
      EXPECT_EQ(again.what, err.what);
    }
  }
}

// Calls on every channel against a name server that never answers: each
// call gives up at the budget, and one lookup on one thread serves them all.
TEST(HostNamePrinter, FiftyCallsOnANameThatNeverResolvesHoldOneLookup) {
  const HeldLookup never;
  HostResolver resolver(never.lookup(), LimitsWith(&HostResolver::Limits::budget, milliseconds(20)));
  const NamedPrinter named("silent-dns.example", resolver);
  const std::size_t before = ProcessThreads();
  for (int call = 0; call < 50; ++call) {
    qzbidi_error_tag err{0, nullptr};
    EXPECT_FALSE(kChannels[call % std::size(kChannels)].call(named.handle(), &err));
    EXPECT_EQ(err.code, 1005);
  }
  EXPECT_EQ(never.calls(), 1);
  EXPECT_EQ(resolver.threads(), 1u);
  EXPECT_LE(ProcessThreads(), before + 1);
}

// A hundred calls at once, each on a name of its own that never answers: the
// names the resolver has room for fail at its budget saying they did not
// resolve, and the rest say that they were turned away and were never looked
// up. (A caller that starts after the first have given up finds room, so how
// many of each depends on how fast the threads start.) With the table full,
// a new name is turned away at once on every channel, and says so.
TEST(HostNamePrinter, ANameTurnedAwaySaysSo) {
  const HeldLookup never;
  HostResolver resolver(never.lookup(), LimitsWith(&HostResolver::Limits::budget, milliseconds(200)));
  constexpr int kCalls = 100;
  std::vector<qzbidi_error_tag> errors(kCalls, qzbidi_error_tag{0, nullptr});
  {
    std::vector<std::jthread> callers;
    for (int call = 0; call < kCalls; ++call)
      callers.emplace_back([&, call] {
        const NamedPrinter named("silent" + std::to_string(call) + ".example", resolver);
        EXPECT_FALSE(kChannels[0].call(named.handle(), &errors[call]));
      });
  }
  int unresolved = 0, turnedAway = 0;
  for (int call = 0; call < kCalls; ++call) {
    SCOPED_TRACE("silent" + std::to_string(call) + ".example");
    EXPECT_EQ(errors[call].code, 1005);
    ASSERT_NE(errors[call].what, nullptr);
    const std::string what = errors[call].what;
    if (what == "too many host names are being resolved") ++turnedAway;
    else if (what == "the host name silent" + std::to_string(call) + ".example did not resolve") ++unresolved;
    else ADD_FAILURE() << what;
  }
  EXPECT_GE(unresolved, 64);
  EXPECT_EQ(unresolved + turnedAway, kCalls);
  EXPECT_EQ(never.calls(), unresolved) << "a name turned away was looked up";
  EXPECT_EQ(resolver.threads(), static_cast<std::size_t>(unresolved)) << "one lookup a name under way";

  HostResolver::Limits one;
  one.names = 1;
  one.budget = std::chrono::minutes(1);
  HostResolver full(never.lookup(), one);
  const vemra::platform::PendingLookup holder("holder.example", 0, full);
  const NamedPrinter named("one-more.example", full);
  for (const Channel& channel : kChannels) {
    SCOPED_TRACE(channel.name);
    qzbidi_error_tag err{0, nullptr};
    EXPECT_FALSE(channel.call(named.handle(), &err));
    EXPECT_EQ(err.code, 1005);
    EXPECT_STREQ(err.what, "too many host names are being resolved");
  }
}

}  // namespace
}  // namespace QzBidi::test
