// The network settings page set over fake controls: the strict address
// parsing table, the check of address, mask and gateway together, the host
// name as the printer stores it, both roads through the steps with the exact
// operations each makes (nothing until the last step is confirmed), and the
// failures that keep a step.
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

// Each row: address, mask, gateway (null: the field does not parse) and the
// code, which names the first wrong field.
TEST(IpAddressSetting, CheckedTogetherNamingTheWrongField) {
  struct Case {
    const char* address;
    const char* mask;
    const char* gateway;
    int code;
  };
  for (const Case c : {
           Case{"192.168.1.10", "255.255.255.0", "192.168.1.1", 0},
           Case{"192.168.1.10", "255.255.255.0", "0.0.0.0", 0},              // no gateway
           Case{"10.1.2.3", "255.0.0.0", "10.255.255.254", 0},
           Case{"172.16.0.1", "255.255.255.252", "172.16.0.2", 0},           // a /30: two devices
           Case{"169.254.7.9", "255.255.0.0", "0.0.0.0", 0},                 // link-local is unicast
           Case{"128.0.0.1", "128.0.0.0", "0.0.0.0", 0},                     // a /1
           Case{nullptr, "255.255.255.0", "192.168.1.1", kIpAddressWrong},
           Case{"0.0.0.0", "255.255.255.0", "0.0.0.0", kIpAddressWrong},
           Case{"0.1.2.3", "255.0.0.0", "0.0.0.0", kIpAddressWrong},         // this network
           Case{"127.0.0.5", "255.0.0.0", "0.0.0.0", kIpAddressWrong},       // loopback
           Case{"224.0.0.251", "255.255.255.0", "0.0.0.0", kIpAddressWrong}, // multicast
           Case{"239.255.255.250", "255.0.0.0", "0.0.0.0", kIpAddressWrong},
           Case{"240.0.0.1", "255.255.255.0", "0.0.0.0", kIpAddressWrong},   // reserved
           Case{"255.255.255.255", "255.255.255.0", "0.0.0.0", kIpAddressWrong},
           Case{"192.168.1.0", "255.255.255.0", "0.0.0.0", kIpAddressWrong},    // the subnet's own address
           Case{"192.168.1.255", "255.255.255.0", "0.0.0.0", kIpAddressWrong},  // its broadcast address
           Case{"10.0.0.4", "255.255.255.252", "0.0.0.0", kIpAddressWrong},
           Case{"0.0.0.0", "0.255.0.255", "255.255.255.255", kIpAddressWrong},  // the first wrong field
           Case{"192.168.1.10", nullptr, "192.168.1.1", kIpMaskWrong},
           Case{"192.168.1.10", "0.255.0.255", "192.168.1.1", kIpMaskWrong},    // not contiguous
           Case{"192.168.1.10", "255.255.0.255", "192.168.1.1", kIpMaskWrong},
           Case{"192.168.1.10", "0.0.0.0", "0.0.0.0", kIpMaskWrong},
           Case{"192.168.1.10", "255.255.255.254", "0.0.0.0", kIpMaskWrong},    // no room for two devices
           Case{"192.168.1.10", "255.255.255.255", "0.0.0.0", kIpMaskWrong},
           Case{"192.168.1.10", "255.255.255.0", nullptr, kIpGatewayWrong},
           Case{"192.168.1.10", "255.255.255.0", "255.255.255.255", kIpGatewayWrong},
           Case{"192.168.1.10", "255.255.255.0", "192.168.2.1", kIpGatewayWrong},   // another subnet
           Case{"192.168.1.10", "255.255.255.0", "192.168.1.10", kIpGatewayWrong},  // the printer itself
           Case{"192.168.1.10", "255.255.255.0", "192.168.1.0", kIpGatewayWrong},
           Case{"192.168.1.10", "255.255.255.0", "192.168.1.255", kIpGatewayWrong},
           Case{"128.0.0.1", "128.0.0.0", "224.0.0.1", kIpGatewayWrong},  // on the subnet, but multicast
       }) {
    // A null in the table becomes an empty optional, the value a field that does not parse gives,
    // without handing the null pointer to the parser.
    const auto value = [](const char* text) { return text ? addressUInt(text) : std::nullopt; };
    EXPECT_EQ(checkAddressSetting(value(c.address), value(c.mask), value(c.gateway)), c.code)
        << (c.address ? c.address : "-") << " " << (c.mask ? c.mask : "-") << " " << (c.gateway ? c.gateway : "-");
  }
}

TEST(IpHostname, OnlyLettersDigitsDotsAndHyphensStayAndAtMost32) {
  EXPECT_EQ(hostnameCharacters("vemra-01.shop"), "vemra-01.shop");
  EXPECT_EQ(hostnameCharacters("my printer_2"), "myprinter2");
  // The ü is two bytes in UTF-8, neither an ASCII letter, so both go, as do the slash and the
  // colon.
  EXPECT_EQ(hostnameCharacters("drück/er:1"), "drcker1");
  EXPECT_EQ(hostnameCharacters("ＶＥＭＲＡ"), "");
  EXPECT_EQ(hostnameCharacters(std::string(32, 'a')), std::string(32, 'a'));
  EXPECT_EQ(hostnameCharacters(std::string(33, 'a')), std::string(32, 'a'));
  // Cutting first would spend two of the 32 places on the underscore and the space and leave only
  // 30 letters.
  EXPECT_EQ(hostnameCharacters("_ " + std::string(40, 'b')), std::string(32, 'b')) << "dropped first, then cut";
}

// The page set with fakes for its controls. The fields and the stored-name note have names of
// their own because the tests use them; the remaining labels only need somewhere to point, so they
// share the texts array.
class FakeIpPages : public IpPages {
 public:
  using IpPages::IpPages;
  FakeSteps steps{4};
  FakeText texts[19];
  FakeMatrix select;
  FakeField address, mask, gateway, hostname;
  FakeText stored;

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
    label3Stored = &stored;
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
  // The setting is a constructor argument, so the pages are built here and not with the fixture.
  // In these tests 0 is the manual row and 1 the automatic one. Step 0 needs no read at the start;
  // later returns to it read the setting from the printer.
  void show(std::uint8_t assign) {
    pages = std::make_shared<FakeIpPages>(ops, assign);
    sheet.setPages(pages);
    pages->loadViewIfNeeded();
  }
  void next() { sheet.actionNextButton(); }
  void back() { sheet.actionBackButton(); }
};

TEST_F(IpPagesTest, ManualRoadSendsTheAddressesThenTheSettingWhenConfirmed) {
  show(1);
  pages->select.selectCell(0, 0);
  // Nothing goes to the printer from this handler; the row only decides which step Next opens.
  pages->selectAssign();
  next();
  ASSERT_EQ(pages->page(), 1);
  EXPECT_EQ(flat.operations(), (Calls{"load_eeprom_block_data(32785)"})) << "only read: the choice is not sent yet";
  EXPECT_EQ(pages->address.text(), "10.0.0.5");
  EXPECT_EQ(pages->mask.text(), "255.255.0.0");
  pages->address.setText("192.168.1.10");
  pages->mask.setText("255.255.255.0");
  pages->gateway.setText("192.168.1.1");
  flat.calls.clear();
  next();
  EXPECT_EQ(pages->page(), 3);
  // The addresses go before the setting, so the printer is not switched to manual before it holds
  // the values to use. Page 2, the host name, belongs to the other road and is passed over.
  EXPECT_EQ(flat.operations(), (Calls{"update_ipv4_address(192.168.1.10/255.255.255.0/192.168.1.1)",
                                     "update_ip_address_configuration(0)"}));
  EXPECT_TRUE(desktop.alerts.shown.empty());
}

// An operator who picks the other setting only to look at its step, and goes
// back or closes, leaves the printer as it was.
TEST_F(IpPagesTest, LookingAtTheOtherSettingSendsNothing) {
  // Back to step 0 reads the setting again, so the fake printer must answer with the same
  // automatic setting the pages were built with.
  flat.values["fetch_ip_address_configuration"] = 1;
  show(1);
  pages->select.selectCell(0, 0);
  pages->selectAssign();
  next();
  ASSERT_EQ(pages->page(), 1);
  back();
  ASSERT_EQ(pages->page(), 0);
  EXPECT_EQ(pages->select.selectedRow(), 1) << "the printer's setting, unchanged";
  pages->select.selectCell(0, 0);
  pages->selectAssign();
  next();
  ASSERT_EQ(pages->page(), 1);
  sheet.actionCloseButton();
  // The calls are not cleared in this test, so the list covers everything since the start. rfind
  // with position 0 can match only at the beginning, which makes it a prefix test.
  for (const auto& call : flat.operations()) {
    EXPECT_EQ(call.rfind("update_", 0), std::string::npos) << call;
  }
}

TEST_F(IpPagesTest, BadSettingsAreRefusedNamingTheFieldWithNothingSent) {
  show(0);
  next();
  ASSERT_EQ(pages->page(), 1);
  struct Case {
    const char* address;
    const char* mask;
    const char* gateway;
    int code;
    Ids key;
  };
  for (const Case c : {Case{"256.1.1.1", "255.255.255.0", "10.0.0.1", kIpAddressWrong, Ids::IDS_IP1_6},
                       Case{"10.0.0.5", "", "10.0.0.1", kIpMaskWrong, Ids::IDS_IP1_7},
                       Case{"10.0.0.5", "255.255.255.0", "gate", kIpGatewayWrong, Ids::IDS_IP1_8},
                       Case{"10.1", "255.255.255.0", "10.0.0.1", kIpAddressWrong, Ids::IDS_IP1_6},
                       Case{"0.0.0.0", "255.255.255.0", "0.0.0.0", kIpAddressWrong, Ids::IDS_IP1_6},
                       Case{"10.0.0.5", "0.255.0.255", "10.0.0.1", kIpMaskWrong, Ids::IDS_IP1_7},
                       Case{"10.0.0.5", "255.255.255.0", "255.255.255.255", kIpGatewayWrong, Ids::IDS_IP1_8},
                       Case{"10.0.0.5", "255.255.255.0", "10.0.1.1", kIpGatewayWrong, Ids::IDS_IP1_8}}) {
    pages->address.setText(c.address);
    pages->mask.setText(c.mask);
    pages->gateway.setText(c.gateway);
    flat.calls.clear();
    desktop.alerts.shown.clear();
    next();
    EXPECT_EQ(pages->page(), 1) << c.address << " " << c.mask << " " << c.gateway;
    EXPECT_TRUE(flat.calls.empty());
    EXPECT_EQ(alertDetails(), Calls{"Error code : " + std::to_string(c.code)});
    EXPECT_EQ(desktop.alerts.shown[0].first, "<" + std::string(idsKey(c.key)) + ">");
  }
}

TEST_F(IpPagesTest, SpacesAroundAPastedAddressAreDropped) {
  show(0);
  next();
  // The parser itself refuses surrounding blanks, so the page must trim them first and write the
  // result back to the fields.
  pages->address.setText(" 192.168.1.10\t");
  pages->mask.setText("255.255.255.0 ");
  pages->gateway.setText("  0.0.0.0");
  flat.calls.clear();
  next();
  EXPECT_EQ(pages->page(), 3);
  EXPECT_EQ(pages->address.text(), "192.168.1.10") << "the field shows what was read";
  EXPECT_EQ(pages->mask.text(), "255.255.255.0");
  EXPECT_EQ(flat.operations(), (Calls{"update_ipv4_address(192.168.1.10/255.255.255.0/0.0.0.0)",
                                     "update_ip_address_configuration(0)"}));
}

TEST_F(IpPagesTest, AutomaticRoadGoesToTheHostNameFilteredAsTyped) {
  show(1);
  EXPECT_EQ(pages->select.selectedRow(), 1);
  next();
  ASSERT_EQ(pages->page(), 2);
  EXPECT_EQ(flat.operations(), Calls{"fetch_hostname"});
  EXPECT_EQ(pages->hostname.text(), "VEMRA-7");
  EXPECT_TRUE(pages->stored.isHidden());
  // type reports the change, which runs the filter: the space and the underscore go. The note then
  // follows even a name that needed no filtering, as the second one shows.
  pages->hostname.type("shop printer_1.local");
  EXPECT_EQ(pages->hostname.text(), "shopprinter1.local");
  EXPECT_FALSE(pages->stored.isHidden()) << "the operator is told what the printer will store";
  EXPECT_EQ(pages->stored.text(), "<IDS_IP4_5> \u201Cshopprinter1.local\u201D.");
  pages->hostname.type("shopprinter1.local2");
  EXPECT_EQ(pages->stored.text(), "<IDS_IP4_5> \u201Cshopprinter1.local2\u201D.") << "the note follows the name";
  pages->address.type("a b");
  EXPECT_EQ(pages->address.text(), "a b") << "only the host name is filtered";
  flat.calls.clear();
  next();
  EXPECT_EQ(pages->page(), 3);
  // As on the manual road the detail goes first and the setting last, here 1 for the automatic
  // row.
  EXPECT_EQ(flat.operations(), (Calls{"update_hostname(\"shopprinter1.local2\")", "update_ip_address_configuration(1)"}));
  // Back on the last step reads the detail again; Back there reads the setting.
  flat.calls.clear();
  back();
  EXPECT_EQ(pages->page(), 2);
  EXPECT_EQ(flat.operations(), Calls{"fetch_hostname"});
  EXPECT_TRUE(pages->stored.isHidden()) << "a fresh step";
  // The answer is changed to 0 while the operator had confirmed 1, which shows that Back takes the
  // row from the printer and not from the earlier choice.
  flat.values["fetch_ip_address_configuration"] = 0;
  back();
  EXPECT_EQ(pages->page(), 0);
  EXPECT_EQ(pages->select.selectedRow(), 0) << "the printer's current setting";
  back();
  EXPECT_EQ(pageCodes(), std::vector<int>{-1});
}

// The printer keeps 32 bytes of letters, digits, dots and hyphens: a longer
// name is cut as it is typed or pasted, and one that reaches Next in another
// form is shown as it will be stored, and goes only on the next Next.
TEST_F(IpPagesTest, HostNameIsStoredAsShownBeforeItIsSent) {
  show(1);
  next();
  ASSERT_EQ(pages->page(), 2);
  pages->hostname.type(std::string(40, 'h'));
  EXPECT_EQ(pages->hostname.text(), std::string(32, 'h'));
  EXPECT_FALSE(pages->stored.isHidden());
  EXPECT_EQ(pages->stored.text(), "<IDS_IP4_5> \u201C" + std::string(32, 'h') + "\u201D.");

  pages->stopPage(2);  // the step's start again, as Back and Next on the last step give it
  pages->startPage(2);
  EXPECT_TRUE(pages->stored.isHidden());
  pages->hostname.setText("front_desk printer");  // not typed: no change reported
  flat.calls.clear();
  // This Next finds characters the filter removes, so it only rewrites the field and shows the
  // note. The second Next finds front_desk printer already turned into frontdeskprinter, which the
  // filter leaves as it is, and sends it.
  next();
  EXPECT_EQ(pages->page(), 2);
  EXPECT_TRUE(flat.calls.empty()) << "nothing goes that the operator has not seen";
  EXPECT_EQ(pages->hostname.text(), "frontdeskprinter");
  EXPECT_FALSE(pages->stored.isHidden());
  next();
  EXPECT_EQ(pages->page(), 3);
  EXPECT_EQ(flat.operations(), (Calls{"update_hostname(\"frontdeskprinter\")", "update_ip_address_configuration(1)"}));
}

TEST_F(IpPagesTest, ASettingOfNeitherRowIsNotChangedWithoutAChoice) {
  // 2 is neither manual nor automatic, so no row is selected, and Next must not turn that into a
  // choice.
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
  EXPECT_EQ(flat.operations(), (Calls{"load_eeprom_block_data(32785)"}));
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
  // Next reads the address block before it shows step 1, so a failed read leaves the operator at
  // step 0 and the second press tries again.
  flat.codes["load_eeprom_block_data"] = 1005;
  next();
  EXPECT_EQ(pages->page(), 0) << "the address read failed";
  flat.codes.clear();
  next();
  ASSERT_EQ(pages->page(), 1);
  pages->gateway.setText("10.0.0.1");
  flat.codes["update_ipv4_address"] = 19;
  next();
  EXPECT_EQ(pages->page(), 1);
  flat.codes.clear();
  // The address write succeeds this time and only the setting fails. The printer then has the new
  // values under its old setting, and since the step stays, another Next can send both again.
  flat.codes["update_ip_address_configuration"] = 12;
  flat.calls.clear();
  next();
  EXPECT_EQ(pages->page(), 1) << "the values went, the setting was refused";
  EXPECT_EQ(flat.operations(), (Calls{"update_ipv4_address(10.0.0.5/255.255.0.0/10.0.0.1)",
                                     "update_ip_address_configuration(0)"}));
  flat.codes.clear();
  // Back is held by a failed read too: without the setting, step 0 would have no row to show.
  flat.codes["fetch_ip_address_configuration"] = 1005;
  back();
  EXPECT_EQ(pages->page(), 1);
  EXPECT_EQ(alertDetails(),
            (Calls{"Error code : 1005", "Error code : 19", "Error code : 12", "Error code : 1005"}));
}

TEST_F(IpPagesTest, DemoModeShowsTheFixedValues) {
  ops.setDemoMode(true);
  show(0);
  next();
  ASSERT_EQ(pages->page(), 1);
  EXPECT_EQ(pages->address.text(), "192.168.0.0");
  EXPECT_EQ(pages->mask.text(), "255.255.255.0");
  EXPECT_EQ(pages->gateway.text(), "202.168.0.254");
  next();
  EXPECT_EQ(pages->page(), 1) << "the demo values are the subnet's own address and a gateway off it";
  EXPECT_EQ(alertDetails(), Calls{"Error code : -212"});
  pages->address.setText("192.168.0.10");
  pages->gateway.setText("192.168.0.254");
  next();
  EXPECT_EQ(pages->page(), 3);
  // Two steps back, from 3 to 1 and from 1 to 0, since the manual road has no page 2.
  back();
  back();
  // The handler is not called after this row change, and Next still takes the new road: it reads
  // the row when it is pressed.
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
