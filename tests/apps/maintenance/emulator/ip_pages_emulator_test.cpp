// The network settings page set against the printer emulator on a USB queue:
// the address road from first to last step with the setting and the three
// addresses sent as written here by hand, and the host name road.
#include "emulated_mainte.h"

namespace vemra::mainte::qt {
namespace {

using IpPagesOnPrinter = EmulatedMainte;

TEST_F(IpPagesOnPrinter, AddressRoadRunsFirstToLast) {
  openMenu("radioIp");
  ASSERT_EQ(step(), 0);
  find<QRadioButton>("radio1Manual")->click();
  emulator().journal().clear();
  press("btnNext");
  ASSERT_EQ(step(), 1);
  type("text2Address", "192.168.1.10");
  type("text2Mask", "255.255.255.0");
  type("text2Gateway", "192.168.1.1");
  press("btnNext");
  ASSERT_EQ(step(), 3);
  const auto sent = commands();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], (Command{"0x4C", "0000000000000000"})) << "set by hand";
  EXPECT_EQ(sent[1].code, "0x1C") << "the network block read";
  EXPECT_EQ(sent[2], (Command{"0x41", "c0a8010a" "ffffff00" "c0a80101"}));
  press("btnNext");
  EXPECT_EQ(step(), -1);
}

TEST_F(IpPagesOnPrinter, HostNameRoadRunsFirstToLast) {
  openMenu("radioIp");
  find<QRadioButton>("radio1Auto")->click();
  emulator().journal().clear();
  press("btnNext");
  ASSERT_EQ(step(), 2);
  type("text3Hostname", "shop-7");
  press("btnNext");
  ASSERT_EQ(step(), 3);
  const auto sent = commands();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], (Command{"0x4C", "0000000100000000"})) << "assigned automatically";
  EXPECT_EQ(sent[1].code, "0x4B");
  EXPECT_EQ(sent[2].code, "0x4A");
  EXPECT_NE(sent[2].payload.find("73686f702d37"), std::string::npos) << "\"shop-7\" in " << sent[2].payload;
  press("btnNext");
  EXPECT_EQ(step(), -1);
}

}  // namespace
}  // namespace vemra::mainte::qt
