// The maintenance program against the private print server (run under
// tests/cups/with-cupsd.sh): its main page lists the server's queues of this
// model, and a test pattern sent from the operations goes as a raw job
// through the print system to the printer emulator's raw print port.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <chrono>
#include <fstream>
#include <thread>

#include "apps/maintenance/qt/mainte_application.h"
#include "apps/wizard/qzbidi_functions.h"
#include "apps/wizard/string_table.h"
#include "emulator_queue.h"
#include "flat_interface_fake.h"
#include "pipeline/stream_walker.h"
#include "platform/folders.h"
#include "printer_emulator.h"
#include "program_texts.h"
#include "qt_test_support.h"

namespace vemra::mainte::qt {
namespace {

// The emulator's own loopback address, and the queue that reaches it.
constexpr const char* kEmulatorAddress = "127.0.0.61";
constexpr const char* kEmulatorQueue = "VemraEmulator";
// The printer of the operations run over the real flat interface.
constexpr const char* kOperationsAddress = "127.0.0.62";
constexpr const char* kOperationsQueue = "VemraEmulatorOps";

// The journal's request jobs (the job port), oldest first.
std::vector<nlohmann::json> requestJobs(emulator::PrinterEmulator& printer) {
  std::vector<nlohmann::json> jobs;
  for (const auto& entry : printer.journal().entries())
    if (entry.value("channel", "") == "job") jobs.push_back(entry);
  return jobs;
}

std::vector<std::string> recordCodes(const nlohmann::json& job) {
  std::vector<std::string> codes;
  for (const auto& record : job["records"]) codes.push_back(record["code"].get<std::string>());
  return codes;
}

class PrintServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("VEMRA_CUPSD_ROOT")) GTEST_SKIP() << "needs the private print server (tests/cups/with-cupsd.sh)";
    testing::offscreenApplication();
    folder = platform::resourceFolder() + "vemra/mainte/";
    strings = testing::programTexts(folder);
    app = std::make_unique<MainteApplication>(
        strings, MainteSetup{testing::FakeFlatInterface::functions(), {}, folder, [] {}, nullptr});
  }

  testing::FakeFlatInterface flat;
  std::string folder;
  wizard::StringFile strings;
  std::unique_ptr<MainteApplication> app;
};

TEST_F(PrintServerTest, MainPageListsTheServersQueuesOfThisModel) {
  app->launch();
  testing::settle();
  auto* popup = app->window().findChild<QComboBox*>("popupPrinter");
  ASSERT_TRUE(popup);
  QStringList titles;
  for (int i = 0; i < popup->count(); ++i) titles << popup->itemText(i);
  // This model's online USB and network queues; not the paused one, the
  // sibling model, other makers, or the queue that writes print files.
  EXPECT_TRUE(titles.contains("VemraUsb")) << titles.join(",").toStdString();
  EXPECT_TRUE(titles.contains("VemraNet")) << titles.join(",").toStdString();
  for (const char* absent : {"VemraUsbPaused", "KolariNet", "OtherUsb", "RawJobs", "Vemra_FileOutput"}) {
    EXPECT_FALSE(titles.contains(absent)) << absent;
  }
  popup->setCurrentIndex(popup->findText("VemraNet"));
  emit popup->activated(popup->currentIndex());
  testing::settle();
  EXPECT_FALSE(app->window().findChild<QRadioButton*>("radioIp")->isEnabled());
  EXPECT_FALSE(app->window().findChild<QLabel*>("labelIp")->isEnabled());
  EXPECT_TRUE(testing::saveScreenshot(app->window(), "main-page-print-server"));
  popup->setCurrentIndex(popup->findText("VemraUsb"));
  emit popup->activated(popup->currentIndex());
  testing::settle();
  EXPECT_TRUE(app->window().findChild<QRadioButton*>("radioIp")->isEnabled());
}

TEST_F(PrintServerTest, TestPatternGoesAsARawJobToThePrinter) {
  emulator::EmulatorOptions options;
  options.address = kEmulatorAddress;
  options.jobPort = 0;
  options.controlPort = 0;
  emulator::PrinterEmulator printer(options);
  printer.start();
  vemra::testing::EmulatorQueue queue(kEmulatorQueue, kEmulatorAddress);
  ASSERT_TRUE(queue.ok());

  app->operations().setPrinter(kEmulatorQueue);
  EXPECT_EQ(app->operations().sendCheckFeed2(), 0);
  std::vector<nlohmann::json> jobs;
  for (int i = 0; i < 300 && jobs.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const auto& entry : printer.journal().entries()) {
      if (entry.value("channel", "") == "print") jobs.push_back(entry);
    }
  }
  ASSERT_EQ(jobs.size(), 1u);
  const auto& job = jobs[0];

  std::ifstream in(platform::resourceFolder() + "vemra/PlatenFeeding2.qovm", std::ios::binary);
  const std::vector<std::uint8_t> pattern{std::istreambuf_iterator<char>(in), {}};
  const auto walked = vemra::testing::walkStream(pattern);
  ASSERT_EQ(walked.error, "");
  EXPECT_TRUE(job["valid"].get<bool>()) << job.dump();
  EXPECT_TRUE(job["violations"].empty()) << job.dump();
  EXPECT_EQ(job["name"], "PlatenFeeding2");
  EXPECT_EQ(job["size"].get<std::size_t>(), pattern.size()) << "every byte of the stored pattern arrived";
  EXPECT_EQ(job["layers"].get<std::size_t>(), walked.layers.size());
  std::size_t records = walked.header.size() + walked.trailer.size() + (walked.preview ? 1 : 0);
  for (const auto& layer : walked.layers) records += layer.records.size();
  EXPECT_EQ(job["records"].size(), records);
}

// One operation of each kind from the program's operations over the real flat
// interface, the printer opened by its queue's name as the pages open it: a
// fetch, an update, and a test pattern as a raw job.
TEST_F(PrintServerTest, OneOperationOfEachKindReachesThePrinter) {
  emulator::EmulatorOptions options;
  options.address = kOperationsAddress;
  emulator::PrinterEmulator printer(options);
  printer.start();
  vemra::testing::EmulatorQueue queue(kOperationsQueue, kOperationsAddress);
  ASSERT_TRUE(queue.ok());
  MainteApplication real(strings, MainteSetup{wizard::realQzBidiFunctions(), {}, folder, [] {}, nullptr});
  auto& operations = real.operations();
  operations.setPrinter(kOperationsQueue);

  // Fetch: the printer's network settings, first octet most significant.
  std::uint32_t address = 0, mask = 0, gateway = 0;
  ASSERT_EQ(operations.getAddress(address, mask, gateway), 0);
  EXPECT_EQ(address, 0xC0A8000Au);
  EXPECT_EQ(mask, 0xFFFFFF00u);
  EXPECT_EQ(gateway, 0xC0A80001u);

  // Update: the host name, sent after the maintenance-mode request in one job.
  ASSERT_EQ(operations.setHostname("garment-press-2"), 0);
  EXPECT_EQ(printer.core().state().hostName, "garment-press-2");
  int code = -1;
  EXPECT_EQ(operations.getHostname(code), std::optional<std::string>("garment-press-2"));
  EXPECT_EQ(code, 0);

  const auto jobs = requestJobs(printer);
  ASSERT_EQ(jobs.size(), 3u) << "one request job per operation call";
  EXPECT_EQ(recordCodes(jobs[1]), (std::vector<std::string>{"0x16", "0x4A"}));
  for (const auto& job : jobs) {
    EXPECT_EQ(job["transport"], "tcp");
    EXPECT_TRUE(job["violations"].empty()) << job.dump();
  }

  // Test pattern: every byte of the stored file at the printer's raw port.
  ASSERT_EQ(operations.sendCheckFeed2(), 0);
  std::ifstream in(platform::resourceFolder() + "vemra/PlatenFeeding2.qovm", std::ios::binary);
  const std::vector<std::uint8_t> pattern{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(pattern.empty());
  ASSERT_TRUE(vemra::testing::waitFor([&] {
    for (const auto& entry : printer.journal().entries())
      if (entry.value("channel", "") == "print") return true;
    return false;
  }, 6000));
  for (const auto& entry : printer.journal().entries()) {
    if (entry.value("channel", "") != "print") continue;
    EXPECT_EQ(entry["name"], "PlatenFeeding2");
    EXPECT_EQ(entry["size"].get<std::size_t>(), pattern.size());
    EXPECT_TRUE(entry["valid"].get<bool>()) << entry.dump();
  }
}

TEST_F(PrintServerTest, TestPatternToAMissingQueueFailsBelowTheApplicationCodes) {
  app->operations().setPrinter("NoSuchQueue");
  const int code = app->operations().sendCheckFeed2();
  EXPECT_LE(code, -1001);
}

}  // namespace
}  // namespace vemra::mainte::qt
