// VemraFirmUp's window as real widgets on Qt's offscreen platform against a
// fake printer: a package of tens of megabytes on its way with a close asked
// for meanwhile, the whole update clicked through step by step, the needless
// update, the refused package and printer model, and demo mode. Each step is
// saved as a screenshot in build/test-artifacts/firmup/.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <atomic>

#include "apps/firmup/qt/firmup_application.h"
#include "apps/wizard/string_table.h"
#include "firmup/firmup_fixture.h"
#include "firmup/firmup_window.h"
#include "platform/folders.h"
#include "qt_test_support.h"

namespace vemra::firmup::qt {
namespace {

using testing::FakeChooser;
using testing::FakePrinterList;
using testing::FirmwareTransfers;

// Launches the firmware update application on fakes and drives it through its own widgets, reading
// labels, buttons and the current step after each click. The fixture scripts a supported printer
// whose boards all report 0x01020003, one below the 0x01020004 of a default package, so an
// unchanged run is a real update. Tests alter that script before launch(), or between two clicks
// when the printer is to answer differently later. Packages reach the window as files in a
// temporary folder, either typed in or picked through the fake chooser. A derived fixture adds a
// transfer that stays open until the test releases it.
class FirmUpWindowTest : public ::testing::Test, protected testing::FirmUpWindow {
 protected:
  FirmUpWindowTest() {
    flat.texts["fetch_identifiers"] = testing::identifiersJson("KQZ48TRW5000091A01");
    flat.texts["fetch_firmware_version_for_vemra"] = testing::versionJson(testing::allBoards(0x01020003));
  }
  // The quit callback only counts, so a test can check that the program asked to end without the
  // test process ending. What the test scripts for the start of the program must be in place
  // before this call.
  void launch() {
    app = std::make_unique<FirmUpApplication>(
        strings, FirmUpSetup{FirmwareTransfers::functions(), printers.services, folder, [this] { ++quit; }, &chooser});
    app->launch();
    vemra::testing::settle();
  }
  // Looks for the message box by its object name until it turns up, since it need not exist when
  // the click returns. If the wait runs out the result is null, so callers assert on it before
  // reading the box.
  QMessageBox* alert() {
    QMessageBox* box = nullptr;
    vemra::testing::waitFor([&] { return (box = app->window().findChild<QMessageBox*>("alert")) != nullptr; });
    return box;
  }
  // Skips the chooser by putting the path of a freshly written file straight into the field. The
  // field belongs to the window, so launch() has to come first.
  void typePackage(const std::vector<std::uint8_t>& bytes) {
    auto* field = find<QLineEdit>("text1File");
    field->setText(QString::fromStdString(tmp.write("Vemra_1.02.0004.zwf", bytes)));
  }

  vemra::testing::FakeFlatInterface flat;
  FirmwareTransfers transfers;
  FakePrinterList printers;
  FakeChooser chooser;
  pipeline::testing::TempFolder tmp{"firmup-window"};
  // Must stay declared before strings: members are initialised in declaration order, and strings
  // is loaded from this folder.
  const std::string folder = resources();
  wizard::StringFile strings = vemra::testing::programTexts(folder);
  int quit = 0;
};

// A package of tens of megabytes whose transfer the fake printer holds
// until the test lets it go.
class LargeTransferTest : public FirmUpWindowTest {
 protected:
  // The hook runs inside the fake transfer: it reports through sending that the transfer has
  // begun, then blocks until letGo is set or 20 seconds pass. letGoInTime keeps which of the two
  // ended the wait. The hook captures this, so the fixture has to outlive any transfer.
  LargeTransferTest() {
    builder.large();
    FirmwareTransfers::during() = [this] {
      sending = true;
      letGoInTime = FirmwareTransfers::waitFor(letGo, std::chrono::seconds(20));
    };
  }
  ~LargeTransferTest() override {
    // A transfer still held (a failed assertion) ends before what it uses goes.
    letGo = true;
    // The application belongs to a base class, so left alone it would be destroyed after letGo,
    // sending and the other members of this class. Resetting it here ends it while they still
    // exist.
    app.reset();
  }
  // To the list step, then Next: the transfer is under way when it returns.
  void startSending() {
    launch();
    typePackage(builder.build());
    // Three clicks lead from the package step over the version and printer steps to the list step;
    // the fourth one, below, starts the transfer.
    ASSERT_TRUE(click("btnNext"));
    ASSERT_TRUE(click("btnNext"));
    ASSERT_TRUE(click("btnNext"));
    ASSERT_EQ(step(), kStepList);
    ASSERT_TRUE(click("btnNext"));
    ASSERT_TRUE(vemra::testing::waitFor([&] { return sending.load(); }, 10000)) << "the transfer started";
  }
  // Missing main pages count as ended too, because a close that was waiting may already have taken
  // them away; testing for them first also guards the call to transferring().
  bool sendingEnded() {
    return vemra::testing::waitFor([&] { return !app->mainPages() || !app->mainPages()->transferring(); }, 20000);
  }

  testing::PackageBuilder builder;
  // Atomic because the hook blocks inside the transfer while the test goes on clicking and
  // reading. letGoInTime is plain, as it is read only after sending has ended.
  std::atomic<bool> sending{false}, letGo{false};
  bool letGoInTime = false;
};

TEST_F(LargeTransferTest, TheListStepShowsThatSendingGoesOnAndACloseWaitsForItsEnd) {
  startSending();
  EXPECT_EQ(step(), kStepList);
  for (const char* name : {"btnClose", "btnBack", "btnNext"}) {
    EXPECT_FALSE(button(name)->isEnabled()) << name << ": every button off while the firmware goes";
  }
  EXPECT_FALSE(find<QLabel>("label4B")->isVisible()) << "no \"Click Next\" while the firmware goes";
  EXPECT_TRUE(find<QLabel>("label4Send")->isVisible());
  EXPECT_EQ(label("label4Send"), "Sending the firmware...");
  auto* bar = find<QProgressBar>("progress4Send");
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->maximum(), 0) << "busy: the transfer cannot tell how far it is";
  EXPECT_TRUE(screenshot("4-sending-40MB"));

  // The close is asked for while the hook still holds the transfer, so the window has to stay and
  // add a second paragraph to its message.
  app->window().close();
  vemra::testing::settle();
  EXPECT_TRUE(app->window().isVisible()) << "the close waits for the end of sending";
  EXPECT_TRUE(label("label4Send").startsWith("Sending the firmware...\n\nThe window closes when sending ends"))
      << label("label4Send").toStdString();
  EXPECT_TRUE(screenshot("4-sending-40MB-close-asked"));

  letGo = true;
  ASSERT_TRUE(sendingEnded());
  vemra::testing::settle();
  // Proves that the transfer ended because the test released it. Had the 20 seconds run out
  // instead, the checks that the window waits would say little.
  EXPECT_TRUE(letGoInTime);
  EXPECT_FALSE(app->window().isVisible()) << "the window closed once the firmware had gone";
  ASSERT_EQ(transfers.sent().size(), 1u);
  std::vector<std::uint32_t> sizes;
  for (const auto& c : transfers.sent()[0]) sizes.push_back(c.size);
  // The large images are 24, 12 and 4 MiB, 40 MiB together; the second image keeps whatever size
  // the builder gave it. Comparing whole vectors checks the order of the components as well.
  EXPECT_EQ(sizes, (std::vector<std::uint32_t>{24u << 20, static_cast<std::uint32_t>(builder.images[1].size()),
                                               12u << 20, 4u << 20}));
  EXPECT_EQ(transfers.sent()[0][0].bytes, builder.images[0]);
}

TEST_F(LargeTransferTest, WithoutACloseTheRestartStepFollows) {
  startSending();
  EXPECT_TRUE(app->mainPages()->transferring());
  letGo = true;
  ASSERT_TRUE(sendingEnded());
  vemra::testing::settle();
  EXPECT_EQ(step(), kStepRestart);
  EXPECT_TRUE(app->window().isVisible());
  // By now the restart step is showing, so isVisible() would be false for everything on the list
  // step. isVisibleTo() asks whether a widget would show if that page did, which reveals that the
  // busy display was put away and the "Click Next" label brought back.
  EXPECT_FALSE(find<QProgressBar>("progress4Send")->isVisibleTo(find<QWidget>("step4List")));
  EXPECT_FALSE(find<QLabel>("label4Send")->isVisibleTo(find<QWidget>("step4List")));
  EXPECT_TRUE(find<QLabel>("label4B")->isVisibleTo(find<QWidget>("step4List")));
}

// The error code is scripted before sending starts, so the transfer fails once it is released.
// Unlike after a success, the earlier close request is then dropped and the result step shows the
// communication error.
TEST_F(LargeTransferTest, ACloseAskedForDuringAFailedTransferLeavesTheFailureShown) {
  flat.codes["update_firmware"] = 1005;
  startSending();
  app->window().close();
  letGo = true;
  ASSERT_TRUE(sendingEnded());
  vemra::testing::settle();
  EXPECT_TRUE(app->window().isVisible()) << "the window stays to show what went wrong";
  EXPECT_EQ(step(), kStepResult);
  EXPECT_EQ(label("label6A").toStdString(), strings.text("IDS_ERR_COMMU_1"));
  EXPECT_TRUE(screenshot("4-sending-failed-after-close-asked"));
}

TEST_F(FirmUpWindowTest, WholeUpdateStepByStep) {
  testing::PackageBuilder builder;
  launch();
  EXPECT_EQ(app->window().windowTitle(), "Vemra Firmware Update");
  EXPECT_EQ(step(), kStepPackage);
  EXPECT_TRUE(button("btnNext")->isVisible());
  EXPECT_FALSE(button("btnFinish")->isVisible());
  EXPECT_FALSE(button("btnBack")->isEnabled());
  EXPECT_EQ(find<QPushButton>("button1Browse")->text(), "Browse...");
  // The answer has to be set before Browse is clicked, because the click is what asks the chooser;
  // the chosen path then appears in the field.
  chooser.answer = tmp.write("Vemra_1.02.0004.zwf", builder.build());
  find<QPushButton>("button1Browse")->click();
  EXPECT_EQ(find<QLineEdit>("text1File")->text().toStdString(), *chooser.answer);
  EXPECT_TRUE(screenshot("1-package"));

  ASSERT_TRUE(click("btnNext"));
  EXPECT_EQ(step(), kStepVersion);
  // The version number is shown in three parts: 0x01020004 splits into 01, 02 and 0004 and reads
  // 1.02.0004.
  EXPECT_EQ(label("label2A"), "Firmware package version 1.02.0004");
  EXPECT_TRUE(screenshot("2-package-version"));

  ASSERT_TRUE(click("btnNext"));
  EXPECT_EQ(step(), kStepPrinter);
  EXPECT_EQ(find<QComboBox>("popup3Printer")->currentText(), "Vemra");
  EXPECT_TRUE(screenshot("3-printer"));

  ASSERT_TRUE(click("btnNext"));
  EXPECT_EQ(step(), kStepList);
  EXPECT_TRUE(label("label4List").startsWith("These parts will be updated:\n    Main firmware\n"));
  // Names and versions are two separate labels, so equal numbers of line breaks are what keeps
  // each version beside its part.
  EXPECT_EQ(label("label4Vers").count('\n'), label("label4List").count('\n')) << "names and versions line up";
  EXPECT_TRUE(screenshot("4-list"));

  ASSERT_TRUE(click("btnNext"));
  // The click only starts the transfer, so the test waits for the step to change before it looks
  // at what was sent.
  ASSERT_TRUE(vemra::testing::waitFor([&] { return step() == kStepRestart; })) << "the transfer ended";
  ASSERT_EQ(transfers.sent().size(), 1u);
  std::vector<std::uint32_t> types;
  for (const auto& c : transfers.sent()[0]) {
    types.push_back(c.type);
    EXPECT_EQ(c.version, 0x01020004u);
  }
  EXPECT_EQ(types, (std::vector<std::uint32_t>{1, 2, 6, 7}));
  EXPECT_FALSE(button("btnNext")->isEnabled());
  EXPECT_FALSE(button("btnClose")->isEnabled()) << "nothing until the restart is confirmed";
  find<QCheckBox>("check5Confirm")->click();
  vemra::testing::settle();
  EXPECT_TRUE(button("btnNext")->isEnabled());
  EXPECT_TRUE(screenshot("5-restart"));

  // From here on the printer answers 0x01030000, as if restarted with new firmware. That is above
  // the package's 0x01020004, so the success expected below does not depend on the two being
  // equal.
  flat.texts["fetch_firmware_version_for_vemra"] = testing::versionJson(testing::allBoards(0x01030000));
  ASSERT_TRUE(click("btnNext"));
  EXPECT_EQ(step(), kStepResult);
  EXPECT_EQ(label("label6A"), "The firmware has been updated.");
  EXPECT_FALSE(button("btnNext")->isVisible());
  EXPECT_TRUE(button("btnFinish")->isVisible());
  EXPECT_TRUE(screenshot("6-result"));
  ASSERT_TRUE(click("btnFinish"));
  EXPECT_EQ(quit, 1);
}

TEST_F(FirmUpWindowTest, EqualVersionsEndWithAlreadyUpToDateAndFinishOnly) {
  testing::PackageBuilder builder;
  // Gives the package the same version the fixture scripts for the printer. With nothing to
  // update, the third Next goes from the printer step straight to the result, past the list and
  // restart steps.
  builder.versions.fill(0x01020003);
  launch();
  typePackage(builder.build());
  ASSERT_TRUE(click("btnNext"));
  ASSERT_TRUE(click("btnNext"));
  ASSERT_TRUE(click("btnNext"));
  EXPECT_EQ(step(), kStepResult);
  EXPECT_EQ(label("label6A"), QString::fromStdString(strings.text("IDS_ALREADY400")));
  EXPECT_TRUE(button("btnFinish")->isVisible() && button("btnFinish")->isEnabled());
  EXPECT_FALSE(button("btnNext")->isVisible());
  EXPECT_FALSE(button("btnClose")->isEnabled());
  EXPECT_TRUE(screenshot("already-up-to-date"));
}

TEST_F(FirmUpWindowTest, UnsupportedModelStaysOnThePrinterStepWithItsAlert) {
  flat.texts["fetch_identifiers"] = testing::identifiersJson("QZX900000000000001");
  launch();
  typePackage(testing::PackageBuilder().build());
  ASSERT_TRUE(click("btnNext"));
  ASSERT_TRUE(click("btnNext"));
  ASSERT_TRUE(click("btnNext"));
  QMessageBox* box = alert();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), QString::fromStdString(strings.text("IDS_ERR_SUPPORT")));
  EXPECT_EQ(box->informativeText(), "Error code : -231");
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(step(), kStepPrinter);
  EXPECT_TRUE(screenshot("unsupported-model"));
  // The alert is a window of its own, so it is grabbed separately from the main window.
  EXPECT_TRUE(box->grab().save(QStringLiteral(VEMRA_BINARY_DIR "/test-artifacts/firmup/unsupported-model-alert.png")));
  box->accept();
}

TEST_F(FirmUpWindowTest, DamagedPackageIsRefusedOnThePackageStep) {
  auto bytes = testing::PackageBuilder().build();
  // Leaves 959 bytes of the package, which the first Next already refuses, so the version step is
  // never reached.
  bytes.resize(959);
  launch();
  typePackage(bytes);
  ASSERT_TRUE(click("btnNext"));
  QMessageBox* box = alert();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), QString::fromStdString(strings.text("IDS_ERR_NOTZWF")));
  EXPECT_EQ(box->informativeText(), "Error code : -211");
  EXPECT_EQ(step(), kStepPackage);
  EXPECT_TRUE(screenshot("bad-package"));
  box->accept();
}

TEST_F(FirmUpWindowTest, DemoModeWithShiftAndControlOnTheSearchButton) {
  launch();
  typePackage(testing::PackageBuilder().build());
  ASSERT_TRUE(click("btnNext"));
  ASSERT_TRUE(click("btnNext"));
  auto* search = find<QPushButton>("button3Search");
  EXPECT_EQ(search->text(), "Search Again");
  // A real mouse event is needed here, because QPushButton::click() carries no modifier keys and
  // demo mode depends on them.
  QTest::mouseClick(search, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
  vemra::testing::settle();
  ASSERT_TRUE(app->operations().getDemoMode()) << "the keys held while clicking";
  auto* popup = find<QComboBox>("popup3Printer");
  ASSERT_EQ(popup->count(), 1);
  EXPECT_EQ(popup->itemText(0), "Virtual Printer");
  EXPECT_TRUE(screenshot("demo-printer"));
  ASSERT_TRUE(click("btnNext"));
  EXPECT_EQ(step(), kStepList);
  // The virtual printer's version stands on the left and the package's on the right.
  EXPECT_TRUE(label("label4Vers").contains("0.01.0000 -> 1.02.0004"));
  EXPECT_TRUE(screenshot("demo-list"));
  ASSERT_TRUE(click("btnNext"));
  ASSERT_TRUE(vemra::testing::waitFor([&] { return step() == kStepRestart; })) << "the transfer ended";
  find<QCheckBox>("check5Confirm")->click();
  vemra::testing::settle();
  ASSERT_TRUE(click("btnNext"));
  EXPECT_EQ(step(), kStepResult);
  EXPECT_EQ(label("label6A"), "The firmware has been updated.");
  // The call record is never cleared, so this covers the entire test, including the steps before
  // demo mode was switched on.
  EXPECT_TRUE(flat.calls.empty()) << "no printer traffic in demo mode";
  // Next is hidden on the result step: starting again is offered only after a failure.
  EXPECT_FALSE(click("btnNext"));
}

}  // namespace
}  // namespace vemra::firmup::qt
