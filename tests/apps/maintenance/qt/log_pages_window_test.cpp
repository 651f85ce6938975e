// The printer log page set in the window: walked in demo mode with a
// screenshot of each step, a folder that cannot take the file, and a window
// close during the transfer that waits for it to end.
#include <QLabel>
#include <QProgressBar>
#include <atomic>
#include <chrono>
#include <filesystem>

#include "apps/maintenance/log_pages.h"
#include "page_walk_fixture.h"

namespace vemra::mainte::qt {
namespace {

namespace fs = std::filesystem;

class LogWindow : public PageWalk {
 protected:
  LogWindow() { fs::create_directories(dir); }
  ~LogWindow() override { fs::remove_all(dir); }
  LogPages* pages() { return dynamic_cast<LogPages*>(app->delegate().sheet()->pages()); }
  bool fetched() {
    return testing::waitFor([&] { return pages() && !pages()->transferring(); }, 20000);
  }
  const fs::path dir = fs::temp_directory_path() / ("vemra-log-window-" + std::to_string(::getpid()));
};

TEST_F(LogWindow, DemoWalkThroughEveryStep) {
  open("radioLog", true);
  ASSERT_EQ(step(), 0);
  EXPECT_EQ(find<QPushButton>("button1Browse")->text(), "Browse...");
  find<QLineEdit>("text1File")->setText(QString::fromStdString(dir.string()));
  shot("log", "step0-folder");
  press("btnNext");
  ASSERT_EQ(step(), 1);
  ASSERT_TRUE(fetched());
  testing::settle();
  auto* bar = find<QProgressBar>("progress2Log");
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(find<QLabel>("label2Message")->text().endsWith("The log has been saved."));
  EXPECT_TRUE(fs::exists(pages()->logPath()));
  shot("log", "step1-saved");
  press("btnNext");
  EXPECT_EQ(step(), -1);
}

TEST_F(LogWindow, FolderThatCannotTakeTheFileShowsTheAlert) {
  open("radioLog", true);
  find<QLineEdit>("text1File")->setText(QString::fromStdString((dir / "missing").string()));
  press("btnNext");
  QMessageBox* box = alert();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), QString::fromStdString(strings.text("IDS_LOG1_FAILED")));
  EXPECT_EQ(step(), 0);
  shotAlert("log", "alert-folder-box", box);
  box->accept();
  testing::settle();
}

TEST_F(LogWindow, ClosingTheWindowDuringTheTransferWaitsForIt) {
  // The demo fetch holds after its hundredth block until the test lets it go.
  std::atomic<int> blocks{0};
  std::atomic<bool> letGo{false};
  onPause = [&] {
    if (++blocks == 100) testing::waitForFlag(letGo, std::chrono::seconds(20));
  };
  open("radioLog", true);
  find<QLineEdit>("text1File")->setText(QString::fromStdString(dir.string()));
  press("btnNext");
  ASSERT_EQ(step(), 1);
  auto* bar = find<QProgressBar>("progress2Log");
  // The watcher passes on at most 25 counts a second: the bar shows one of
  // the first hundred.
  EXPECT_TRUE(testing::waitFor([&] { return bar->value() > 0; })) << "the bar moves while the log is fetched";
  EXPECT_LE(bar->value(), 100);
  ASSERT_TRUE(pages()->transferring());
  for (const char* name : {"btnClose", "btnBack", "btnNext"}) {
    EXPECT_FALSE(find<QPushButton>(name)->isEnabled()) << name;
  }
  shot("log", "step1-fetching");
  app->window().close();
  testing::settle();
  EXPECT_TRUE(app->window().isVisible()) << "the window stays until the transfer has ended";
  EXPECT_EQ(find<QLabel>("label2Message")->text().toStdString(),
            strings.text("IDS_LOG2_2") + "\n\n" + strings.text("IDS_LOG2_CLOSE_LATER"));
  shot("log", "step1-fetching-close-asked");
  letGo = true;
  ASSERT_TRUE(fetched());
  testing::settle();
  EXPECT_FALSE(app->window().isVisible()) << "and closed then";
  EXPECT_TRUE(fs::exists(pages()->logPath()));
  onPause = nullptr;
}

}  // namespace
}  // namespace vemra::mainte::qt
