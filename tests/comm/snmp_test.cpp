// The device ID over SNMP v2c, against the emulator's private snmpd: text is
// the ID, an integer or no object gives empty text, no agent the time-out
// code; and the conversion of every kind of SNMP answer into a Value.
// Addresses 127.0.0.160 to 127.0.0.169 (UDP port 1161).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "comm/error.h"
#include "comm/network_link.h"
#include "comm/snmp.h"
#include "error_code_of.h"
#include "platform/host_lookup.h"
#include "platform/snmp_get.h"
#include "snmp_agent.h"

namespace QzBidi::test {
namespace {

using communications::GetResponse;
// Not plain "Value": the operations suite has a helper of that name.
using SnmpValue = communications::Value;
using communications::mac::NetworkConnector;
using communications::mac::SnmpPeer;
using vemra::emulator::SnmpAnswer;
using vemra::emulator::SnmpDeviceIdAgent;

constexpr std::uint16_t kAgentPort = 1161;
const std::string kDeviceId = "MFG:Zorvane;CMD:QZX;MDL:Vemra;CLS:PRINTER;SN:VE0000001;";
const std::vector<std::uint32_t> kDeviceIdObject = {1, 3, 6, 1, 4, 1, 2699, 1, 2, 1, 2, 1, 1, 3, 1};

GetResponse GetDeviceIdObject(const std::string& address) {
  const auto result = communications::mac::snmp::Snmp().Get(SnmpPeer(address, kAgentPort), "public",
                                                            communications::mac::kDeviceIdObject, 500);
  if (const auto* code = std::get_if<ErrorCode>(&result)) throw Error(*code);
  return std::get<GetResponse>(result);
}

TEST(NetworkDeviceId, TextAnswerIsTheDeviceId) {
  SnmpDeviceIdAgent agent("127.0.0.160", kAgentPort, kDeviceId);
  EXPECT_EQ(NetworkConnector("127.0.0.160", kAgentPort).GetIEEE1284DeviceID(), kDeviceId);
  const GetResponse response = GetDeviceIdObject("127.0.0.160");
  EXPECT_EQ(response.oid, kDeviceIdObject);
  EXPECT_EQ(response.value.GetSyntax(), SnmpValue::kOctetString);
  EXPECT_TRUE(response.text.empty());
}

TEST(NetworkDeviceId, IntegerAnswerGivesEmptyText) {
  SnmpDeviceIdAgent agent("127.0.0.161", kAgentPort, kDeviceId, SnmpAnswer::Integer);
  EXPECT_EQ(NetworkConnector("127.0.0.161", kAgentPort).GetIEEE1284DeviceID(), "");
  const GetResponse response = GetDeviceIdObject("127.0.0.161");
  EXPECT_EQ(response.value.GetSyntax(), SnmpValue::kInteger);
  ASSERT_NE(response.value.GetInteger(), nullptr);
  EXPECT_EQ(*response.value.GetInteger(), vemra::emulator::kDeviceIdIntegerAnswer);
  EXPECT_EQ(response.value.GetOctetString(), nullptr);
}

TEST(NetworkDeviceId, AgentWithoutTheObjectGivesEmptyText) {
  SnmpDeviceIdAgent agent("127.0.0.162", kAgentPort, kDeviceId, SnmpAnswer::NoSuchObject);
  EXPECT_EQ(NetworkConnector("127.0.0.162", kAgentPort).GetIEEE1284DeviceID(), "");
  EXPECT_EQ(GetDeviceIdObject("127.0.0.162").value.GetSyntax(), SnmpValue::kNoSuchObject);
}

// The one wait for the SNMP bound: each try 500 ms, with the library's retries.
TEST(NetworkDeviceId, NoAgentIsTheTimeOutCode) {
  // Each try waits 500 ms; the SNMP library's default of five retries makes
  // six tries, 3.0 s in all.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CodeOf([] { NetworkConnector("127.0.0.163", kAgentPort).GetIEEE1284DeviceID(); }), 1005);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(3000));
  // Well short of six tries of a second each; a loaded machine may add to the three.
  EXPECT_LT(took, std::chrono::milliseconds(5000));
}

TEST(NetworkDeviceId, HostNameIsResolvedBeforeTheRequest) {
  EXPECT_EQ(CodeOf([] { NetworkConnector("no-such-printer.invalid", kAgentPort + 1).GetIEEE1284DeviceID(); }), 1008);

  // "localhost" is 127.0.0.1 in the hosts file; the agent listens there alone.
  // A bare machine (a fresh chroot) may have no hosts file, and then no name
  // for it at all.
  const auto local = vemra::platform::systemHostLookup("localhost", {});
  const bool loopback = std::any_of(local.begin(), local.end(), [](const vemra::platform::SocketAddress& a) {
    sockaddr_in in{};
    if (a.family != AF_INET || a.bytes.size() < sizeof in) return false;
    std::memcpy(&in, a.bytes.data(), sizeof in);
    return ntohl(in.sin_addr.s_addr) == INADDR_LOOPBACK;
  });
  if (!loopback) GTEST_SKIP() << "this machine's resolver gives no 127.0.0.1 for localhost";
  SnmpDeviceIdAgent agent("127.0.0.1", kAgentPort + 1, kDeviceId);
  EXPECT_EQ(NetworkConnector("localhost", kAgentPort + 1).GetIEEE1284DeviceID(), kDeviceId);
}

TEST(NetworkDeviceId, RequestsThatCannotBeMadeGiveTheirCodes) {
  const communications::mac::snmp::Snmp snmp;
  const auto codeOf = [](const std::variant<GetResponse, ErrorCode>& r) {
    return std::holds_alternative<ErrorCode>(r) ? static_cast<int>(std::get<ErrorCode>(r)) : 0;
  };
  EXPECT_EQ(codeOf(snmp.Get("udp:127.0.0.164:1161", "public", "1.3.6.not-a-number", 500)), 1000);
  EXPECT_EQ(codeOf(snmp.Get("nosuchtransport:127.0.0.164", "public", "1.3.6.1", 500)), 1008);
}

// ---- from the platform's reply to a Value ----

vemra::platform::SnmpReply Reply(std::uint8_t type) {
  vemra::platform::SnmpReply r;
  r.variable.name = {1, 3, 6, 1, 0x1'0000'0005ull};
  r.variable.type = type;
  return r;
}

SnmpValue ValueOf(const vemra::platform::SnmpReply& reply) {
  auto result = communications::ToGetResult(reply);
  return std::get<GetResponse>(result).value;
}

TEST(SnmpValues, EachAnswerKindBecomesItsValue) {
  auto integer = Reply(0x02);
  integer.variable.integer = -5;
  EXPECT_EQ(*ValueOf(integer).GetInteger(), -5);

  auto text = Reply(0x04);
  text.variable.bytes = {'a', 0, 'b'};
  EXPECT_EQ(*ValueOf(text).GetOctetString(), std::string("a\0b", 3)) << "every byte, a zero among them";

  auto bits = Reply(0x03);
  bits.variable.bytes = {0x80, 0x01};
  EXPECT_EQ(*ValueOf(bits).GetBits(), (std::vector<std::uint8_t>{0x80, 0x01}));

  auto oid = Reply(0x06);
  oid.variable.objectId = {1, 3, 6};
  EXPECT_EQ(*ValueOf(oid).GetOid(), (std::vector<std::uint32_t>{1, 3, 6}));

  auto address = Reply(0x40);
  address.variable.bytes = {10, 1, 2, 3};
  EXPECT_EQ(*ValueOf(address).GetIpAddress(), (std::array<std::uint8_t, 4>{10, 1, 2, 3}));

  auto counter64 = Reply(0x46);
  counter64.variable.counter64 = 0x0000000700000009ull;
  EXPECT_EQ(*ValueOf(counter64).GetCounter64(), 0x0000000700000009ull);

  const std::pair<std::uint8_t, int> unsignedKinds[] = {
      {0x41, SnmpValue::kCounter32}, {0x42, SnmpValue::kGauge32}, {0x43, SnmpValue::kTimeTicks}, {0x47, SnmpValue::kUnsigned32}};
  for (const auto& [type, syntax] : unsignedKinds) {
    auto r = Reply(type);
    r.variable.integer = 4000000000u;
    const SnmpValue v = ValueOf(r);
    EXPECT_EQ(v.GetSyntax(), syntax) << int(type);
    const unsigned* held = syntax == SnmpValue::kCounter32 ? v.GetCounter32()
                           : syntax == SnmpValue::kGauge32 ? v.GetGauge32()
                           : syntax == SnmpValue::kTimeTicks ? v.GetTimeTicks()
                                                         : v.GetUnsigned32();
    ASSERT_NE(held, nullptr) << int(type);
    EXPECT_EQ(*held, 4000000000u);
    EXPECT_EQ(v.GetCounter32() != nullptr, syntax == SnmpValue::kCounter32) << "a getter answers for its own kind only";
  }

  const std::pair<std::uint8_t, int> bare[] = {{0x05, SnmpValue::kEmpty},         {0x82, SnmpValue::kEmpty},
                                               {0x45, SnmpValue::kEmpty},         {0x80, SnmpValue::kNoSuchObject},
                                               {0x81, SnmpValue::kNoSuchInstance}, {0x44, SnmpValue::kOpaque}};
  for (const auto& [type, syntax] : bare) EXPECT_EQ(ValueOf(Reply(type)).GetSyntax(), syntax) << int(type);

  const auto response = std::get<GetResponse>(communications::ToGetResult(integer));
  EXPECT_EQ(response.oid, (std::vector<std::uint32_t>{1, 3, 6, 1, 5})) << "sub-identifiers cut to 32 bits";
}

TEST(SnmpValues, FailuresBecomeTheLibraryCodes) {
  using vemra::platform::SnmpStatus;
  const std::pair<SnmpStatus, ErrorCode> cases[] = {
      {SnmpStatus::OpenFailed, ErrorCode::OsError},         {SnmpStatus::BadObjectId, ErrorCode::InvalidArgument},
      {SnmpStatus::NoMemory, ErrorCode::OutOfMemory},       {SnmpStatus::Timeout, ErrorCode::Timeout},
      {SnmpStatus::TransportError, ErrorCode::OsError},     {SnmpStatus::ErrorStatus, ErrorCode::CommunicationError},
      {SnmpStatus::NoVariable, ErrorCode::Unknown},
  };
  for (const auto& [status, code] : cases) {
    vemra::platform::SnmpReply r;
    r.status = status;
    EXPECT_EQ(std::get<ErrorCode>(communications::ToGetResult(r)), code);
  }
}

TEST(SnmpValues, CopiesAreWholeAndMovedFromValuesHoldNothing) {
  SnmpValue original = SnmpValue::OfOctetString("MDL:Vemra;");
  const SnmpValue copy = original;
  EXPECT_EQ(*copy.GetOctetString(), "MDL:Vemra;");
  SnmpValue moved = std::move(original);
  EXPECT_EQ(*moved.GetOctetString(), "MDL:Vemra;");
  EXPECT_EQ(original.GetSyntax(), -1);  // NOLINT: the moved-from state is what is tested
  original = copy;
  EXPECT_EQ(*original.GetOctetString(), "MDL:Vemra;");
  EXPECT_EQ(SnmpValue().GetSyntax(), SnmpValue::kEmpty);
  EXPECT_EQ(SnmpValue::OfInteger32(3).GetInteger(), nullptr) << "Integer32 is a kind of its own";
  EXPECT_EQ(*SnmpValue::OfInteger32(3).GetInteger32(), 3);
}

}  // namespace
}  // namespace QzBidi::test
