// The Internet checksum against sums worked out by hand, and an echo to this
// test's own loopback address (127.0.0.23).
#include <gtest/gtest.h>

#include <vector>

#include "platform/icmp_echo.h"

namespace vemra::platform {
namespace {

TEST(InternetChecksum, WorkedExamples) {
  // 0x0001 + 0xF203 + 0xF4F5 + 0xF6F7 = 0x2DDF0 -> 0xDDF2 -> complement 0x220D.
  const std::vector<std::uint8_t> words{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
  EXPECT_EQ(0x220D, internetChecksum(words));
  // An odd last byte counts as the high byte of a word: 0x0800 + 0xAB00 = 0xB300.
  const std::vector<std::uint8_t> odd{0x08, 0x00, 0xAB};
  EXPECT_EQ(0x4CFF, internetChecksum(odd));
  // A packet that carries its own checksum sums to zero.
  std::vector<std::uint8_t> packet{0x08, 0x00, 0x00, 0x00, 0x12, 0x34, 0x00, 0x01};
  const std::uint16_t sum = internetChecksum(packet);
  packet[2] = static_cast<std::uint8_t>(sum >> 8);
  packet[3] = static_cast<std::uint8_t>(sum);
  EXPECT_EQ(0, internetChecksum(packet));
  EXPECT_EQ(0xFFFF, internetChecksum(std::vector<std::uint8_t>{}));
}

TEST(IcmpEcho, LoopbackAnswers) {
  EXPECT_TRUE(icmpEcho("127.0.0.23"));
}

TEST(IcmpEcho, TextThatIsNoAddressIsOffline) {
  EXPECT_FALSE(icmpEcho(""));
  EXPECT_FALSE(icmpEcho("300.1.2.3"));
  EXPECT_FALSE(icmpEcho("not an address"));
}

}  // namespace
}  // namespace vemra::platform
