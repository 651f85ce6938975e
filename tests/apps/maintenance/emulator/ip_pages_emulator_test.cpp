// The network settings page set against the printer emulator on a USB queue:
// the address road from first to last step with the three addresses and then
// the setting sent as written here by hand, the host name road, every kind of
// bad setting refused naming its field with nothing sent (a screenshot of
// each), and a host name shown as the printer will store it.
#include "emulated_mainte.h"

#include <QLabel>

namespace vemra::mainte::qt {
namespace {

class IpPagesOnPrinter : public EmulatedMainte {
 protected:
  // The address step of the by-hand setting, its journal cleared.
  void openAddressStep() {
    openMenu("radioIp");
    ASSERT_EQ(step(), 0);
    find<QRadioButton>("radio1Manual")->click();
    press("btnNext");
    ASSERT_EQ(step(), 1);
    emulator().journal().clear();
  }
  void enter(const char* address, const char* mask, const char* gateway) {
    type("text2Address", address);
    type("text2Mask", mask);
    type("text2Gateway", gateway);
  }
};

TEST_F(IpPagesOnPrinter, AddressRoadRunsFirstToLast) {
  openMenu("radioIp");
  ASSERT_EQ(step(), 0);
  find<QRadioButton>("radio1Manual")->click();
  emulator().journal().clear();
  press("btnNext");
  ASSERT_EQ(step(), 1);
  EXPECT_EQ(commands().size(), 1u) << "the stored values read, nothing sent";
  enter("192.168.1.10", "255.255.255.0", "192.168.1.1");
  press("btnNext");
  ASSERT_EQ(step(), 3);
  const auto sent = commands();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].code, "0x1C") << "the network block read";
  EXPECT_EQ(sent[1], (Command{"0x41", "c0a8010a" "ffffff00" "c0a80101"}));
  EXPECT_EQ(sent[2], (Command{"0x4C", "0000000000000000"})) << "set by hand, once its values are in";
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
  EXPECT_FALSE(find<QLabel>("label3Stored")->isVisible()) << "nothing was left out";
  press("btnNext");
  ASSERT_EQ(step(), 3);
  const auto sent = commands();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].code, "0x4B");
  EXPECT_EQ(sent[1], (Command{"0x4A", "73686f702d37" + std::string(52, '0')})) << "\"shop-7\", zero-filled";
  EXPECT_EQ(sent[2], (Command{"0x4C", "0000000100000000"})) << "assigned automatically";
  press("btnNext");
  EXPECT_EQ(step(), -1);
}

// Each kind of setting that would take the printer off its network: the alert
// names the wrong field, which is selected for typing over, and the printer
// receives nothing. Screenshots of the page and of the alert for each.
TEST_F(IpPagesOnPrinter, EachKindOfBadSettingIsRefusedNamingItsField) {
  openAddressStep();
  struct Case {
    const char* shot;
    const char* address;
    const char* mask;
    const char* gateway;
    int code;
    const char* field;
    Ids key;
  };
  for (const Case c : {
           Case{"address-zero", "0.0.0.0", "255.255.255.0", "0.0.0.0", -212, "text2Address", Ids::IDS_IP1_6},
           Case{"address-loopback", "127.0.0.1", "255.0.0.0", "0.0.0.0", -212, "text2Address", Ids::IDS_IP1_6},
           Case{"address-multicast", "224.0.0.251", "255.255.255.0", "0.0.0.0", -212, "text2Address", Ids::IDS_IP1_6},
           Case{"address-broadcast", "255.255.255.255", "255.255.255.0", "0.0.0.0", -212, "text2Address",
                Ids::IDS_IP1_6},
           Case{"address-subnet-own", "192.168.1.0", "255.255.255.0", "192.168.1.1", -212, "text2Address",
                Ids::IDS_IP1_6},
           Case{"address-subnet-broadcast", "192.168.1.255", "255.255.255.0", "192.168.1.1", -212, "text2Address",
                Ids::IDS_IP1_6},
           Case{"address-not-an-address", "256.1.1.1", "255.255.255.0", "192.168.1.1", -212, "text2Address",
                Ids::IDS_IP1_6},
           Case{"mask-not-contiguous", "192.168.1.10", "0.255.0.255", "192.168.1.1", -213, "text2Mask",
                Ids::IDS_IP1_7},
           Case{"mask-no-room", "192.168.1.10", "255.255.255.255", "0.0.0.0", -213, "text2Mask", Ids::IDS_IP1_7},
           Case{"gateway-broadcast", "192.168.1.10", "255.255.255.0", "255.255.255.255", -214, "text2Gateway",
                Ids::IDS_IP1_8},
           Case{"gateway-off-subnet", "192.168.1.10", "255.255.255.0", "192.168.2.1", -214, "text2Gateway",
                Ids::IDS_IP1_8},
       }) {
    enter(c.address, c.mask, c.gateway);
    press("btnNext");
    QMessageBox* box = alert();
    ASSERT_TRUE(box) << c.shot;
    EXPECT_EQ(box->text().toStdString(), strings.text(idsKey(c.key))) << c.shot;
    EXPECT_EQ(box->informativeText().toStdString(), "Error code : " + std::to_string(c.code)) << c.shot;
    EXPECT_EQ(step(), 1) << c.shot;
    auto* field = find<QLineEdit>(c.field);
    EXPECT_EQ(field->selectedText(), field->text()) << c.shot << ": the wrong field is selected";
    shot("ip-refused", QString(c.shot) + "-page");
    shotAlert("ip-refused", QString(c.shot) + "-alert", box);
    box->accept();
    testing::settle();
  }
  EXPECT_TRUE(commands().empty()) << "nothing reached the printer";

  // A pasted space around an address is read past, and the setting goes.
  enter(" 192.168.1.10 ", "255.255.255.0", "192.168.1.1 ");
  press("btnNext");
  ASSERT_EQ(step(), 3);
  EXPECT_EQ(commands(), (std::vector<Command>{{"0x41", "c0a8010a" "ffffff00" "c0a80101"},
                                              {"0x4C", "0000000000000000"}}));
}

TEST_F(IpPagesOnPrinter, HostNameIsShownAsThePrinterWillStoreIt) {
  openMenu("radioIp");
  find<QRadioButton>("radio1Auto")->click();
  press("btnNext");
  ASSERT_EQ(step(), 2);
  emulator().journal().clear();
  type("text3Hostname", "Front desk_printer.shop-floor.example");
  const std::string stored = "Frontdeskprinter.shop-floor.exam";  // 32 of them
  EXPECT_EQ(find<QLineEdit>("text3Hostname")->text().toStdString(), stored);
  auto* note = find<QLabel>("label3Stored");
  EXPECT_TRUE(note->isVisible());
  EXPECT_NE(note->text().toStdString().find("\u201C" + stored + "\u201D"), std::string::npos) << note->text().toStdString();
  shot("ip-refused", "hostname-stored-as");
  EXPECT_TRUE(commands().empty()) << "nothing sent while typing";
  press("btnNext");
  ASSERT_EQ(step(), 3);
  const auto sent = commands();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].code, "0x4A");
  EXPECT_EQ(sent[0].payload, "46726f6e746465736b7072696e7465722e73686f702d666c6f6f722e6578616d")
      << "the 32 bytes shown";
}

}  // namespace
}  // namespace vemra::mainte::qt
