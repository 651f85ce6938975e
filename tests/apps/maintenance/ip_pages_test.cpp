// The network settings page set over fake controls: the strict address
// parsing table, the host name filter, both roads through the steps with the
// exact operations each makes, and the failures that keep a step.
#include <gtest/gtest.h>

#include "apps/maintenance/ip_pages.h"
#include "page_set_fixture.h"

namespace vemra::mainte {
namespace {

using testing::FakeField;
using testing::FakeMatrix;
using testing::FakeSteps;
using testing::FakeText;
using Calls = std::vector<std::string>;

TEST(IpAddressText, StrictParsingTable) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> value;
  };
  for (const Case c : {Case{"192.168.1.10", 0xC0A8010Au}, Case{"0.0.0.0", 0u}, Case{"255.255.255.255", 0xFFFFFFFFu},
                       Case{"010.001.000.009", 0x0A010009u}, Case{"10.1", std::nullopt}, Case{"10", std::nullopt},
                       Case{"256.1.1.1", std::nullopt}, Case{"1.1.1.256", std::nullopt}, Case{"", std::nullopt},
                       Case{"a.b.c.d", std::nullopt}, Case{"1.2.3.4 ", std::nullopt}, Case{" 1.2.3.4", std::nullopt},
                       Case{"1.2.3.4.5", std::nullopt}, Case{"1.2.3.", std::nullopt}, Case{"1..3.4", std::nullopt},
                       Case{"0x0A.0.0.1", std::nullopt}, Case{"1.2.3.4x", std::nullopt}, Case{"-1.2.3.4", std::nullopt},
                       Case{"0001.2.3.4", std::nullopt}, Case{"１.2.3.4", std::nullopt}}) {
    EXPECT_EQ(addressUInt(c.text), c.value) << '"' << c.text << '"';
  }
  EXPECT_EQ(addressString(0xC0A8010A), "192.168.1.10");
  EXPECT_EQ(addressString(0xCAA800FE), "202.168.0.254");
}

TEST(IpHostname, OnlyLettersDigitsDotsAndHyphensStay) {
  EXPECT_EQ(hostnameCharacters("vemra-01.shop"), "vemra-01.shop");
  EXPECT_EQ(hostnameCharacters("my printer_2"), "myprinter2");
  EXPECT_EQ(hostnameCharacters("drück/er:1"), "drcker1");
  EXPECT_EQ(hostnameCharacters("ＶＥＭＲＡ"), "");
}

class FakeIpPages : public IpPages {
 public:
  using IpPages::IpPages;
  FakeSteps steps{4};
  FakeText texts[19];
  FakeMatrix select;
  FakeField address, mask, gateway, hostname;
  FakeText& message3() { return texts[10]; }

 protected:
  void loadView() override {
    _tab = &steps;
    wizard::TextControl** outlets[] = {&label1Step,   &label1Title,   &radio1Manual, &radio1Auto,   &label2Step,
                                       &label2Title,  &label2Message, &label2Address, &label2Mask,  &label2Gateway,
                                       &label3Message, &label3Step,   &label3Title,  &label3Note,   &label3Hostname,
                                       &label4Step,   &label4Title,   &label4Message};
    for (std::size_t i = 0; i < std::size(outlets); ++i) *outlets[i] = &texts[i];
    matrix1Select = &select;
    text2Address = &address;
    text2Mask = &mask;
    text2Gateway = &gateway;
    text3Hostname = &hostname;
  }
};

struct IpPagesTest : ::testing::Test, testing::PageSetFixture {
  IpPagesTest() {
    // The network block: address, mask and gateway at 60, 64 and 68.
    std::vector<std::uint8_t> block(72, 0);
    const std::uint8_t values[] = {10, 0, 0, 5, 255, 255, 0, 0, 10, 0, 0, 1};
    std::copy(std::begin(values), std::end(values), block.begin() + 60);
    flat.blocks[0x8011] = block;
    flat.texts["fetch_hostname"] = "VEMRA-7";
  }
  std::shared_ptr<FakeIpPages> pages;
  void show(std::uint8_t assign) {
    pages = std::make_shared<FakeIpPages>(ops, assign);
    sheet.setPages(pages);
    pages->loadViewIfNeeded();
  }
  void next() { sheet.actionNextButton(); }
  void back() { sheet.actionBackButton(); }
};

TEST_F(IpPagesTest, ManualRoadSendsTheSettingThenTheAddresses) {
  flat.texts["fetch_ip_address_configuration"] = "0";
  show(0);
  EXPECT_EQ(pages->select.selectedRow(), 0);
  next();
  ASSERT_EQ(pages->page(), 1);
  EXPECT_EQ(pages->address.text(), "10.0.0.5");
  EXPECT_EQ(pages->mask.text(), "255.255.0.0");
  pages->address.setText("192.168.1.10");
  pages->mask.setText("255.255.255.0");
  pages->gateway.setText("192.168.1.1");
  next();
  EXPECT_EQ(pages->page(), 3);
  EXPECT_EQ(flat.operations(), (Calls{"update_ip_address_configuration(0)", "load_eeprom_block_data(32785)",
                                     "update_ipv4_address(192.168.1.10/255.255.255.0/192.168.1.1)"}));
  EXPECT_TRUE(desktop.alerts.shown.empty());
}

TEST_F(IpPagesTest, BadAddressesAreRefusedWithNothingSent) {
  show(0);
  next();
  ASSERT_EQ(pages->page(), 1);
  for (const auto& [a, m, g] : std::vector<std::tuple<const char*, const char*, const char*>>{
           {"256.1.1.1", "255.255.255.0", "10.0.0.1"},
           {"10.0.0.5", "", "10.0.0.1"},
           {"10.0.0.5", "255.255.255.0", "gate"},
           {"10.1", "255.255.255.0", "10.0.0.1"}}) {
    pages->address.setText(a);
    pages->mask.setText(m);
    pages->gateway.setText(g);
    flat.calls.clear();
    desktop.alerts.shown.clear();
    next();
    EXPECT_EQ(pages->page(), 1) << a << " " << m << " " << g;
    EXPECT_TRUE(flat.calls.empty());
    EXPECT_EQ(alertDetails(), Calls{"Error code : -211"});
    EXPECT_EQ(desktop.alerts.shown[0].first, "<IDS_IP1_2>");
  }
}

TEST_F(IpPagesTest, AutomaticRoadGoesToTheHostNameFilteredAsTyped) {
  show(1);
  EXPECT_EQ(pages->select.selectedRow(), 1);
  next();
  ASSERT_EQ(pages->page(), 2);
  EXPECT_EQ(pages->hostname.text(), "VEMRA-7");
  pages->hostname.type("shop printer_1.local");
  EXPECT_EQ(pages->hostname.text(), "shopprinter1.local");
  pages->address.type("a b");
  EXPECT_EQ(pages->address.text(), "a b") << "only the host name is filtered";
  flat.calls.clear();
  next();
  EXPECT_EQ(pages->page(), 3);
  EXPECT_EQ(flat.operations(), Calls{"update_hostname(\"shopprinter1.local\")"});
  // Back on the last step reads the detail again; Back there reads the setting.
  flat.calls.clear();
  back();
  EXPECT_EQ(pages->page(), 2);
  EXPECT_EQ(flat.operations(), Calls{"fetch_hostname"});
  flat.values["fetch_ip_address_configuration"] = 0;
  back();
  EXPECT_EQ(pages->page(), 0);
  EXPECT_EQ(pages->select.selectedRow(), 0) << "the printer's current setting";
  back();
  EXPECT_EQ(pageCodes(), std::vector<int>{-1});
}

TEST_F(IpPagesTest, ASettingOfNeitherRowIsNotChangedWithoutAChoice) {
  show(2);
  EXPECT_EQ(pages->select.selectedRow(), -1);
  EXPECT_EQ(lastMask(), 3) << "Close and Back: Next waits for a row";
  next();
  EXPECT_EQ(pages->page(), 0);
  EXPECT_TRUE(flat.calls.empty()) << "nothing is sent for a row not chosen";
  pages->select.selectCell(0, 0);
  pages->selectAssign();
  EXPECT_EQ(lastMask(), 7);
  next();
  ASSERT_EQ(pages->page(), 1);
  EXPECT_EQ(flat.operations(), (Calls{"update_ip_address_configuration(0)", "load_eeprom_block_data(32785)"}));
  // Back shows the printer's setting again, and Next waits for a row again.
  flat.values["fetch_ip_address_configuration"] = 5;
  back();
  EXPECT_EQ(pages->page(), 0);
  EXPECT_EQ(pages->select.selectedRow(), -1);
  EXPECT_EQ(lastMask(), 3);
}

TEST_F(IpPagesTest, EmptyHostNameIsRefusedWithThePagesMessage) {
  show(1);
  next();
  pages->hostname.setText("");
  flat.calls.clear();
  next();
  EXPECT_EQ(pages->page(), 2);
  EXPECT_TRUE(flat.calls.empty());
  ASSERT_EQ(desktop.alerts.shown.size(), 1u);
  EXPECT_EQ(desktop.alerts.shown[0].first, "<IDS_IP4_2>");
}

TEST_F(IpPagesTest, FailuresKeepTheStepWhereTheButtonWasPressed) {
  show(0);
  flat.codes["update_ip_address_configuration"] = 19;
  next();
  EXPECT_EQ(pages->page(), 0);
  flat.codes.clear();
  flat.codes["load_eeprom_block_data"] = 1005;
  next();
  EXPECT_EQ(pages->page(), 0) << "the setting went, the address read failed";
  flat.codes.clear();
  next();
  ASSERT_EQ(pages->page(), 1);
  flat.codes["update_ipv4_address"] = 19;
  next();
  EXPECT_EQ(pages->page(), 1);
  flat.codes.clear();
  flat.codes["fetch_ip_address_configuration"] = 1005;
  back();
  EXPECT_EQ(pages->page(), 1);
  EXPECT_EQ(alertDetails().size(), 4u);
  EXPECT_EQ(alertDetails()[0], "Error code : 19");
  EXPECT_EQ(alertDetails()[2], "Error code : 19");
  EXPECT_EQ(alertDetails()[3], "Error code : 1005");
}

TEST_F(IpPagesTest, DemoModeShowsTheFixedValues) {
  ops.setDemoMode(true);
  show(0);
  next();
  ASSERT_EQ(pages->page(), 1);
  EXPECT_EQ(pages->address.text(), "192.168.0.0");
  EXPECT_EQ(pages->mask.text(), "255.255.255.0");
  EXPECT_EQ(pages->gateway.text(), "202.168.0.254");
  back();
  pages->select.selectCell(1, 0);
  next();
  ASSERT_EQ(pages->page(), 2);
  EXPECT_EQ(pages->hostname.text(), "VEMRA");
  next();
  next();
  EXPECT_EQ(pageCodes(), std::vector<int>{-1});
  EXPECT_TRUE(flat.calls.empty());
}

}  // namespace
}  // namespace vemra::mainte
