// The V-rating and serial number page set against the printer emulator on a
// USB queue: one head from first step to its send, the serial number and
// V-rating payloads written here by hand, and a refused serial number shown
// with the printer's code and the head left not done.
#include <QComboBox>

#include "emulated_mainte.h"

namespace vemra::mainte::qt {
namespace {

using VRatePagesOnPrinter = EmulatedMainte;

TEST_F(VRatePagesOnPrinter, OneHeadFromTheChoiceToItsSend) {
  openMenu("radioVRate");
  find<QRadioButton>("radio1White2")->click();
  emulator().journal().clear();
  press("btnNext");
  ASSERT_EQ(step(), 1);
  type("text2Number", "6wb0042");
  auto* popup = find<QComboBox>("popup2VRate");
  popup->setCurrentIndex(17 - 11);
  emit popup->activated(17 - 11);
  press("btnNext");
  ASSERT_EQ(step(), 0);
  const auto sent = commands();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].code, "0x1C") << "the V-rating block read";
  EXPECT_EQ(sent[1].code, "0x32");
  EXPECT_NE(sent[1].payload.find("365742303034"), std::string::npos) << "\"6WB0042\" in " << sent[1].payload;
  EXPECT_EQ(sent[2], (Command{"0x31", "00000001" "00000001" "0000000b" "00000000"})) << "white group, second head, 11";
  EXPECT_EQ(app->operations().getVRateDone(), 1 << 3);
  shot("emulator", "vrate-white2-done");
}

TEST_F(VRatePagesOnPrinter, RefusedSerialNumberShowsThePrintersCode) {
  openMenu("radioVRate");
  press("btnNext");
  type("text2Number", "6CA1234");
  auto* popup = find<QComboBox>("popup2VRate");
  if (popup->currentIndex() < 0) {
    popup->setCurrentIndex(0);
    emit popup->activated(0);
  }
  injectFault("0x32:result=19");
  press("btnNext");
  QMessageBox* box = alert();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->informativeText(), "Error code : 19");
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(app->operations().getVRateDone(), 0);
  box->accept();
  testing::settle();
}

}  // namespace
}  // namespace vemra::mainte::qt
