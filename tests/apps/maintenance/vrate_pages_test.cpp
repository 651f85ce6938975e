// The V-rating and serial number page set over fake controls: the serial
// number rules per head group, the popup's value mapping, the done set and
// the final step by mask, and the printer's refusals.
#include <gtest/gtest.h>

#include "apps/maintenance/vrate_pages.h"
#include "page_set_fixture.h"

namespace vemra::mainte {
namespace {

using testing::FakeField;
using testing::FakeMatrix;
using testing::FakePopup;
using testing::FakeSteps;
using testing::FakeText;
using Calls = std::vector<std::string>;

TEST(HeadSerial, RulesPerHeadGroup) {
  struct Case {
    const char* typed;
    int head;
    bool accepted;
  };
  // After normalizing, a serial must be 6, the group's letter (C for heads 0 and 1, W for 2 and 3,
  // S for 4 and 5), one more letter and exactly four digits. So "6C11234" fails on the digit in
  // third place, and "6CA1234" passes for head 0 but fails for head 3. Full-width characters,
  // lower case and outer blanks, the ideographic space included, are folded away first, while Ç is
  // not turned into C.
  for (const Case c : {Case{"6CA1234", 0, true}, Case{"6ca1234", 1, true}, Case{"  6CA1234\t", 0, true},
                       Case{"６ＣＡ１２３４", 0, true}, Case{"６ｃａ１２３４", 1, true}, Case{"　6CA1234　", 0, true},
                       Case{"6WA1234", 0, false}, Case{"6CA12345", 0, false}, Case{"x6CA1234", 0, false},
                       Case{"6CA123", 0, false}, Case{"6C11234", 0, false}, Case{"6WZ0000", 2, true},
                       Case{"6wb9876", 3, true}, Case{"6CA1234", 3, false}, Case{"6SA1234", 4, true},
                       Case{"6SA1234", 5, true}, Case{"6SA1234", 1, false}, Case{"", 0, false},
                       Case{"6ÇA1234", 0, false}}) {
    EXPECT_EQ(serialMatchesHead(normalizeSerial(c.typed), c.head), c.accepted) << '"' << c.typed << "\" head " << c.head;
  }
  // The table sees just yes or no; this pins the normalized text itself, which is what goes to the
  // printer.
  EXPECT_EQ(normalizeSerial("６ｃａ１２３４"), "6CA1234");
}

class FakeVRatePages : public VRatePages {
 public:
  using VRatePages::VRatePages;
  FakeSteps steps{3};
  FakeText texts[14];
  std::array<FakeText, kVRateHeads> radios, marks;
  FakeMatrix heads;
  FakeField number;
  FakePopup popup;
  int selectAlls = 0;

 protected:
  // Points the page's outlets at this object's own fakes, so they live exactly as long as the page
  // that uses them.
  void loadView() override {
    _tab = &steps;
    wizard::TextControl** outlets[] = {&label1Step,   &label1Title, &label1Message, &label2Step,  &label2Title,
                                       &label2Message, &label2Select, &label2Head,  &label2Number, &label2VRate,
                                       &label3Step,   &label3Title, &label3Message};
    for (std::size_t i = 0; i < std::size(outlets); ++i) *outlets[i] = &texts[i];
    for (std::size_t h = 0; h < kVRateHeads; ++h) {
      radio1Head[h] = &radios[h];
      label1Head[h] = &marks[h];
    }
    matrix1Head = &heads;
    text2Number = &number;
    popup2VRate = &popup;
  }
};

struct VRatePagesTest : ::testing::Test, testing::PageSetFixture {
  VRatePagesTest() {
    // The V-rating block: colour 1 and 2, white 1 and 2, special 1 and 2 from 432.
    std::vector<std::uint8_t> block(440, 0);
    // In head order 0 to 5. The popup lists 17 down to 0, so the first five select items 11, 10,
    // 8, 7 and 5; 40 would be item -23 and stands for an unusable stored value.
    const std::uint8_t values[] = {6, 7, 9, 10, 12, 40};
    std::copy(std::begin(values), std::end(values), block.begin() + 432);
    flat.blocks[0x8016] = block;
  }
  std::shared_ptr<FakeVRatePages> pages = std::make_shared<FakeVRatePages>(ops);
  // Kept out of the constructor so that a test can first set failure codes or demo mode.
  void show() {
    sheet.setPages(pages);
    pages->loadViewIfNeeded();
  }
  void next() { sheet.actionNextButton(); }
  void back() { sheet.actionBackButton(); }
  // From the overview: the head chosen, the number typed and the V-rating kept.
  void doHead(int head, const std::string& serial) {
    // A fatal assertion leaves only this helper; the calling test runs on.
    ASSERT_EQ(pages->page(), 0);
    pages->heads.selectCell(head, 0);
    next();
    ASSERT_EQ(pages->page(), 1);
    pages->number.type(serial);
    next();
  }
};

TEST_F(VRatePagesTest, ReadsOnceAndSendsSerialThenVRatingOfTheChosenHead) {
  show();
  EXPECT_EQ(pages->popup.itemCount(), 18);
  EXPECT_EQ(pages->heads.selectedRow(), 0);
  EXPECT_EQ(pages->marks[0].text(), "<IDS_NOT_DONE>");
  next();
  ASSERT_EQ(pages->page(), 1);
  EXPECT_EQ(pages->popup.selectedIndex(), 11) << "a stored 6 is item 17 - 6";
  // The masks 3 and 7 differ in bit 4, which stands for Next.
  EXPECT_EQ(lastMask(), 3) << "Next waits for the serial number";
  pages->number.type("6");
  EXPECT_EQ(lastMask(), 7);
  pages->number.setText(" ６ｃａ１２３４ ");
  pages->popup.selectItem(9);  // 8
  // Drops the calls recorded so far, so the comparison below covers what this one Next sends.
  flat.calls.clear();
  next();
  EXPECT_EQ(flat.operations(), (Calls{"update_print_head_serial_number_with_index(0, 0, \"6CA1234\")",
                                      "update_v_rating_with_index(0, 0, 8)"}));
  EXPECT_EQ(pages->page(), 0);
  // Bit 0 stands for head 0.
  EXPECT_EQ(ops.getVRateDone(), 1);
  EXPECT_EQ(pages->marks[0].text(), "<IDS_DONE>");
  EXPECT_EQ(pages->heads.selectedRow(), 1) << "the next head not done";
  // Back from step 1 runs no start; the values are not read again.
  flat.calls.clear();
  pages->heads.selectCell(5, 0);
  next();
  EXPECT_TRUE(flat.calls.empty());
  EXPECT_EQ(pages->popup.selectedIndex(), -1) << "special 2 holds 40: outside the popup, nothing is chosen";
  pages->number.type("6SA0001");
  EXPECT_EQ(lastMask(), 3) << "no V-rating chosen yet";
  // Item 4, which is value 13.
  pages->popup.selectItem(17 - 13);
  pages->selectVRate();
  EXPECT_EQ(lastMask(), 7);
  next();
  EXPECT_EQ(pages->vrate(5), 13);
  EXPECT_EQ(pages->vrate(4), 12) << "special 1 keeps its own value";
}

TEST_F(VRatePagesTest, WrongSerialIsRefusedAndSelectedKeepingNext) {
  show();
  next();
  // A white head's serial typed for head 0, a colour head.
  pages->number.type("6WA1234");
  flat.calls.clear();
  next();
  EXPECT_EQ(pages->page(), 1);
  // The serial is checked before anything is sent to the printer.
  EXPECT_TRUE(flat.calls.empty());
  EXPECT_EQ(alertDetails(), Calls{"Error code : -223"});
  EXPECT_EQ(desktop.alerts.shown[0].first, "<IDS_ERR_HEADNO>");
  EXPECT_FALSE(pages->number.observed());
  EXPECT_EQ(lastMask(), 7) << "Next stays available";
  pages->number.setText("6CA12345");
  next();
  // Alerts add up, so a second one shows that the second wrong serial was refused too.
  EXPECT_EQ(alertDetails().size(), 2u);
}

TEST_F(VRatePagesTest, RefusedSerialNumberIsReportedAndTheHeadNotDone) {
  show();
  next();
  pages->number.type("6CA1234");
  flat.codes["update_print_head_serial_number_with_index"] = 19;
  flat.calls.clear();
  next();
  EXPECT_EQ(alertDetails(), Calls{"Error code : 19"});
  EXPECT_EQ(flat.operations(), Calls{"update_print_head_serial_number_with_index(0, 0, \"6CA1234\")"})
      << "no V-rating after a refused number";
  EXPECT_EQ(ops.getVRateDone(), 0);
  EXPECT_EQ(pages->page(), 1);
  // With the first failure cleared the serial number goes through and the V-rating fails instead.
  // A head counts as done only when both succeed.
  flat.codes.clear();
  flat.codes["update_v_rating_with_index"] = 1005;
  next();
  EXPECT_EQ(alertDetails().back(), "Error code : 1005");
  EXPECT_EQ(ops.getVRateDone(), 0);
}

// The done set grows 0x10, 0x11, 0x13, 0x17, 0x1F. At 0x17 head 3 is still missing from the
// required 0x0F, so the overview returns; head 5 is never done and holds nothing up.
TEST_F(VRatePagesTest, FinalStepOnceTheColourAndWhiteHeadsAreDoneWhateverElseIs) {
  show();
  doHead(4, "6SA1111");  // a special head first: back to the overview
  EXPECT_EQ(pages->page(), 0);
  doHead(0, "6CA0001");
  doHead(1, "6CA0002");
  doHead(2, "6WA0003");
  EXPECT_EQ(pages->page(), 0);
  doHead(3, "6WA0004");
  EXPECT_EQ(pages->page(), 2) << "done set 0x1F holds the four required heads";
  EXPECT_EQ(ops.getVRateDone(), 0x1F);
  next();
  EXPECT_EQ(pageCodes(), std::vector<int>{-1});
}

TEST_F(VRatePagesTest, FailedReadStaysOnTheOverview) {
  // Set before the pages are shown, so that the first read already fails.
  flat.codes["load_eeprom_block_data"] = 1005;
  show();
  next();
  EXPECT_EQ(pages->page(), 0);
  EXPECT_EQ(alertDetails(), Calls{"Error code : 1005"});
  // Back on the overview ends the page set with -1, the same code as Next on the final step.
  back();
  EXPECT_EQ(pageCodes(), std::vector<int>{-1});
}

TEST_F(VRatePagesTest, DemoModeOffersNextAtOnceWithTheGroupsSample) {
  ops.setDemoMode(true);
  show();
  pages->heads.selectCell(3, 0);
  next();
  EXPECT_EQ(pages->number.text(), "6WA1234");
  EXPECT_EQ(pages->popup.selectedIndex(), 8) << "demo white heads hold 9";
  EXPECT_EQ(lastMask(), 7);
  next();
  EXPECT_EQ(pages->page(), 0);
  // The calls are never cleared in this test, so this covers the reading as well as the sending.
  EXPECT_TRUE(flat.calls.empty());
}

}  // namespace
}  // namespace vemra::mainte
