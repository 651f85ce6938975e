// VemraFirmUp's window against the printer emulator, run under the private
// print server (tests/cups/with-cupsd.sh): the printer step lists the server's
// queue for the emulator, and the wizard's operations reach it through the
// real flat interface opened by that queue's name. The emulator's journal must
// show the one transfer, and after its restart it must report the package's
// versions; a package of tens of megabytes goes while the window shows it.
// Each step is saved in build/test-artifacts/firmup/.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <chrono>
#include <cstdio>

#include "apps/firmup/qt/firmup_application.h"
#include "apps/wizard/qzbidi_functions.h"
#include "emulator_queue.h"
#include "firmup/firmup_window.h"
#include "firmup/firmware_package_builder.h"
#include "pipeline/colour/table_files.h"
#include "printer_emulator.h"

namespace vemra::firmup::qt {
namespace {

constexpr const char* kAddress = "127.0.0.63";
constexpr const char* kQueue = "VemraFirmUpEmulator";
constexpr std::uint32_t kInstalled = 0x01020003;
constexpr std::uint32_t kNewer = 0x01020004;

std::string hex32(std::uint32_t v) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (int shift = 28; shift >= 0; shift -= 4) out.push_back(digits[(v >> shift) & 15]);
  return out;
}

class FirmUpEmulatorTest : public ::testing::Test, protected testing::FirmUpWindow {
 protected:
  void SetUp() override {
    if (!std::getenv("VEMRA_CUPSD_ROOT")) GTEST_SKIP() << "needs the private print server (tests/cups/with-cupsd.sh)";
    folder = resources();
    strings = vemra::testing::programTexts(folder);
  }
  std::string folder;
  wizard::StringFile strings;
  pipeline::testing::TempFolder tmp{"firmup-emulator"};
};

TEST_F(FirmUpEmulatorTest, UpdateSendsTheOlderComponentsAndTheRestartedPrinterReportsThem) {
  emulator::EmulatorOptions options;
  options.address = kAddress;
  emulator::PrinterEmulator printer(options);
  printer.core().editState([](emulator::PrinterState& s) {
    s.digits18Code = "KQZ48TRW5000091A01";
    for (auto& [id, version] : s.firmwareVersions) version = kInstalled;
  });
  printer.start();
  vemra::testing::EmulatorQueue queue(kQueue, kAddress);
  ASSERT_TRUE(queue.ok());

  // Main, actuator, head and panel newer; message and test print as installed.
  // Every component goes with the package's main version, so the newer ones
  // carry that version too.
  testing::PackageBuilder builder;
  builder.versions = {kNewer, kNewer, kInstalled, kInstalled, kNewer, kNewer};
  const std::vector<std::uint8_t> package = builder.build();

  app = std::make_unique<FirmUpApplication>(strings,
                                            FirmUpSetup{wizard::realQzBidiFunctions(), {}, folder, [] {}, nullptr});
  app->launch();
  vemra::testing::settle();
  find<QLineEdit>("text1File")->setText(QString::fromStdString(tmp.write("Vemra_1.02.0004.zwf", package)));
  ASSERT_TRUE(click("btnNext"));
  ASSERT_TRUE(click("btnNext"));
  ASSERT_EQ(step(), kStepPrinter);
  auto* popup = find<QComboBox>("popup3Printer");
  const int index = popup->findText(kQueue);
  ASSERT_GE(index, 0) << "the emulator's queue is listed";
  EXPECT_EQ(popup->findText("Vemra_FileOutput"), -1) << "not the queue that writes print files";
  popup->setCurrentIndex(index);
  EXPECT_TRUE(screenshot("emulator-3-printer"));

  ASSERT_TRUE(click("btnNext"));
  ASSERT_EQ(step(), kStepList);
  EXPECT_TRUE(label("label4Vers").contains("1.02.0003 -> 1.02.0004")) << label("label4Vers").toStdString();
  EXPECT_TRUE(screenshot("emulator-4-list"));

  ASSERT_TRUE(click("btnNext"));
  ASSERT_TRUE(vemra::testing::waitFor([&] { return step() == kStepRestart; }, 20000)) << "the transfer ended";
  // One job holds the maintenance-mode request and one firmware record per
  // older component, in table order, each checked by the printer.
  std::vector<nlohmann::json> transfers;
  for (const auto& entry : printer.journal().entries()) {
    if (entry.value("channel", "") != "job") continue;
    for (const auto& record : entry["records"])
      if (record["code"] == "0x1A") {
        transfers.push_back(entry);
        break;
      }
  }
  ASSERT_EQ(transfers.size(), 1u);
  const auto& job = transfers[0];
  EXPECT_TRUE(job["violations"].empty()) << job.dump();
  const auto& records = job["records"];
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0]["code"], "0x16");
  const std::array<std::pair<std::uint32_t, std::size_t>, 4> sent = {
      {{1, 0}, {2, 1}, {6, 4}, {7, 5}}};  // type, table row
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const auto& [type, row] = sent[i];
    const auto& record = records[i + 1];
    const auto size = static_cast<std::uint32_t>(builder.images[row].size());
    EXPECT_EQ(record["code"], "0x1A");
    EXPECT_EQ(record["size"].get<std::size_t>(), std::size_t{size} + 16);
    // Type, flag, two zero bytes, size, version, then the image.
    const std::string head = hex32(type << 24) + hex32(size) + hex32(kNewer);
    EXPECT_EQ(record["payload"].get<std::string>().substr(0, 24), head) << "component " << i;
  }
  std::size_t checksums = 0;
  for (const auto& check : job["checks"])
    if (check["rule"] == "firmware_checksum") checksums += check["ok"].get<bool>() ? 1 : 100;
  EXPECT_EQ(checksums, sent.size()) << "every component's checksum as the printer computes it";
  EXPECT_EQ(printer.core().state().pendingFirmware.size(), sent.size());

  // The operator restarts the printer and confirms.
  printer.core().restart();
  find<QCheckBox>("check5Confirm")->click();
  vemra::testing::settle();
  EXPECT_TRUE(screenshot("emulator-5-restart"));
  ASSERT_TRUE(click("btnNext"));
  EXPECT_EQ(step(), kStepResult);
  EXPECT_EQ(label("label6A").toStdString(), strings.text("IDS_SUCCESS"));
  EXPECT_EQ(app->state().installedVersions, (Versions{kNewer, kNewer, kInstalled, kInstalled, kNewer, kNewer}));
  EXPECT_TRUE(screenshot("emulator-6-result"));
}

TEST_F(FirmUpEmulatorTest, APackageOfTensOfMegabytesGoesWhileTheListStepSaysSo) {
  constexpr const char* kLargeAddress = "127.0.137.1";
  constexpr const char* kLargeQueue = "VemraFirmUpLarge";
  emulator::EmulatorOptions options;
  options.address = kLargeAddress;
  // The printer takes two seconds over the firmware, as a real one writes it
  // to its memory: the window must go on meanwhile.
  options.faults.add(emulator::parseFault("0x1A:delay=2000"));
  emulator::PrinterEmulator printer(options);
  printer.core().editState([](emulator::PrinterState& s) {
    s.digits18Code = "KQZ48TRW5000091A01";
    for (auto& [id, version] : s.firmwareVersions) version = kInstalled;
  });
  printer.start();
  vemra::testing::EmulatorQueue queue(kLargeQueue, kLargeAddress);
  ASSERT_TRUE(queue.ok());

  testing::PackageBuilder builder;
  builder.large().versions = {kNewer, kNewer, kInstalled, kInstalled, kNewer, kNewer};
  const std::vector<std::uint8_t> package = builder.build();
  app = std::make_unique<FirmUpApplication>(strings,
                                            FirmUpSetup{wizard::realQzBidiFunctions(), {}, folder, [] {}, nullptr});
  app->launch();
  vemra::testing::settle();
  find<QLineEdit>("text1File")->setText(QString::fromStdString(tmp.write("Vemra_large.zwf", package)));
  ASSERT_TRUE(click("btnNext"));
  ASSERT_TRUE(click("btnNext"));
  auto* popup = find<QComboBox>("popup3Printer");
  ASSERT_GE(popup->findText(kLargeQueue), 0);
  popup->setCurrentIndex(popup->findText(kLargeQueue));
  ASSERT_TRUE(click("btnNext"));
  ASSERT_EQ(step(), kStepList);

  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(click("btnNext"));
  ASSERT_TRUE(app->mainPages()->transferring()) << "Next has returned while the firmware goes";
  EXPECT_EQ(step(), kStepList);
  EXPECT_TRUE(find<QLabel>("label4Send")->isVisible());
  EXPECT_TRUE(find<QProgressBar>("progress4Send")->isVisible());
  for (const char* name : {"btnClose", "btnBack", "btnNext"}) EXPECT_FALSE(button(name)->isEnabled()) << name;
  EXPECT_TRUE(screenshot("emulator-4-sending-40MB"));
  ASSERT_TRUE(vemra::testing::waitFor([&] { return !app->mainPages()->transferring(); }, 60000));
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  std::printf("%zu bytes of package sent in %lld ms\n", package.size(), static_cast<long long>(took));
  vemra::testing::settle();
  EXPECT_EQ(step(), kStepRestart);

  std::vector<std::size_t> sizes;
  std::size_t checksums = 0;
  for (const auto& entry : printer.journal().entries()) {
    if (entry.value("channel", "") != "job") continue;
    EXPECT_TRUE(entry["violations"].empty()) << entry.dump().substr(0, 2000);
    for (const auto& record : entry["records"]) {
      if (record["code"] == "0x1A") sizes.push_back(record["size"].get<std::size_t>());
    }
    for (const auto& check : entry["checks"]) {
      if (check["rule"] == "firmware_checksum") checksums += check["ok"].get<bool>() ? 1 : 100;
    }
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{(24u << 20) + 16, builder.images[1].size() + 16, (12u << 20) + 16,
                                             (4u << 20) + 16}));
  EXPECT_EQ(checksums, 4u) << "every component's checksum as the printer computes it";
}

}  // namespace
}  // namespace vemra::firmup::qt
