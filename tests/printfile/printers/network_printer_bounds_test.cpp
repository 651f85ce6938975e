// The reports' control-port client, asked for this model's status as
// QZGetStatus asks, against peers of our own that never send the reply: it
// ends with its code by its reply budget (made short here), at once when the
// reply's head is already wrong, and with little memory; a printer given by
// a host name that resolves slowly still connects. Addresses 127.0.32.50 to
// 127.0.32.59 and 127.0.136.20.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "comm/loopback_server.h"
#include "comm/misbehaving_peer.h"
#include "comm/peak_memory.h"
#include "platform/held_lookup.h"
#include "platform/host_lookup.h"
#include "printfile/network_printer.h"

namespace {

using QzBidi::test::Misbehaviour;
using QzBidi::test::MisbehavingPeer;
using QzBidi::test::PeakMemory;
using Clock = std::chrono::steady_clock;
namespace pf = vemra::printfile;

// The budget of a case that runs into it (the others keep the 3 s one), the
// time the machine may add to it, and what still counts as at once.
constexpr std::chrono::milliseconds kBudget{500};
constexpr std::chrono::milliseconds kSlack{2000};

// The status reply's head: "@@", 0x010D, 720 payload bytes.
const std::vector<std::uint8_t> kStatusHead = pf::ControlHeader(0x010D, 720);

struct Case {
  const char* name;
  Misbehaviour peer;
  std::vector<std::uint8_t> first;  // what the peer sends before it misbehaves
  int result;                       // of ReadVerify
  bool atBudget;                    // ends at the budget rather than at once
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"silent", Misbehaviour::Silent, {}, -1, true},
    {"trickled_zeros", Misbehaviour::TrickleZeros, {}, -12, false},
    {"trickled_junk", Misbehaviour::TrickleJunk, {}, -12, false},
    {"trickle_after_the_head", Misbehaviour::TrickleZeros, kStatusHead, -14, true},
    {"huge_reply", Misbehaviour::Announce, pf::ControlHeader(0x010D, 0xFFFFFFFF), -12, false},
    {"reset", Misbehaviour::Reset, {}, -1, false},
};

class StatusPeer : public ::testing::TestWithParam<Case> {};

TEST_P(StatusPeer, EndsWithItsCodeByTheBudget) {
  const Case& c = GetParam();
  std::size_t index = 0;
  while (std::string_view(kCases[index].name) != c.name) ++index;
  const std::string address = "127.0.32." + std::to_string(50 + index);
  const MisbehavingPeer peer(address, static_cast<std::uint16_t>(pf::kControlPort), c.peer, c.first);

  const PeakMemory memory;
  const auto start = Clock::now();
  pf::CNetworkPrinter printer([](const char*) { return true; }, c.atBudget ? kBudget : pf::CNetworkPrinter::kReplyBudget);
  ASSERT_EQ(printer.Open(address.c_str(), pf::kControlPort), 0);
  ASSERT_EQ(printer.Send(pf::ControlRequest(0x0D)), 0);
  std::array<std::uint8_t, 8 + 720> reply{};
  EXPECT_EQ(printer.ReadVerify(kStatusHead.data(), static_cast<std::uint32_t>(kStatusHead.size()), reply.data(),
                               static_cast<std::uint32_t>(reply.size())),
            c.result);
  const auto elapsed = Clock::now() - start;
  if (c.atBudget) {
    EXPECT_GE(elapsed, kBudget);
    EXPECT_LT(elapsed, kBudget + kSlack);
  } else {
    EXPECT_LT(elapsed, kSlack) << "at once";
  }
  EXPECT_LT(memory.growth(), 100u << 20);
}

INSTANTIATE_TEST_SUITE_P(Loopback, StatusPeer, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The connection's time-out counts the connect; the name has the resolver's
// budget before it, so a name that takes longer than the time-out connects.
TEST(StatusPeerByName, NameSlowerThanTheConnectTimeOutConnects) {
  const QzBidi::test::LoopbackServer server("127.0.136.20", [](int fd) {
    char b;
    ::recv(fd, &b, 1, 0);  // holds the connection until the client goes
  });
  const auto late = pf::CNetworkPrinter::kConnectTimeout + std::chrono::milliseconds(500);
  vemra::platform::test::HeldLookup slow(late, vemra::platform::test::AddressesOf("127.0.136.20"));
  vemra::platform::HostResolver resolver(slow.lookup());
  pf::CNetworkPrinter printer([](const char*) { return true; }, kBudget, &resolver);
  EXPECT_EQ(printer.Open("slow-dns.example", server.port()), 0);
  EXPECT_EQ(slow.calls(), 1);

  const vemra::platform::test::HeldLookup nowhere(std::vector<vemra::platform::SocketAddress>{});
  vemra::platform::HostResolver failing(nowhere.lookup());
  pf::CNetworkPrinter unresolved([](const char*) { return true; }, kBudget, &failing);
  EXPECT_EQ(unresolved.Open("no-such-printer.example", server.port()), -5);
}

}  // namespace
