// The printer log page set in the window: walked in demo mode with a
// screenshot of each step, a folder that cannot take the file, and a window
// close during the transfer that waits for it to end.
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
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
  open("radioLog", true);
  find<QLineEdit>("text1File")->setText(QString::fromStdString(dir.string()));
  bool transferringAtClose = false;
  bool closedDuringTransfer = false;
  testing::settle();
  QTimer::singleShot(0, &app->window(), [&] {
    transferringAtClose = pages() && pages()->transferring();
    app->window().close();
    closedDuringTransfer = !app->window().isVisible();
  });
  find<QPushButton>("btnNext")->click();  // the transfer runs inside
  testing::settle();
  EXPECT_TRUE(transferringAtClose) << "the close came while the log was fetched";
  EXPECT_FALSE(closedDuringTransfer) << "the window stayed until the transfer ended";
  EXPECT_FALSE(app->window().isVisible()) << "and closed then";
  EXPECT_TRUE(fs::exists(pages()->logPath()));
}

}  // namespace
}  // namespace vemra::mainte::qt
