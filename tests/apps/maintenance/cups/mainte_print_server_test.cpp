// The maintenance program against the private print server (run under
// tests/cups/with-cupsd.sh): its main page lists the server's queues of this
// model, and a test pattern sent from the operations goes as a raw job
// through the print system to the printer emulator's raw print port.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "apps/maintenance/qt/mainte_application.h"
#include "apps/wizard/string_table.h"
#include "flat_interface_fake.h"
#include "pipeline/stream_walker.h"
#include "platform/folders.h"
#include "printer_emulator.h"
#include "qt_test_support.h"

namespace vemra::mainte::qt {
namespace {

namespace fs = std::filesystem;

// The emulator's own loopback address, and the queue that reaches it.
constexpr const char* kEmulatorAddress = "127.0.0.61";
constexpr const char* kEmulatorQueue = "VemraEmulator";

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

class PrintServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("VEMRA_CUPSD_ROOT")) GTEST_SKIP() << "needs the private print server (tests/cups/with-cupsd.sh)";
    testing::offscreenApplication();
    folder = platform::resourceFolder() + "vemra/mainte/";
    std::string error;
    auto loaded = wizard::StringFile::load(folder + "Localizable.strings", &error);
    ASSERT_TRUE(loaded) << error;
    strings = std::move(*loaded);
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
  // sibling model or other makers.
  EXPECT_TRUE(titles.contains("VemraUsb")) << titles.join(",").toStdString();
  EXPECT_TRUE(titles.contains("VemraNet")) << titles.join(",").toStdString();
  for (const char* absent : {"VemraUsbPaused", "KolariNet", "OtherUsb", "RawJobs"}) {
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

// A queue whose backend hands each job's bytes to the emulator's raw port.
class EmulatorQueue {
 public:
  EmulatorQueue() {
    const fs::path backend = fs::path(std::getenv("VEMRA_CUPSD_ROOT")) / "serverbin/backend/emulator";
    std::ofstream(backend) << "#!/bin/bash\n"
                              "# Test backend: the job's bytes to the printer emulator's raw print port.\n"
                              "[ $# -eq 0 ] && { echo 'network emulator \"Unknown\" \"Printer emulator\"'; exit 0; }\n"
                              "target=${DEVICE_URI#emulator://}; host=${target%%:*}; port=${target##*:}\n"
                              "exec 3<>/dev/tcp/$host/$port || exit 1\n"
                              "if [ $# -ge 6 ]; then cat \"$6\" >&3; else cat >&3; fi\n";
    ::chmod(backend.c_str(), 0755);
    ppd_ = fs::path(std::getenv("VEMRA_CUPSD_ROOT")) / "ppd/VemraEmulator.ppd";
    fs::copy_file(fs::path(std::getenv("VEMRA_CUPSD_ROOT")) / "ppd/VemraUsb.ppd", ppd_,
                  fs::copy_options::overwrite_existing);
    ok_ = run(std::string("lpadmin -p ") + kEmulatorQueue + " -E -v emulator://" + kEmulatorAddress + ":9100 -P " +
              ppd_.string());
  }
  ~EmulatorQueue() { run(std::string("lpadmin -x ") + kEmulatorQueue); }
  bool ok() const { return ok_; }

 private:
  fs::path ppd_;
  bool ok_ = false;
};

TEST_F(PrintServerTest, TestPatternGoesAsARawJobToThePrinter) {
  emulator::EmulatorOptions options;
  options.address = kEmulatorAddress;
  options.jobPort = 0;
  options.controlPort = 0;
  emulator::PrinterEmulator printer(options);
  printer.start();
  EmulatorQueue queue;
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

TEST_F(PrintServerTest, TestPatternToAMissingQueueFailsBelowTheApplicationCodes) {
  app->operations().setPrinter("NoSuchQueue");
  const int code = app->operations().sendCheckFeed2();
  EXPECT_LE(code, -1001);
}

}  // namespace
}  // namespace vemra::mainte::qt
