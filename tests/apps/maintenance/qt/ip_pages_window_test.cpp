// The network settings page set in the window: both roads walked in demo
// mode with a screenshot of every step, the host name filtered as it is
// typed with the note of what is stored, and a bad mask shown as the error
// alert.
#include <QLabel>

#include "page_walk_fixture.h"

namespace vemra::mainte::qt {
namespace {

using IpWindow = PageWalk;

TEST_F(IpWindow, DemoWalkThroughBothRoads) {
  open("radioIp", true);
  ASSERT_EQ(step(), 0);
  EXPECT_TRUE(find<QRadioButton>("radio1Manual")->isChecked());
  shot("ip", "step0-assign");
  press("btnNext");
  ASSERT_EQ(step(), 1);
  EXPECT_EQ(find<QLineEdit>("text2Address")->text(), "192.168.0.0");
  EXPECT_EQ(find<QLineEdit>("text2Gateway")->text(), "202.168.0.254");
  shot("ip", "step1-address");
  // The demo's values are the subnet's own address and a gateway off it.
  type("text2Address", "192.168.0.10");
  type("text2Gateway", "192.168.0.254");
  press("btnNext");
  ASSERT_EQ(step(), 3);
  shot("ip", "step3-done");
  press("btnBack");
  ASSERT_EQ(step(), 1);
  press("btnBack");
  ASSERT_EQ(step(), 0);
  find<QRadioButton>("radio1Auto")->click();
  press("btnNext");
  ASSERT_EQ(step(), 2);
  EXPECT_EQ(find<QLineEdit>("text3Hostname")->text(), "VEMRA");
  type("text3Hostname", "shop printer_1");
  EXPECT_EQ(find<QLineEdit>("text3Hostname")->text(), "shopprinter1");
  EXPECT_TRUE(find<QLabel>("label3Stored")->isVisible());
  shot("ip", "step2-hostname");
  press("btnNext");
  ASSERT_EQ(step(), 3);
  press("btnNext");
  EXPECT_EQ(step(), -1);
}

TEST_F(IpWindow, ASettingOfNeitherRowWaitsForTheOperatorsChoice) {
  flat.values["fetch_ip_address_configuration"] = 2;
  flat.texts["fetch_hostname"] = "VEMRA-2";
  open("radioIp", false);
  ASSERT_EQ(step(), 0);
  EXPECT_FALSE(find<QRadioButton>("radio1Manual")->isChecked());
  EXPECT_FALSE(find<QRadioButton>("radio1Auto")->isChecked());
  testing::settle();
  EXPECT_FALSE(find<QPushButton>("btnNext")->isEnabled()) << "no Next without a row";
  EXPECT_TRUE(find<QPushButton>("btnBack")->isEnabled());
  shot("ip", "step0-setting-2-none-chosen");
  flat.calls.clear();
  find<QRadioButton>("radio1Auto")->click();
  press("btnNext");
  ASSERT_EQ(step(), 2);
  EXPECT_EQ(flat.operations(), (std::vector<std::string>{"fetch_hostname"})) << "the choice goes with the name";
}

TEST_F(IpWindow, BadAddressShowsTheAlert) {
  open("radioIp", true);
  press("btnNext");
  ASSERT_EQ(step(), 1);
  type("text2Mask", "10.1");
  press("btnNext");
  QMessageBox* box = alert();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->informativeText(), "Error code : -213");
  EXPECT_EQ(step(), 1);
  shot("ip", "alert-bad-address");
  shotAlert("ip", "alert-bad-address-box", box);
  box->accept();
  testing::settle();
}

}  // namespace
}  // namespace vemra::mainte::qt
