// The main page's logic: the printer list, the menus, the network menu rule,
// Next, and the remote selection with its answer.
#include <gtest/gtest.h>

#include <set>

#include "main_pages_fixture.h"

namespace vemra::mainte {
namespace {

constexpr QZX_PRINTER_TYPE kUsb = QZX_PRINTER_USB | QZX_PRINTER_VEMRA;
constexpr QZX_PRINTER_TYPE kNetwork = QZX_PRINTER_NETWORK | QZX_PRINTER_VEMRA;

// Page, sheet and operations are real and just their surroundings are fakes, so a test drives the
// page through its controls, the sheet's buttons or the remote channel and reads the codes the
// sheet reports.
class MainPagesTest : public ::testing::Test, public testing::MaintenanceFixture {
 protected:
  void SetUp() override {
    // The queues and texts must be set before setPages(), which loads the view and with it the
    // printer list and labels.
    print.queues = {{"VemraNet", kNetwork}, {"VemraUsb", kUsb}};
    desktop.strings.texts = {{"IDS_MAIN_1", "Printer"}, {"IDS_RADIO_SAME", "Heads alignment"},
                             {"IDS_MAIN_13", "Align the heads."}};
    sheet.setPages(page);
  }
  // -100 stands for no report so far and cannot be mistaken for a mask or page code used here.
  int lastMask() const { return values.empty() ? -100 : values.back(); }
  // Does what the operator does: moves the selection, then tells the page. A name that is not in
  // the list leaves the selection alone but still calls the page.
  void choosePrinter(const std::string& name) {
    for (int i = 0; i < page->popup.itemCount(); ++i) {
      if (page->popup.itemTitle(i) == name) page->popup.selectItem(i);
    }
    page->selectPrinter();
  }
  void chooseMenu(std::size_t index) {
    // The fake checks do not switch one another off, so the group is cleared by hand before one is
    // set.
    for (auto& r : page->radioControls) r.setOn(false);
    page->radioControls[index].setOn(true);
    page->selectMenu();
  }

  testing::FakeNotifications notifications;
  testing::FakeHost host;
  std::vector<int> values;
  // Declared after notifications and so destroyed before it: the page's registration erases itself
  // from that channel's handler list when it goes.
  std::shared_ptr<testing::FakeMainPages> page = std::make_shared<testing::FakeMainPages>(ops, notifications);
  // The callback writes to values, which is therefore declared earlier and outlives the sheet.
  wizard::NSWizardSheet sheet{host, desktop.services, [this](int v) { values.push_back(v); }, nullptr};
};

TEST_F(MainPagesTest, ShowsTheTextsAndListsThePrintersWithTheFirstChosen) {
  EXPECT_EQ(page->connect.text(), "Printer");
  EXPECT_EQ(page->radioControls[3].text(), "Heads alignment");
  EXPECT_EQ(page->labelControls[3].text(), "Align the heads.");
  EXPECT_EQ(page->popup.titles(), (std::vector<std::string>{"VemraNet", "VemraUsb"}));
  EXPECT_EQ(page->popup.selectedIndex(), 0);
  // The printer type travels as the item's value, next to the name shown.
  EXPECT_EQ(page->popup.itemValue(0), static_cast<std::int64_t>(kNetwork));
  EXPECT_EQ(lastMask(), 1) << "Next waits for a menu";
  EXPECT_EQ(page->scroll.end, "top");
}

TEST_F(MainPagesTest, EmptyListOffersOnlyClose) {
  print.queues.clear();
  page->pushSearch(false);
  EXPECT_EQ(page->popup.itemCount(), 0);
  EXPECT_EQ(lastMask(), 1);
}

TEST_F(MainPagesTest, SearchAgainKeepsTheChosenPrinterOrFallsBackToTheFirst) {
  choosePrinter("VemraUsb");
  // The new entry moves VemraUsb from index 1 to 2, so keeping the choice must go by name, not by
  // position.
  print.queues.insert(print.queues.begin(), {"AVemra", kUsb});
  page->pushSearch(false);
  EXPECT_EQ(page->popup.itemTitle(page->popup.selectedIndex()), "VemraUsb");
  // The chosen name is gone from the new list, which leads to the fallback to index 0.
  print.queues = {{"Other", kUsb}, {"Zed", kUsb}};
  page->pushSearch(false);
  EXPECT_EQ(page->popup.selectedIndex(), 0);
  EXPECT_FALSE(ops.getDemoMode());
  page->pushSearch(true);  // Shift and Control held
  EXPECT_TRUE(ops.getDemoMode());
  EXPECT_EQ(page->popup.titles(), std::vector<std::string>{"Virtual Printer"});
}

TEST_F(MainPagesTest, NetworkMenuOnlyForPrintersNotOnTheNetwork) {
  choosePrinter("VemraUsb");
  chooseMenu(kNetworkMenu);
  EXPECT_TRUE(page->radioControls[kNetworkMenu].isEnabled());
  EXPECT_FALSE(page->labelControls[kNetworkMenu].dimmed());
  EXPECT_EQ(page->getWizPage(), -11);

  choosePrinter("VemraNet");
  EXPECT_FALSE(page->radioControls[kNetworkMenu].isEnabled());
  EXPECT_FALSE(page->labelControls[kNetworkMenu].isEnabled());
  EXPECT_TRUE(page->labelControls[kNetworkMenu].dimmed());
  EXPECT_TRUE(page->radioControls[0].isOn()) << "the network menu falls back to menu 0";
  EXPECT_FALSE(page->radioControls[kNetworkMenu].isOn());
  // -2 is the code of menu 0, so the fallback changes the target of Next as well as the radio
  // shown.
  EXPECT_EQ(page->getWizPage(), -2);

  // Nor can a remote request choose it now.
  notifications.deliver("menu=6");
  EXPECT_EQ(page->getWizPage(), -2);
}

TEST_F(MainPagesTest, MenuPageCodesInIndexOrder) {
  // 0 means that no menu is chosen yet.
  EXPECT_EQ(page->getWizPage(), 0);
  // The codes do not simply count down with the index: menus 6 and 7 have -11 and -12, and menu 8
  // goes on with -8.
  const std::array<int, kMenuCount> codes = {-2, -3, -4, -5, -6, -7, -11, -12, -8, -9, -10};
  // With a network printer, index 6 would be refused and the loop would fail there.
  choosePrinter("VemraUsb");
  for (std::size_t i = 0; i < kMenuCount; ++i) {
    page->selectMenuIndex(static_cast<int>(i));
    EXPECT_EQ(page->getWizPage(), codes[i]) << i;
    // Counts the radios that are on, which catches an old choice left standing beside the new one.
    int on = 0;
    for (const auto& r : page->radioControls) on += r.isOn();
    EXPECT_EQ(on, 1);
  }
}

// Page sets that carry the name of the maker that made them.
class NamedPageSets : public PageSets {
 public:
  // Carries the maker's name and its argument out through the base pointer, so the table test can
  // see which maker ran.
  struct Named : wizard::NSWizardPages {
    Named(std::string made, std::uint8_t setting) : name(std::move(made)), assign(setting) {}
    std::string name;
    std::uint8_t assign;
  };
  static Pages make(const char* name, std::uint8_t assign) { return std::make_shared<Named>(name, assign); }
  Pages makeVRatePages(std::uint8_t a) override { return make("VRatePages", a); }
  Pages makeColorPages(std::uint8_t a) override { return make("ColorPages", a); }
  Pages makeFirePages(std::uint8_t a) override { return make("FirePages", a); }
  Pages makeSamePages(std::uint8_t a) override { return make("SamePages", a); }
  Pages makeFeedPages(std::uint8_t a) override { return make("FeedPages", a); }
  Pages makePosPages(std::uint8_t a) override { return make("PosPages", a); }
  Pages makeIpPages(std::uint8_t a) override { return make("IpPages", a); }
  Pages makeLogPages(std::uint8_t a) override { return make("LogPages", a); }
  Pages makeTimePages(std::uint8_t a) override { return make("TimePages", a); }
  Pages makeCircPages(std::uint8_t a) override { return make("CircPages", a); }
  Pages makeHumidPages(std::uint8_t a) override { return make("HumidPages", a); }
};

TEST(MenuTable, EachMenuMakesThePageSetItNames) {
  NamedPageSets sets;
  std::set<std::string> made;
  for (const Menu& menu : kMenus) {
    ASSERT_TRUE(menu.makePages) << menu.pageSet;
    const auto pages = (sets.*menu.makePages)(2);
    const auto* named = dynamic_cast<const NamedPageSets::Named*>(pages.get());
    ASSERT_TRUE(named) << menu.pageSet;
    EXPECT_EQ(named->name, menu.pageSet);
    EXPECT_EQ(named->assign, 2) << "the network setting is passed on";
    made.insert(named->name);
  }
  // A set drops duplicates, so a size equal to the menu count means that the names are all
  // different.
  EXPECT_EQ(made.size(), kMenuCount) << "no two menus share a maker";
}

TEST_F(MainPagesTest, ReturningScrollsTheNetworkAndLogMenusIntoView) {
  // Index 7 lies low in the list and scrolls to the bottom, while index 2 below goes to the top.
  chooseMenu(7);
  page->viewWillAppear();
  EXPECT_EQ(page->scroll.end, "bottom");
  chooseMenu(2);
  page->viewWillAppear();
  EXPECT_EQ(page->scroll.end, "top");
}

TEST_F(MainPagesTest, NextWithAnotherPrinterStartsItsDoneFlagsAfresh) {
  choosePrinter("VemraUsb");
  chooseMenu(2);
  // Forgets the masks reported during set-up, leaving just what Next reports.
  values.clear();
  sheet.actionNextButton();
  // Menu 2 has page code -4, which is what Next hands to the sheet's callback.
  EXPECT_EQ(values, std::vector<int>{-4});
  EXPECT_EQ(ops.getPrinter(), "VemraUsb");
  EXPECT_EQ(ops.getMachineType(), kUsb);

  // Stands for work done on this printer; a second Next keeps it, and it is cleared when the
  // printer differs from the stored one.
  ops.setFireDone(15);
  sheet.actionNextButton();
  EXPECT_EQ(ops.getFireDone(), 15) << "the same printer keeps them";
  choosePrinter("VemraNet");
  sheet.actionNextButton();
  EXPECT_EQ(ops.getFireDone(), 0);
  EXPECT_EQ(ops.getMachineType(), kNetwork);
}

TEST_F(MainPagesTest, NextOnlyWithAPrinterAndAMenuAndCloseAlways) {
  EXPECT_EQ(lastMask(), 1);
  values.clear();
  sheet.actionNextButton();
  EXPECT_TRUE(values.empty()) << "no page code 0, which would turn every button off";
  chooseMenu(4);
  // 5 is the 1 of Close plus 4 for Next.
  EXPECT_EQ(lastMask(), 5);
  print.queues.clear();
  page->pushSearch(false);
  EXPECT_EQ(lastMask(), 1) << "a menu without a printer";
  values.clear();
  sheet.actionNextButton();
  EXPECT_TRUE(values.empty());
  // A remote menu choice offers Next too.
  print.queues = {{"VemraUsb", kUsb}};
  page->pushSearch(false);
  // The menu chosen earlier has survived the search, so it is cleared to show that the remote
  // choice alone brings Next back.
  for (auto& r : page->radioControls) r.setOn(false);
  page->selectMenu();
  EXPECT_EQ(lastMask(), 1);
  notifications.deliver("menu=2");
  EXPECT_EQ(lastMask(), 5);
}

TEST_F(MainPagesTest, RemoteVirtualPrinterEntersDemoModeAndChoosesTheMenu) {
  values.clear();
  notifications.deliver("printer=Virtual Printer&menu=3");
  EXPECT_TRUE(ops.getDemoMode());
  EXPECT_EQ(page->popup.titles(), std::vector<std::string>{"Virtual Printer"});
  EXPECT_EQ(page->popup.selectedIndex(), 0);
  EXPECT_TRUE(page->radioControls[3].isOn());
  EXPECT_EQ(page->getWizPage(), -5);
  EXPECT_EQ(lastMask(), 5);
  // The fake channel hands the answer back to the page, so a page that answered its own answer
  // would leave more than one entry.
  EXPECT_EQ(notifications.posted, std::vector<std::string>{"echo"}) << "answered once";
}

TEST_F(MainPagesTest, RemoteRequestsThatChangeNothingAreStillAnswered) {
  chooseMenu(1);
  // Covers one past the last index (there are 11 menus, 0 to 10), a negative number, text, a
  // missing value, an unknown key, an empty request, an unknown printer and a number too large for
  // an integer.
  for (const char* request : {"menu=11", "menu=-1", "menu=abc", "menu", "colour=red", "", "printer=Nobody",
                              "menu=99999999999999999999"}) {
    notifications.posted.clear();
    notifications.deliver(request);
    // -3 belongs to menu 1, chosen before the loop, so no request has moved it.
    EXPECT_EQ(page->getWizPage(), -3) << request;
    EXPECT_EQ(notifications.posted, std::vector<std::string>{"echo"}) << request;
  }
  EXPECT_EQ(page->popup.itemTitle(page->popup.selectedIndex()), "VemraNet") << "an unknown name keeps the choice";
  notifications.deliver("menu=4th");
  EXPECT_EQ(page->getWizPage(), -6) << "the number a value begins with";
  // Both known parts take effect, and the last piece, which has no equals sign, is passed over.
  notifications.deliver("printer=VemraUsb&menu=9&junk");
  EXPECT_EQ(page->popup.itemTitle(page->popup.selectedIndex()), "VemraUsb");
  EXPECT_EQ(page->getWizPage(), -9);
}

TEST_F(MainPagesTest, AnswersAreNeverAnsweredEvenWithTheMainPageHidden) {
  // If the page answered this, the fake would deliver that answer too and the posts would pile up
  // until its depth limit.
  notifications.deliver("echo");
  EXPECT_TRUE(notifications.posted.empty());
  sheet.setPages(nullptr);  // a menu is shown instead
  notifications.deliver("echo");
  EXPECT_TRUE(notifications.posted.empty());
  // A request while hidden changes nothing but is answered.
  notifications.deliver("menu=4");
  // Still 0, as no menu was chosen before or by the request.
  EXPECT_EQ(page->getWizPage(), 0);
  EXPECT_EQ(notifications.posted, std::vector<std::string>{"echo"});
}

TEST_F(MainPagesTest, ARequestBeforeTheViewIsLoadedIsOnlyAnswered) {
  testing::FakeNotifications channel;
  testing::FakeMainPages unloaded(ops, channel);
  // Called directly, since a page without a loaded view is not yet observing the channel.
  unloaded.notified("printer=Virtual Printer");
  EXPECT_FALSE(ops.getDemoMode());
  EXPECT_EQ(channel.posted, std::vector<std::string>{"echo"});
  EXPECT_TRUE(channel.handlers.empty()) << "registered only once the view is loaded";
}

TEST_F(MainPagesTest, DroppingThePageEndsItsRegistration) {
  EXPECT_EQ(notifications.handlers.size(), 1u);
  // The sheet lets go of the page first, then the fixture; the registration ends with the page
  // itself.
  sheet.setPages(nullptr);
  page.reset();
  EXPECT_TRUE(notifications.handlers.empty());
}

}  // namespace
}  // namespace vemra::mainte
