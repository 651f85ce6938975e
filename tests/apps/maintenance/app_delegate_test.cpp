// The application logic: page codes to page sets, button masks applied later
// in the order reported, and the network page's setting read first.
#include <gtest/gtest.h>

#include "main_pages_fixture.h"

namespace vemra::mainte {
namespace {

// A one-step page set of the Ex rule, standing for a menu's page set.
class MenuPages : public wizard::NSWizardPages {
 public:
  // The printer's assignment setting arrives here as the maker's argument and is kept only so that
  // a test can read which value the page set was made with.
  explicit MenuPages(std::uint8_t assign) : assign(assign) {}
  void adjustWizardButton() override { adjustWizardButtonEx(); }
  void actionWizardButton(int button, int step) override { actionWizardButtonEx(button, step); }
  std::uint8_t assign;
};

// The fakes are declared before app, so app is destroyed first and cannot outlive a host, button
// row or page set it was given.
class AppDelegateTest : public ::testing::Test, public testing::MaintenanceFixture {
 protected:
  void SetUp() override {
    print.queues = {{"VemraUsb", QZX_PRINTER_USB | QZX_PRINTER_VEMRA}};
    flat.values["fetch_ip_address_configuration"] = 1;
    // The maker also stores its result in made, so a null made proves that no page set was
    // created, and a changed pointer proves that a new one was.
    makers[-5] = [this](std::uint8_t assign) { return made = std::make_shared<MenuPages>(assign); };
    makers[kNetworkPageCode] = makers[-5];
    // Queue, setting and makers are filled in first; launching then shows the main page, so each
    // test starts there with its button masks still queued.
    app = std::make_unique<AppDelegate>(host, desktop.services, buttons, ops, mainPages, makers, [this] { ++quit; });
    app->applicationDidFinishLaunching();
  }
  // Runs the queued button masks.
  void settle() { desktop.queue.drain(); }

  testing::FakeNotifications notifications;
  testing::FakeHost host;
  testing::FakeButtons buttons;
  std::shared_ptr<testing::FakeMainPages> mainPages = std::make_shared<testing::FakeMainPages>(ops, notifications);
  PageSetMakers makers;
  std::shared_ptr<MenuPages> made;
  std::unique_ptr<AppDelegate> app;
  int quit = 0;
};

TEST_F(AppDelegateTest, StartsOnTheMainPageWithItsButtons) {
  EXPECT_EQ(host.shown, std::vector<wizard::NSWizardPages*>{mainPages.get()});
  EXPECT_EQ(buttons.masks, (std::vector<int>{0, 0})) << "all off until the loop runs";
  settle();
  EXPECT_EQ(buttons.masks.back(), 1) << "Close; Next once a menu is chosen";
}

TEST_F(AppDelegateTest, MasksAreAppliedInTheOrderReported) {
  settle();
  // Drops the masks from launch, so the lists below hold only what the three callbacks cause: a 0
  // at once for each, then the reported masks when the queue runs.
  buttons.masks.clear();
  app->wizardCallback(7);
  app->wizardCallback(3);
  app->wizardCallback(1);
  EXPECT_EQ(buttons.masks, (std::vector<int>{0, 0, 0}));
  settle();
  EXPECT_EQ(buttons.masks, (std::vector<int>{0, 0, 0, 7, 3, 1}));
}

TEST_F(AppDelegateTest, NextOpensTheChosenMenuAndBackReturnsToTheKeptMainPage) {
  mainPages->selectMenuIndex(3);
  app->pushNext();
  ASSERT_TRUE(made);
  EXPECT_EQ(host.shown, std::vector<wizard::NSWizardPages*>{made.get()});
  settle();
  EXPECT_EQ(buttons.masks.back(), 7);
  // Holding the first page set keeps its memory in use, so the second cannot get the same address
  // and the pointer comparison below is reliable.
  auto first = made;
  app->pushBack();  // Back on step 0 of the Ex rule
  EXPECT_EQ(host.shown, std::vector<wizard::NSWizardPages*>{mainPages.get()});
  app->pushNext();
  EXPECT_NE(made, first) << "a menu's page set is made afresh each time";
}

TEST_F(AppDelegateTest, CodesWithoutAPageSetClearTheHost) {
  // No maker is registered for -8 or -99, so the shown page set is removed and nothing replaces
  // it; the main page code then brings back the same instance.
  app->setWizardPages(-8);
  EXPECT_TRUE(host.shown.empty());
  app->setWizardPages(-99);
  EXPECT_TRUE(host.shown.empty());
  app->setWizardPages(wizard::kMainPageCode);
  EXPECT_EQ(host.shown, std::vector<wizard::NSWizardPages*>{mainPages.get()});
}

TEST_F(AppDelegateTest, NetworkPageGetsThePrintersAssignmentSetting) {
  ops.setPrinter("VemraUsb");
  app->setWizardPages(kNetworkPageCode);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->assign, 1);
  // The list is compared whole, so a second read of the setting or any other operation would fail
  // here.
  EXPECT_EQ(flat.operations(), std::vector<std::string>{"fetch_ip_address_configuration"});
}

TEST_F(AppDelegateTest, FailedSettingReadShowsTheAlertAndStaysOnTheMainPage) {
  ops.setPrinter("VemraUsb");
  flat.codes["fetch_ip_address_configuration"] = 1005;
  desktop.strings.texts["IDS_EER_COMMUNICATION"] = "Cannot communicate with the printer.";
  app->setWizardPages(kNetworkPageCode);
  // The setting is read before the maker runs, so a failed read leaves made null and the host
  // untouched.
  EXPECT_FALSE(made);
  EXPECT_EQ(host.shown, std::vector<wizard::NSWizardPages*>{mainPages.get()});
  ASSERT_EQ(desktop.alerts.shown.size(), 1u);
  EXPECT_EQ(desktop.alerts.shown[0],
            (std::pair<std::string, std::string>{"Cannot communicate with the printer.", "Error code : 1005"}));
}

TEST_F(AppDelegateTest, CloseEndsTheProgram) {
  app->pushClose();
  EXPECT_EQ(quit, 1);
}

}  // namespace
}  // namespace vemra::mainte
