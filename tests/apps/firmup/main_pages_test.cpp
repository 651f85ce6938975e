// The six-step wizard's logic against a fake printer: what each step sends,
// where each answer leads, and which buttons each step offers, with the
// button masks applied in the order reported.
#include <gtest/gtest.h>

#include "apps/firmup/app_delegate.h"
#include "firmup/firmup_fixture.h"
#include "firmup/recorded_buttons.h"

namespace vemra::firmup {
namespace {

using testing::RecordedButtons;
using vemra::testing::FakeCheck;
using vemra::testing::FakePopup;
using vemra::testing::FakeProgress;
using vemra::testing::FakeSteps;
using vemra::testing::FakeText;
using wizard::kButtonBack;
using wizard::kButtonClose;
using wizard::kButtonFinish;
using wizard::kButtonNext;

// The page set over controls that hold their values.
class TestPages : public MainPages {
 public:
  using MainPages::MainPages;
  // One entry for each of the wizard's six steps, from choosing the package to the result.
  FakeSteps steps{6};
  FakeText l1A, t1File, b1Browse, l2A, l2B, l2C, l2D, l3A, l3B, l3C, b3Search, l4A, l4B, l4C, l4List, l4Vers, l4Send,
      l5A, l5B, l5C, l5D, l6A;
  FakePopup popup;
  FakeProgress sendProgress;
  FakeCheck confirm;
  // What each transfer's end said of a close asked meanwhile.
  std::vector<bool> ends;

 protected:
  // Points the base class's control pointers at the fakes held as members here. The fakes belong
  // to this object, so the pointers stay good as long as the page set does, and a test can read a
  // control directly, as in pages().l4B.
  void loadView() override {
    _tab = &steps;
    label1A = &l1A, text1File = &t1File, button1Browse = &b1Browse;
    label2A = &l2A, label2B = &l2B, label2C = &l2C, label2D = &l2D;
    label3A = &l3A, label3B = &l3B, label3C = &l3C, popup3Printer = &popup, button3Search = &b3Search;
    label4A = &l4A, label4B = &l4B, label4C = &l4C, label4List = &l4List, label4Vers = &l4Vers;
    label4Send = &l4Send, progress4Send = &sendProgress;
    label5A = &l5A, label5B = &l5B, label5C = &l5C, label5D = &l5D, check5Confirm = &confirm;
    label6A = &l6A;
  }
  // Records the flag instead of closing a window: true after a transfer that went through, false
  // after one that failed or threw. A test can therefore also see that a transfer ended exactly
  // once.
  void transferEnded(bool closeMayFollow) override { ends.push_back(closeMayFollow); }
};

// Runs the real AppDelegate and page logic over fakes for the host, the desktop services, the
// buttons and the file chooser. A test sets up what the fake printer answers through flat, presses
// buttons through app, and then reads the step, the control texts, the alerts and the reported
// masks. Masks are queued and a transfer runs elsewhere, so settle() has to come before a look at
// their outcome.
class FirmUpWizardTest : public ::testing::Test, public testing::FirmUpFixture {
 protected:
  // Launching comes first: pages() dereferences made, which stays null until the page factory
  // given to app has run. Settling then puts the first step's mask into buttons.shown.
  void SetUp() override {
    app.applicationDidFinishLaunching();
    settle();
  }
  TestPages& pages() { return *made; }
  int step() { return pages().page(); }
  // Lets the transfer end and runs the queued button masks; the buttons as
  // they stand then.
  ButtonStates settle() {
    // The return below reads the last mask with back(), so at least one must have been reported
    // since buttons.shown was last cleared. A test that clears the list must press something that
    // reports a mask before it settles.
    EXPECT_TRUE(desktop.settle()) << "the transfer did not end";
    return buttons.shown.back();
  }
  void next() {
    app.pushNext();
    settle();
  }
  // Writes the bytes to a file and puts its path in the text field, as if typed. The package is
  // not checked until Next is pressed on the package step.
  void choosePackage(const std::vector<std::uint8_t>& bytes) { pages().t1File.setText(writePackage(bytes)); }
  // From the package step to the list step with a package and the printer.
  void toListStep(const std::vector<std::uint8_t>& package) {
    // Must start on the package step. The three Next lead to the version, printer and list steps,
    // and the last one also reads the printer's model and versions. A failed ASSERT here leaves
    // only this helper, not the test that called it.
    choosePackage(package);
    next();
    next();
    next();
    ASSERT_EQ(step(), kStepList);
  }
  std::vector<std::string> operations() { return flat.operations(); }
  // Returns the alert's text key and its detail line. ASSERT needs a void function, so the count
  // is checked with EXPECT, and an empty pair stands in when no alert was shown.
  std::pair<std::string, std::string> onlyAlert() {
    EXPECT_EQ(desktop.alerts.shown.size(), 1u);
    return desktop.alerts.shown.empty() ? std::pair<std::string, std::string>() : desktop.alerts.shown.back();
  }

  testing::FakeChooser chooser;
  vemra::testing::FakeHost host;
  RecordedButtons buttons;
  std::shared_ptr<TestPages> made;
  int quit = 0;
  // Declared last on purpose: members are built in order and destroyed in reverse, so made, quit,
  // chooser and buttons exist before the callbacks can run and outlive the delegate that holds
  // them.
  AppDelegate app{host, desktop.services, buttons,
                  [this] {
                    // Keeps a second owner of the page set, so that the test can reach the
                    // controls of the very object the delegate works with.
                    made = std::make_shared<TestPages>(ops, chooser);
                    return made;
                  },
                  [this] { ++quit; }};
};

// The buttons a mask stands for.
ButtonStates offered(int mask) { return buttonStates(mask); }

TEST_F(FirmUpWizardTest, TransferRunsOffTheWindowsThreadAndShowsItIsUnderWay) {
  toListStep(testing::PackageBuilder().build());
  pages().l4B.setText("click Next to send");
  // The transfer holds until the test lets it go: Next must have returned
  // to the window by then, the list step showing that sending goes on.
  std::atomic<bool> sending{false}, letGo{false};
  // A plain bool will do: the hook writes it during the transfer, and the test reads it only after
  // settle() has seen the transfer end.
  bool letGoInTime = false;
  transfers.during() = [&] {
    sending = true;
    letGoInTime = testing::FirmwareTransfers::waitFor(letGo);
  };
  app.pushNext();
  // Drains only the button queue. settle() would wait here for a transfer that is itself waiting
  // for letGo.
  desktop.queue.drain();
  ASSERT_TRUE(testing::FirmwareTransfers::waitFor(sending)) << "the transfer started";
  EXPECT_EQ(desktop.work.deliver(), 0) << "and has not ended";
  EXPECT_TRUE(pages().transferring());
  EXPECT_EQ(step(), kStepList);
  EXPECT_EQ(buttons.shown.back(), offered(0)) << "every button off during the transfer";
  EXPECT_TRUE(pages().l4B.isHidden()) << "no \"click Next\" while the firmware goes";
  EXPECT_FALSE(pages().l4Send.isHidden());
  EXPECT_EQ(pages().l4Send.text(), "IDS_FIRM_SENDING");
  EXPECT_FALSE(pages().sendProgress.isHidden());
  EXPECT_EQ(pages().sendProgress.maximum(), 0) << "a busy indicator: the transfer cannot tell how far it is";

  // What the buttons would do is not done meanwhile, and a close asked for
  // is answered with what follows.
  app.pushNext();
  // Close is ignored while the firmware goes, so quit stays 0 below. The wish to close comes in
  // separately through closeAsked(), which only adds a second paragraph to the sending text.
  app.pushClose();
  pages().adjustWizardButton();
  desktop.queue.drain();
  EXPECT_EQ(buttons.shown.back(), offered(0));
  EXPECT_EQ(quit, 0);
  pages().closeAsked();
  EXPECT_EQ(pages().l4Send.text(), "IDS_FIRM_SENDING\n\nIDS_FIRM_CLOSE_LATER");

  // From here the transfer can finish, and settle() may wait for it.
  letGo = true;
  EXPECT_EQ(settle(), offered(0)) << "the restart step: nothing until the restart is confirmed";
  EXPECT_TRUE(letGoInTime);
  EXPECT_EQ(step(), kStepRestart);
  EXPECT_FALSE(pages().transferring());
  EXPECT_EQ(transfers.sent().size(), 1u);
  EXPECT_EQ(desktop.work.started, 1) << "one transfer, Next pressed meanwhile started none";
  EXPECT_EQ(pages().ends, std::vector<bool>{true}) << "the close asked for may go ahead";
  EXPECT_FALSE(pages().l4B.isHidden());
  EXPECT_TRUE(pages().l4Send.isHidden());
  EXPECT_TRUE(pages().sendProgress.isHidden());
}

TEST_F(FirmUpWizardTest, ACloseAskedForDuringAFailedTransferIsDropped) {
  toListStep(testing::PackageBuilder().build());
  flat.codes["update_firmware"] = 1005;
  std::atomic<bool> sending{false}, letGo{false};
  // The hook refers to this test's local flags, so the transfer has to end, through settle()
  // below, before they go out of scope.
  transfers.during() = [&] {
    sending = true;
    testing::FirmwareTransfers::waitFor(letGo);
  };
  app.pushNext();
  ASSERT_TRUE(testing::FirmwareTransfers::waitFor(sending));
  // Asked only once sending is true, so the request surely falls inside the transfer. The same
  // request ahead of a successful transfer is answered with true, here with false.
  pages().closeAsked();
  letGo = true;
  settle();
  EXPECT_EQ(step(), kStepResult);
  EXPECT_EQ(pages().l6A.text(), "IDS_ERR_COMMU_1");
  EXPECT_EQ(pages().ends, std::vector<bool>{false}) << "the window stays to show the failure";
}

TEST_F(FirmUpWizardTest, ATransferThatThrowsEndsTheRunAsAFailure) {
  toListStep(testing::PackageBuilder().build());
  // The exception must not escape from the transfer. It ends like communication error 1005: same
  // text, result step, and no leave to close.
  transfers.during() = [] { throw std::runtime_error("out of the blue"); };
  next();
  EXPECT_EQ(step(), kStepResult) << "not the restart step";
  EXPECT_EQ(pages().l6A.text(), "IDS_ERR_COMMU_1");
  EXPECT_FALSE(pages().transferring());
  EXPECT_EQ(pages().ends, std::vector<bool>{false});
}

TEST_F(FirmUpWizardTest, RefusalBeforeTheTransferGivesTheButtonsBack) {
  toListStep(testing::PackageBuilder().build());
  // Next turns the buttons off before the printer is asked about maintenance mode, so a refusal
  // that stays on this step has to report the step's own mask again, or the user would be stuck.
  flat.codes["is_maintenance_mode_acceptable"] = 14;
  next();
  EXPECT_EQ(step(), kStepList);
  EXPECT_EQ(onlyAlert().second, "Error code : 14");
  EXPECT_EQ(settle(), offered(kButtonClose | kButtonBack | kButtonNext)) << "the step's buttons again";
}

TEST_F(FirmUpWizardTest, FullUpdateSendsExactlyTheOlderComponentsInOneTransfer) {
  testing::PackageBuilder builder;  // main, actuator, head and panel newer than 1.02.0003
  const auto package = builder.build();
  EXPECT_EQ(settle(), offered(kButtonClose | kButtonNext)) << "package step";
  choosePackage(package);
  next();
  EXPECT_EQ(step(), kStepVersion);
  EXPECT_EQ(pages().l2A.text(), "Package 1.02.0004");
  EXPECT_EQ(settle(), offered(kButtonClose | kButtonBack | kButtonNext));
  next();
  EXPECT_EQ(step(), kStepPrinter);
  EXPECT_EQ(pages().popup.titles(), std::vector<std::string>{"Vemra"});
  EXPECT_EQ(settle(), offered(kButtonClose | kButtonBack | kButtonNext));
  next();
  ASSERT_EQ(step(), kStepList);
  EXPECT_EQ(ops.getPrinter(), "Vemra");
  // The upper group holds the components to be updated, the lower one those that stay because the
  // installed version is not older.
  EXPECT_EQ(pages().l4List.text(),
            "IDS_1TIME_2\n    IDS_FIRM_MAIN\n    IDS_FIRM_ACTUATOR\n    IDS_FIRM_HEAD\n    IDS_FIRM_LCD"
            "\n\nIDS_1TIME_3\n    IDS_FIRM_MESSAGE\n    IDS_FIRM_TEST");
  // The version column opens with an empty line opposite the first heading. Two more between the
  // groups stand opposite the blank line and the second heading.
  EXPECT_EQ(pages().l4Vers.text(),
            "\n1.02.0003 -> 1.02.0004\n1.02.0003 -> 1.02.0004\n1.02.0003 -> 1.02.0004\n1.02.0003 -> 1.03.0000"
            "\n\n\n1.02.0003 -> 1.02.0003\n1.02.0003 -> 1.02.0003")
      << "each version line level with its name";
  EXPECT_TRUE(transfers.sent().empty());

  next();
  ASSERT_EQ(step(), kStepRestart);
  ASSERT_EQ(transfers.sent().size(), 1u) << "one transfer";
  std::vector<testing::SentComponent> expected;
  // Rows 2 and 3, message and test, are 1.02.0003 in both package and printer and are therefore
  // left out.
  for (std::size_t row : {0u, 1u, 4u, 5u}) {
    expected.push_back({testing::kTypes[row], 0, 0x01020004, static_cast<std::uint32_t>(builder.images[row].size()),
                        builder.images[row]});
  }
  // Row 5 has its own version, 1.03.0000, in the package, yet it goes out with 0x01020004 like the
  // others: each entry carries the version of the main firmware.
  EXPECT_EQ(transfers.sent()[0], expected) << "types, sizes, the main version and the package's bytes";
  // 16908292 is 0x01020004 in decimal, and the closing 4 is the number of components sent.
  EXPECT_EQ(operations(), (std::vector<std::string>{"fetch_identifiers", "fetch_firmware_version_for_vemra",
                                                    "is_maintenance_mode_acceptable",
                                                    "update_firmware(firmware{1,0,16908292,100}, 4)"}));
  // Both counts back at zero show that every printer handle was closed and every text handed out
  // was given back.
  EXPECT_EQ(flat.handlesOpen, 0);
  EXPECT_EQ(flat.textsOut, 0);

  EXPECT_EQ(settle(), offered(0)) << "nothing until the restart is confirmed";
  EXPECT_FALSE(pages().confirm.isOn());
  // Setting the fake box changes its value; push5Confirm() is the handler that then reports the
  // mask with Next in it.
  pages().confirm.setOn(true);
  pages().push5Confirm();
  EXPECT_EQ(settle(), offered(kButtonClose | kButtonNext));
  // Eleven board versions stand against six components. Entries 4 and 5 stay at 1.02.0003, as the
  // package has them, and the last is the panel's 1.03.0000. Nothing is older than the package any
  // more, so the check after the restart succeeds.
  reportVersions({0x01020004, 0x01020004, 0x01020004, 0x01020004, 0x01020003, 0x01020003, 0x01020004, 0x01020004,
                  0x01020004, 0x01020004, 0x01030000});
  next();
  EXPECT_EQ(step(), kStepResult);
  EXPECT_EQ(pages().l6A.text(), "IDS_SUCCESS");
  EXPECT_EQ(settle(), offered(kButtonFinish));
  app.pushFinish();
  EXPECT_EQ(quit, 1) << "Finish ends the program";
}

TEST_F(FirmUpWizardTest, EqualVersionsFinishWithAlready400AndFinishOnly) {
  testing::PackageBuilder builder;
  // The fake printer starts with 1.02.0003 everywhere, so no component is older than this package
  // and the list step is skipped.
  builder.versions.fill(0x01020003);
  choosePackage(builder.build());
  next();
  next();
  // Cleared so that the mask read below can only come from this last Next.
  buttons.shown.clear();
  next();
  EXPECT_EQ(step(), kStepResult);
  EXPECT_EQ(pages().l6A.text(), "IDS_ALREADY400");
  EXPECT_EQ(buttons.shown.back(), offered(kButtonFinish));
  // The run stops after the two reads: maintenance mode is not even asked about.
  EXPECT_EQ(operations(), (std::vector<std::string>{"fetch_identifiers", "fetch_firmware_version_for_vemra"}));
  EXPECT_TRUE(desktop.alerts.shown.empty());
}

TEST_F(FirmUpWizardTest, UnsupportedModelStaysOnThePrinterStepWithItsAlert) {
  flat.texts["fetch_identifiers"] = testing::identifiersJson("QZX900000000000001");
  choosePackage(testing::PackageBuilder().build());
  next();
  next();
  next();
  EXPECT_EQ(step(), kStepPrinter);
  EXPECT_EQ(onlyAlert(), (std::pair<std::string, std::string>{"IDS_ERR_SUPPORT", "Error code : -231"}));
  // The model is checked before the versions, so an unsupported printer gets just one request.
  EXPECT_EQ(operations(), std::vector<std::string>{"fetch_identifiers"}) << "versions are not read";
  EXPECT_EQ(settle(), offered(kButtonClose | kButtonBack | kButtonNext));
}

TEST_F(FirmUpWizardTest, ModelCodeIsComparedUpperCased) {
  flat.texts["fetch_identifiers"] = testing::identifiersJson("kqz48trw5000091zz");
  EXPECT_EQ(ops.checkQzxSuppert(), 0);
  // These are the first 14 characters of the code accepted above, already in upper case. The
  // refusal shows that a matching beginning is not enough.
  flat.texts["fetch_identifiers"] = testing::identifiersJson("KQZ48TRW500009");
  EXPECT_EQ(ops.checkQzxSuppert(), kUnsupportedPrinter);
}

TEST_F(FirmUpWizardTest, BadPackageStaysOnThePackageStep) {
  auto bytes = testing::PackageBuilder().build();
  // Byte 1000 lies behind the 960-byte header, inside the range the CRC covers. A CRC catches
  // every single flipped bit, so the verdict is certain.
  bytes[1000] ^= 0x40;
  choosePackage(bytes);
  next();
  EXPECT_EQ(step(), kStepPackage);
  EXPECT_EQ(onlyAlert(), (std::pair<std::string, std::string>{"IDS_ERR_NOTZWF", "Error code : -211"}));
  EXPECT_EQ(ops.lastCheck(), PackageCheck::CrcMismatch);
  // The package is judged before any printer is contacted.
  EXPECT_TRUE(flat.calls.empty());
}

// Where a failing answer on the printer step leads.
struct PrinterStepFailure {
  // The printer call that fails, used as the key into flat.codes; code is what that call then
  // returns.
  const char* function;
  int code;
  bool alert;  // else a finish message with next
  const char* key;
};

TEST_F(FirmUpWizardTest, FailuresOnThePrinterStepAlertOrEndTheRun) {
  // Errors that may pass, a busy port or running maintenance, alert and keep the step so that Next
  // can be tried again. The others end the run on the result step.
  const PrinterStepFailure cases[] = {
      {"fetch_identifiers", 1009, true, "IDS_ERR_USB_BUSY"},
      {"fetch_identifiers", 17, true, "IDS_ERR_MAINTE"},
      {"fetch_identifiers", 1005, false, "IDS_ERR_COMMU_1"},
      {"fetch_firmware_version_for_vemra", 1010, false, "IDS_ERR_UNEXPECTED_ERROR"},
      {"fetch_firmware_version_for_vemra", 6, false, "IDS_ERR_DEVICE"},
      {"open_printer", 1000, false, "IDS_ERR_COMMU_1"},
  };
  choosePackage(testing::PackageBuilder().build());
  next();
  next();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.code));
    // The case before may have ended on the result step. The package checked above stays loaded,
    // so going back to the printer step is enough.
    pages().selectPage(kStepPrinter, false);
    desktop.alerts.shown.clear();
    // Assigns the whole map, so the failure of the case before is gone.
    flat.codes = {{c.function, c.code}};
    buttons.shown.clear();
    next();
    if (c.alert) {
      EXPECT_EQ(step(), kStepPrinter);
      EXPECT_EQ(onlyAlert().first, c.key);
    } else {
      EXPECT_EQ(step(), kStepResult);
      EXPECT_EQ(pages().l6A.text(), c.key);
      EXPECT_TRUE(desktop.alerts.shown.empty());
      // Guards the index below: with fewer than two masks, the unsigned size() - 2 would wrap
      // round.
      ASSERT_GE(buttons.shown.size(), 2u);
      EXPECT_EQ(buttons.shown[buttons.shown.size() - 2], offered(kButtonFinish));
      EXPECT_EQ(buttons.shown.back(), offered(kButtonClose | kButtonNext)) << "Finish first, then Close and Next";
    }
    EXPECT_EQ(flat.handlesOpen, 0);
  }
}

TEST_F(FirmUpWizardTest, MaintenanceModeRefusedEndsTheRunBeforeAnyTransfer) {
  toListStep(testing::PackageBuilder().build());
  // Code 4 ends the run, whereas code 14 from the same call alerts and stays on the list step.
  flat.codes["is_maintenance_mode_acceptable"] = 4;
  next();
  EXPECT_EQ(step(), kStepResult);
  EXPECT_EQ(pages().l6A.text(), "IDS_ERR_COMMU_1");
  EXPECT_TRUE(desktop.alerts.shown.empty());
  EXPECT_TRUE(transfers.sent().empty());
  EXPECT_EQ(flat.handlesOpen, 0);
}

TEST_F(FirmUpWizardTest, PrinterBusyWithMaintenanceStaysOnTheListStep) {
  toListStep(testing::PackageBuilder().build());
  flat.codes["is_maintenance_mode_acceptable"] = 14;
  next();
  EXPECT_EQ(step(), kStepList);
  EXPECT_EQ(onlyAlert(), (std::pair<std::string, std::string>{"IDS_ERR_MAINTE", "Error code : 14"}));
  EXPECT_TRUE(transfers.sent().empty());
}

TEST_F(FirmUpWizardTest, FailedTransferEndsTheRunAndIsNotTakenForSuccess) {
  for (const auto& [code, key] : {std::pair{1005, "IDS_ERR_COMMU_1"}, std::pair{1000, "IDS_ERR_COMMU_1"},
                                  std::pair{7, "IDS_ERR_EEPROM_WRITE"}, std::pair{1, "IDS_ERR_MAINTE"}}) {
    SCOPED_TRACE(code);
    flat.codes.clear();
    // toListStep() counts its Next presses from the package step, while the round before ended on
    // the result step.
    pages().selectPage(kStepPackage, false);
    toListStep(testing::PackageBuilder().build());
    flat.codes["update_firmware"] = code;
    desktop.alerts.shown.clear();
    next();
    EXPECT_EQ(step(), kStepResult);
    EXPECT_EQ(pages().l6A.text(), key);
    EXPECT_TRUE(desktop.alerts.shown.empty());
    EXPECT_EQ(buttons.shown.back(), offered(kButtonClose | kButtonNext));
  }
}

TEST_F(FirmUpWizardTest, RestartStepChecksTheVersionsAgain) {
  toListStep(testing::PackageBuilder().build());
  next();
  ASSERT_EQ(step(), kStepRestart);
  pages().confirm.setOn(true);
  // No new versions are reported before the next press, so the printer still answers 1.02.0003
  // against the package's 1.02.0004.
  pages().push5Confirm();
  // Still older after the restart: the update did not take.
  next();
  EXPECT_EQ(step(), kStepResult);
  EXPECT_EQ(pages().l6A.text(), "IDS_FAILED");
  EXPECT_EQ(settle(), offered(kButtonClose | kButtonNext));

  // Next on the result step starts again from the package step, path kept.
  const std::string path = pages().t1File.text();
  next();
  EXPECT_EQ(step(), kStepPackage);
  EXPECT_EQ(pages().t1File.text(), path);
  EXPECT_EQ(settle(), offered(kButtonClose | kButtonNext));
}

TEST_F(FirmUpWizardTest, RestartStepReadFailures) {
  toListStep(testing::PackageBuilder().build());
  next();
  // 1.03.0000 is not older than any component in the package, so the versions themselves would
  // pass and only the failing reads can decide the outcome.
  reportVersions(testing::allBoards(0x01030000));
  pages().confirm.setOn(true);
  flat.codes["fetch_firmware_version_for_vemra"] = 1009;
  next();
  EXPECT_EQ(step(), kStepRestart) << "a busy port can be tried again";
  EXPECT_EQ(onlyAlert().first, "IDS_ERR_USB_BUSY");
  // Unlike the busy port, this code ends the run, and with the plain failure text instead of one
  // for the error.
  flat.codes["fetch_firmware_version_for_vemra"] = 1003;
  next();
  EXPECT_EQ(step(), kStepResult);
  EXPECT_EQ(pages().l6A.text(), "IDS_FAILED");
}

TEST_F(FirmUpWizardTest, BoardsThatDisagreeCountAsVersionZero) {
  testing::PackageBuilder builder;
  builder.versions.fill(0x01020003);
  choosePackage(builder.build());
  next();
  next();
  // All boards start equal to the package, so each change below is the only reason its component
  // is treated differently.
  auto boards = testing::allBoards(0x01020003);
  boards[2] = 0x01020002;   // actuator board 2
  // This board is newer than the package, yet the head is still updated: boards that differ make
  // the component 0.00.0000, which is older than the package's version.
  boards[9] = 0x01020004;   // white head b
  // As a number this is higher than the package's version, so the panel is not updated either and
  // appears in neither group.
  boards[10] = 0xFFFFFFFF;  // no panel firmware reported
  reportVersions(boards);
  next();
  ASSERT_EQ(step(), kStepList);
  EXPECT_EQ(pages().l4List.text(),
            "IDS_1TIME_2\n    IDS_FIRM_ACTUATOR\n    IDS_FIRM_HEAD\n\nIDS_1TIME_3\n    IDS_FIRM_MAIN\n    "
            "IDS_FIRM_MESSAGE\n    IDS_FIRM_TEST")
      << "a component the printer reports as FFFFFFFF is not listed as kept";
  EXPECT_EQ(pages().l4Vers.text(),
            "\n0.00.0000 -> 1.02.0003\n0.00.0000 -> 1.02.0003\n\n\n1.02.0003 -> 1.02.0003\n1.02.0003 -> "
            "1.02.0003\n1.02.0003 -> 1.02.0003");
}

TEST_F(FirmUpWizardTest, FailedVersionReadLeavesTheInstalledListAsItWas) {
  // Six distinct values, so that even a partly overwritten list would show.
  state.installedVersions = {1, 2, 3, 4, 5, 6};
  flat.codes["fetch_firmware_version_for_vemra"] = 1005;
  EXPECT_EQ(ops.getFirmVersion(), 1005);
  EXPECT_EQ(state.installedVersions, (Versions{1, 2, 3, 4, 5, 6}));
  flat.codes.clear();
  // Here the call succeeds but its text cannot be parsed, the second way a read can fail. The list
  // may change only after a complete answer.
  flat.texts["fetch_firmware_version_for_vemra"] = "not json";
  EXPECT_EQ(ops.getFirmVersion(), QZBIDI_ERROR_INCORRECT_RESPONSE);
  EXPECT_EQ(state.installedVersions, (Versions{1, 2, 3, 4, 5, 6}));
}

TEST_F(FirmUpWizardTest, WithoutPrintersNextIsOffOnThePrinterStep) {
  // Emptied before the printer step is reached, because entering that step searches by itself.
  testing::FakePrinterList::queues().clear();
  choosePackage(testing::PackageBuilder().build());
  next();
  next();
  EXPECT_EQ(step(), kStepPrinter);
  EXPECT_EQ(settle(), offered(kButtonClose | kButtonBack));
  testing::FakePrinterList::queues() = {{"Late", QZX_PRINTER_NETWORK | QZX_PRINTER_VEMRA}};
  // The argument chooses demo mode: false searches for real printers, true offers the virtual one.
  pages().push3Search(false);
  EXPECT_EQ(pages().popup.titles(), std::vector<std::string>{"Late"});
  EXPECT_EQ(pages().popup.itemValue(0), 1) << "the item carries whether the printer is on the network";
  EXPECT_EQ(settle(), offered(kButtonClose | kButtonBack | kButtonNext));
}

TEST_F(FirmUpWizardTest, SearchKeepsTheChosenPrinterAndBackFromTheListSearchesAgain) {
  testing::FakePrinterList::queues() = {{"A", QZX_PRINTER_USB}, {"B", QZX_PRINTER_USB}};
  toListStep(testing::PackageBuilder().build());
  EXPECT_EQ(ops.getPrinter(), "A");
  testing::FakePrinterList::queues() = {{"A", QZX_PRINTER_USB}, {"B", QZX_PRINTER_USB}, {"C", QZX_PRINTER_USB}};
  // Picks B while the list step is showing. Back then searches again and has to find B in the
  // longer list.
  pages().popup.selectItem(1);
  // The page changes at once and only the button masks are queued, so the step can be read without
  // settling.
  app.pushBack();
  EXPECT_EQ(step(), kStepPrinter);
  EXPECT_EQ(pages().popup.titles(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(pages().popup.selectedIndex(), 1);
  testing::FakePrinterList::queues() = {{"C", QZX_PRINTER_USB}};
  pages().push3Search(false);
  EXPECT_EQ(pages().popup.selectedIndex(), 0) << "a printer that is gone gives way to the first";
}

TEST_F(FirmUpWizardTest, DemoModeContactsNoPrinter) {
  choosePackage(testing::PackageBuilder().build());
  next();
  next();
  pages().push3Search(true);
  EXPECT_TRUE(ops.getDemoMode());
  EXPECT_EQ(pages().popup.titles(), std::vector<std::string>{"Virtual Printer"});
  next();
  ASSERT_EQ(step(), kStepList);
  // The virtual printer claims 0.01.0000 throughout, older than the whole package, so all six rows
  // are updated and there is no second group.
  EXPECT_EQ(pages().l4Vers.text(),
            "\n0.01.0000 -> 1.02.0004\n0.01.0000 -> 1.02.0004\n0.01.0000 -> 1.02.0003\n0.01.0000 -> 1.02.0003"
            "\n0.01.0000 -> 1.02.0004\n0.01.0000 -> 1.03.0000");
  next();
  ASSERT_EQ(step(), kStepRestart);
  pages().confirm.setOn(true);
  next();
  EXPECT_EQ(step(), kStepResult);
  EXPECT_EQ(pages().l6A.text(), "IDS_SUCCESS");
  EXPECT_TRUE(flat.calls.empty());
  EXPECT_TRUE(transfers.sent().empty());
  // Three Next lead from the result through the package and version steps back to the printer
  // step, which searches anew and must still offer only the virtual printer.
  next();
  next();
  next();
  EXPECT_EQ(pages().popup.titles(), std::vector<std::string>{"Virtual Printer"}) << "demo mode stays on";
}

TEST_F(FirmUpWizardTest, BrowseStartsAtTheTypedPathAndTakesTheChosenOne) {
  pages().t1File.setText("/media/usb/old.zwf");
  pages().push1Browse();
  EXPECT_EQ(pages().t1File.text(), "/media/usb/old.zwf") << "cancelled";
  chooser.answer = "/media/usb/new.zwf";
  pages().push1Browse();
  EXPECT_EQ(pages().t1File.text(), "/media/usb/new.zwf");
  // Both dialogs start at the old path, since the cancelled first one left the field alone.
  EXPECT_EQ(chooser.starts, (std::vector<std::string>{"/media/usb/old.zwf", "/media/usb/old.zwf"}));
}

TEST_F(FirmUpWizardTest, TextsGoIntoTheirControls) {
  EXPECT_EQ(pages().l1A.text(), "IDS_FSEL_1");
  // Three texts share one label, separated by blank lines. The fake texts are their own keys, so a
  // wrong key would show here.
  EXPECT_EQ(pages().l2D.text(), "IDS_FIRST_5\n\nIDS_FIRST_6\n\nIDS_FIRST_8");
  EXPECT_EQ(pages().b3Search.text(), "IDS_BTN_RESCAN");
  EXPECT_EQ(pages().l4C.text(), "IDS_NOTE_XP");
  EXPECT_EQ(pages().confirm.text(), "IDS_CHECK_DONE");
}

TEST_F(FirmUpWizardTest, CloseEndsTheProgramOnAnyStep) {
  // No transfer is under way here, so Close acts at once; during one, the same press leaves quit
  // at 0.
  app.pushClose();
  EXPECT_EQ(quit, 1);
}

}  // namespace
}  // namespace vemra::firmup
