// The printer log page set against the printer emulator on a USB queue: the
// serial number read, the log fetched into the named file, and a log reply
// that breaks off leaving no partial file.
#include <QLabel>
#include <filesystem>

#include "apps/maintenance/log_pages.h"
#include "emulated_mainte.h"

namespace vemra::mainte::qt {
namespace {

namespace fs = std::filesystem;

// Drives the log page set to its transfer step and checks the commands sent, the closing message
// and what is left on disk. Each test gives the page a directory of its own, named after the
// process id, created before the test and removed with its contents afterwards. The transfer runs
// on after the page has turned, so a test waits for it to end before reading the message or the
// file.
class LogPagesOnPrinter : public EmulatedMainte {
 protected:
  LogPagesOnPrinter() { fs::create_directories(dir); }
  ~LogPagesOnPrinter() override { fs::remove_all(dir); }
  const fs::path dir = fs::temp_directory_path() / ("vemra-log-emulator-" + std::to_string(::getpid()));
  // Needs openMenu("radioLog") first: the reference cast throws std::bad_cast if the open sheet
  // holds another page set.
  LogPages& pages() { return dynamic_cast<LogPages&>(*app->delegate().sheet()->pages()); }
  std::string logPath() { return pages().logPath(); }
  // False when the transfer is still running after 20 seconds, so a hang fails the test.
  bool fetched() {
    return testing::waitFor([&] { return !pages().transferring(); }, 20000);
  }
};

TEST_F(LogPagesOnPrinter, LogIsSavedFirstToLast) {
  openMenu("radioLog");
  find<QLineEdit>("text1File")->setText(QString::fromStdString(dir.string()));
  emulator().journal().clear();
  press("btnNext");
  ASSERT_EQ(step(), 1);
  ASSERT_TRUE(fetched());
  testing::settle();
  const auto sent = commands();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0].code, "0x6C") << "the identifiers, for the serial number";
  for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i].code, "0x23") << i;
  const fs::path file = logPath();
  EXPECT_EQ(file.parent_path(), dir);
  EXPECT_EQ(file.filename().string().rfind("Vemra_xxxx", 0), 0u) << file;
  ASSERT_TRUE(fs::exists(file));
  EXPECT_GT(fs::file_size(file), 0u);
  EXPECT_TRUE(find<QLabel>("label2Message")->text().endsWith("The log has been saved."));
  shot("emulator", "log-saved");
  press("btnNext");
  EXPECT_EQ(step(), -1);
}

TEST_F(LogPagesOnPrinter, BrokenTransferLeavesNoFile) {
  openMenu("radioLog");
  find<QLineEdit>("text1File")->setText(QString::fromStdString(dir.string()));
  // Set before Next, which starts the transfer; only 0x23 replies are cut short.
  injectFault("0x23:truncate=15");
  press("btnNext");
  ASSERT_EQ(step(), 1);
  ASSERT_TRUE(fetched());
  testing::settle();
  EXPECT_EQ(find<QLabel>("label2Message")->text(),
            "The log could not be saved. Go back and try again.\n"
            "Cannot communicate with the printer. Check that it is switched on and connected.")
      << "an incomplete reply, said as the alerts say it";
  shot("emulator", "log-broken-transfer");
  EXPECT_FALSE(fs::exists(logPath()));
  // Also catches a partial file left under a name other than logPath().
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
}  // namespace vemra::mainte::qt
