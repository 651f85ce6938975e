// The viewer's document controller under Qt's offscreen platform with a
// temporary cache folder: the start-up sweep, the watch, unreadable files,
// closing and saving auto-opened files, drops, the registry, and sending
// with 0, 1, 2 and 11 printers.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDropEvent>
#include <QIcon>
#include <QMimeData>
#include <QUrl>
#include <fstream>
#include <thread>

#include "viewer/qt/viewer_qt_fixture.h"

namespace vemra::viewer::qt {
namespace {

namespace fs = std::filesystem;
using namespace viewer::testing;
using vemra::testing::offscreenApplication;
using vemra::testing::settle;
using vemra::testing::waitFor;

class ViewerApplicationTest : public ViewerApplicationFixture {};

// Drags files over a widget, and drops them when it takes them; whether it
// took them. The viewer has handled them when this returns.
bool dropOnto(ViewerApplication& app, QWidget* widget, std::initializer_list<fs::path> paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const auto& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p.string()));
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &drop);
  EXPECT_TRUE(waitFor([&] { return app.idle(); }, 20000));
  settle();
  return drop.isAccepted();
}

TEST_F(ViewerApplicationTest, ThreeFinishedFilesAtStartOpenThreeWindowsAndTheRestStays) {
  cacheFile(Kind::WhiteColour, cache_.path(), "100.qovm");
  cacheFile(Kind::ColourOnly, cache_.path(), "200.QOVM");
  cacheFile(Kind::WhiteOnly, cache_.path(), "300.qovm");
  cacheFile(Kind::WhiteOnly, cache_.path(), "400.qovm", 0644);   // not finished
  cacheFile(Kind::WhiteOnly, cache_.path(), "500.tmp");          // a spool file
  fs::create_symlink(cache_.path() / "100.qovm", cache_.path() / "600.qovm");  // a link
  auto& app = launch();
  ASSERT_TRUE(waitFor([&] { return documentCount() == 3; }));
  const auto docs = app.documents();
  EXPECT_TRUE(docs[0]->file().endsWith("100.qovm"));
  EXPECT_TRUE(docs[1]->file().endsWith("200.QOVM"));
  EXPECT_TRUE(docs[2]->file().endsWith("300.qovm"));
  for (auto* d : docs) EXPECT_FALSE(d->isTitled());
  EXPECT_TRUE(dialogs_.alerts.isEmpty());
  EXPECT_TRUE(app.watching());
  EXPECT_FALSE(app.window().isVisible());
}

TEST_F(ViewerApplicationTest, AFileOpensOnceItsPermissionsBecome0777) {
  auto& app = launch();
  EXPECT_TRUE(app.window().isVisible());  // no document: the program window stays
  const auto file = cacheFile(Kind::WhiteColour, cache_.path(), "1700000000.qovm", 0644);
  ::chmod(file.c_str(), 0640);  // an attribute change, but not finished
  settle();
  EXPECT_EQ(documentCount(), 0u);
  ::chmod(file.c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return documentCount() == 1; }));
  // Another attribute change of an open file raises its window, never a second one.
  ::chmod(file.c_str(), 0777);
  ::utimensat(AT_FDCWD, file.c_str(), nullptr, 0);
  settle();
  settle();
  EXPECT_EQ(documentCount(), 1u);
  app.openFileOutput(file.string());
  EXPECT_EQ(documentCount(), 1u);
  EXPECT_EQ(openAndWait(file), app.documents().front());
  EXPECT_EQ(documentCount(), 1u);
}

// The print path may write a job elsewhere and rename it into the folder
// finished (mode 0777 already): it opens, as does one renamed from a spool
// name inside the folder.
TEST_F(ViewerApplicationTest, AFinishedJobMovedIntoTheFolderOpens) {
  auto& app = launch();
  const auto outside = cacheFile(Kind::WhiteOnly, elsewhere_.path(), "1700000000.qovm");
  fs::rename(outside, cache_.path() / "1700000000.qovm");
  ASSERT_TRUE(waitFor([&] { return documentCount() == 1 && app.idle(); }));
  const auto inside = cacheFile(Kind::ColourOnly, cache_.path(), "1700000001.tmp");
  fs::rename(inside, cache_.path() / "1700000001.qovm");
  ASSERT_TRUE(waitFor([&] { return documentCount() == 2 && app.idle(); }));
  EXPECT_TRUE(app.documents()[1]->file().endsWith("1700000001.qovm"));
  EXPECT_TRUE(dialogs_.alerts.isEmpty());
}

// Quit ends the event loop and the viewer with it while a save to a
// destination that hangs still copies: the program ends at once, the save
// given up (its cache file stays, to open at the next start). (Before, the
// end waited for the copy.)
TEST_F(ViewerApplicationTest, QuittingWhileASaveHangsEndsAtOnce) {
  const auto job = cacheFile(Kind::WhiteOnly, cache_.path(), "1.qovm");
  auto held = std::make_shared<HeldSave>();
  held->hangs = true;
  save_ = HeldSave::save(held);
  auto& app = launch();
  ASSERT_TRUE(waitFor([&] { return documentCount() == 1 && app.idle(); }));
  dialogs_.saveAnswer = QString::fromStdString((elsewhere_.path() / "saved.qovm").string());
  app.documents().front()->pushBrowse();
  ASSERT_TRUE(waitFor([&] { return held->isCopying(); }));
  app.documents().front()->close();
  settle();
  EXPECT_EQ(documentCount(), 1u) << "a close waits for the save";
  app_.reset();  // what Quit does once the event loop has ended
  {
    std::lock_guard lock(held->mutex);
    EXPECT_FALSE(held->timedOut) << "the end waited for the copy";
    EXPECT_FALSE(held->ended);
  }
  held->release();
  ASSERT_TRUE(held->waitEnded());
  EXPECT_TRUE(fs::exists(job));
  EXPECT_FALSE(fs::exists(elsewhere_.path() / "saved.qovm"));
}

// The same for a file the user opens that does not come (its reading held
// here until the test lets it go, at most 10 s): the end does not wait for
// it. (Before, it waited for the read.)
TEST_F(ViewerApplicationTest, QuittingWhileAFileHangsAsItLoadsEndsAtOnce) {
  const auto mine = writePrintFile(Kind::WhiteOnly, elsewhere_.path(), "mine.qovm");
  auto held = std::make_shared<HeldSave>();  // its gate alone
  reading_ = HeldSave::reading(held, mine.string());
  auto& app = launch();
  app.openDocument(QString::fromStdString(mine.string()));
  ASSERT_TRUE(waitFor([&] { return held->isCopying(); }));
  app_.reset();
  {
    std::lock_guard lock(held->mutex);
    EXPECT_FALSE(held->timedOut) << "the end waited for the read";
    EXPECT_FALSE(held->ended);
  }
  held->release();
  ASSERT_TRUE(held->waitEnded());
  settle();
}

// A file the user opens that does not come (a network file system that no
// longer answers; its read held here until the test lets it go, at most
// 10 s) holds up no file opened after it: that one opens, and the one that
// hung opens too once it comes. (Before, every file opened later waited for
// it.)
TEST_F(ViewerApplicationTest, AFileThatHangsAsItLoadsHoldsUpNoFileOpenedAfterIt) {
  const auto slow = writePrintFile(Kind::WhiteOnly, elsewhere_.path(), "slow.qovm");
  const auto quick = writePrintFile(Kind::ColourOnly, elsewhere_.path(), "quick.qovm");
  auto held = std::make_shared<HeldSave>();  // its gate alone
  reading_ = HeldSave::reading(held, slow.string());
  loadStall_ = std::chrono::milliseconds(50);
  auto& app = launch();
  app.openDocument(QString::fromStdString(slow.string()));
  ASSERT_TRUE(waitFor([&] { return held->isCopying(); }));
  app.openDocument(QString::fromStdString(quick.string()));
  EXPECT_TRUE(waitFor([&] { return documentCount() == 1; }, 5000)) << "the file opened later waits";
  ASSERT_EQ(documentCount(), 1u);
  EXPECT_EQ(app.documents().front()->windowTitle(), "quick.qovm");
  held->release();
  ASSERT_TRUE(waitFor([&] { return documentCount() == 2 && app.idle(); }));
  EXPECT_EQ(app.documents().back()->windowTitle(), "slow.qovm");
  std::lock_guard lock(held->mutex);
  EXPECT_FALSE(held->timedOut);
}

// The same for the cache folder's jobs, which load one at a time so that
// each is measured before the next: one whose read does not come (held here
// until the test lets it go) holds up no job finished after it, and opens in
// its turn once it comes. (Before, no job opened again until it came.)
TEST_F(ViewerApplicationTest, ACacheJobThatHangsAsItLoadsHoldsUpNoJobAfterIt) {
  const auto slow = cacheFile(Kind::WhiteOnly, cache_.path(), "1800000000.qovm");
  auto held = std::make_shared<HeldSave>();  // its gate alone
  reading_ = HeldSave::reading(held, slow.string());
  loadStall_ = std::chrono::milliseconds(50);
  auto& app = launch();
  ASSERT_TRUE(waitFor([&] { return held->isCopying(); }));
  const auto quick = cacheFile(Kind::ColourOnly, cache_.path(), "1800000001.qovm");
  app.readWatchEvents();
  EXPECT_TRUE(waitFor([&] { return documentCount() == 1; }, 5000)) << "the job finished later waits";
  ASSERT_EQ(documentCount(), 1u);
  EXPECT_EQ(app.documents().front()->file().toStdString(), quick.string());
  EXPECT_FALSE(app.idle());
  held->release();
  ASSERT_TRUE(waitFor([&] { return documentCount() == 2 && app.idle(); }));
  EXPECT_EQ(app.documents().back()->file().toStdString(), slow.string());
  EXPECT_EQ(app.cacheMemory(), app.memoryOf(app.documents()[0]) + app.memoryOf(app.documents()[1]));
  EXPECT_GT(app.memoryOf(app.documents()[1]), 0u);
  std::lock_guard lock(held->mutex);
  EXPECT_FALSE(held->timedOut);
}

TEST_F(ViewerApplicationTest, ACacheFolderMadeAfterTheStartIsWatchedOnceItIsThere) {
  const auto folder = cache_.path() / "later";
  launchOn(folder);
  EXPECT_FALSE(app_->watching());
  fs::create_directories(folder);
  cacheFile(Kind::WhiteOnly, folder, "1.qovm");  // there before the watch: found by the sweep
  ASSERT_TRUE(waitFor([&] { return app_->watching() && documentCount() == 1; }));
  const auto later = cacheFile(Kind::WhiteOnly, folder, "2.qovm", 0644);
  ::chmod(later.c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return documentCount() == 2; }));
}

TEST_F(ViewerApplicationTest, ACacheFolderDeletedWhileRunningIsWatchedAgainOnceItIsBack) {
  const auto folder = cache_.path() / "cache";
  fs::create_directories(folder);
  launchOn(folder);
  ASSERT_TRUE(app_->watching());
  fs::remove_all(folder);
  ASSERT_TRUE(waitFor([&] { return !app_->watching(); }));
  fs::create_directories(folder);
  cacheFile(Kind::WhiteOnly, folder, "1.qovm");  // there before the watch: found by the sweep
  ASSERT_TRUE(waitFor([&] { return app_->watching() && documentCount() == 1; }));
  const auto later = cacheFile(Kind::WhiteOnly, folder, "2.qovm", 0644);
  ::chmod(later.c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return documentCount() == 2; }));
  // Deleted and made anew at once, before the viewer looks: watched again too.
  fs::remove_all(folder);
  fs::create_directories(folder);
  settle();
  const auto third = cacheFile(Kind::WhiteOnly, folder, "3.qovm", 0644);
  ::chmod(third.c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return documentCount() == 3; }));
  EXPECT_TRUE(dialogs_.alerts.isEmpty());
}

// More attribute changes than the kernel keeps while the viewer is busy: the
// event of a job finished meanwhile is lost, and a sweep finds the job.
TEST_F(ViewerApplicationTest, AJobFinishedWhileTheWatchOverflowedStillOpens) {
  long limit = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
  if (limit <= 0 || limit > 1 << 20) GTEST_SKIP() << "the kernel keeps " << limit << " events";
  const auto a = cache_.path() / "a.tmp", b = cache_.path() / "b.tmp";
  std::ofstream(a) << "x";
  std::ofstream(b) << "x";
  const auto job = cacheFile(Kind::WhiteOnly, cache_.path(), "1700000000.qovm", 0644);
  launch();  // the job is not finished yet: left alone
  EXPECT_EQ(documentCount(), 0u);
  // The viewer reads nothing meanwhile: this thread is its own.
  for (long i = 0; i < limit + 100; ++i) ::chmod((i % 2 ? b : a).c_str(), i % 4 < 2 ? 0644 : 0640);
  ::chmod(job.c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return documentCount() == 1; }));
  EXPECT_TRUE(dialogs_.alerts.isEmpty());
}

TEST_F(ViewerApplicationTest, TheIconBesideTheTextsIsAPicture) {
  const QIcon icon(QStringLiteral(VEMRA_BINARY_DIR "/resources/vemra/viewer/VemraFileViewer.svg"));
  const QImage drawn = icon.pixmap(64, 64).toImage();
  ASSERT_FALSE(drawn.isNull());
  EXPECT_EQ(drawn.width(), 64);
  EXPECT_GT(qAlpha(drawn.pixel(32, 32)), 0);  // the middle is drawn
}

TEST_F(ViewerApplicationTest, AnUnreadableFinishedFileIsAlertedOnceAndDeleted) {
  launch();
  const auto bad = cache_.path() / "bad.qovm";
  std::ofstream(bad) << "not a print file";
  ::chmod(bad.c_str(), 0777);
  ASSERT_TRUE(waitFor([&] { return !fs::exists(bad); }));
  settle();
  EXPECT_EQ(dialogs_.damagedAlerts, 1);
  EXPECT_EQ(dialogs_.damagedText, "The print file could not be read. It is damaged or is not a print file.");
  EXPECT_EQ(dialogs_.damagedNames, QStringList{"bad.qovm"});
  EXPECT_TRUE(dialogs_.alerts.isEmpty());
  EXPECT_EQ(documentCount(), 0u);
  // The same failure for a file the user opens: a modal alert, and the file stays.
  const auto userFile = elsewhere_.path() / "mine.qovm";
  std::ofstream(userFile) << "not a print file";
  EXPECT_EQ(openAndWait(userFile), nullptr);
  EXPECT_EQ(dialogs_.alerts, QStringList{"The print file could not be read. It is damaged or is not a print file."});
  EXPECT_TRUE(fs::exists(userFile));
}

TEST_F(ViewerApplicationTest, ClosingAnAutoOpenedWindowDeletesItsFileAndTheProgramStays) {
  const auto file = cacheFile(Kind::WhiteOnly, cache_.path(), "1.qovm");
  auto& app = launch();
  ASSERT_TRUE(waitFor([&] { return documentCount() == 1; }));
  app.documents().front()->pushCancel();
  settle();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(documentCount(), 0u);
  EXPECT_TRUE(app.window().isVisible());
  // A titled window's file is the user's: closing keeps it.
  const auto mine = writePrintFile(Kind::WhiteOnly, elsewhere_.path(), "mine.qovm");
  openAndWait(mine)->close();
  settle();
  EXPECT_TRUE(fs::exists(mine));
}

// The cache files come from the print system's user (anyone may write them):
// a save makes a new file that the user owns, with the permissions the umask
// gives, and deletes the cache file.
TEST_F(ViewerApplicationTest, SavingWritesAFileOfTheUsersOwnAndTheCloseKeepsIt) {
  const auto a = cacheFile(Kind::WhiteColour, cache_.path(), "1.qovm");
  const auto b = cacheFile(Kind::WhiteOnly, cache_.path(), "2.qovm");
  const auto c = cacheFile(Kind::ColourOnly, cache_.path(), "3.qovm");
  for (const auto& p : {a, b, c}) ASSERT_EQ(::chown(p.c_str(), 4242, 4242), 0);
  auto& app = launch();
  ASSERT_TRUE(waitFor([&] { return documentCount() == 3; }));
  const auto owned = [](const fs::path& p, mode_t mode) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 07777) == mode;
  };
  // Onto an existing file: replaced by a file of the user's own.
  const auto target = elsewhere_.path() / "kept.qovm";
  std::ofstream(target) << "old";
  const std::string bytes = contents(a);
  {
    const Umask mask(022);
    saveAndWait(app.documents()[0], target);
  }
  EXPECT_EQ(dialogs_.suggestedNames.front(), "white and colour");
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(contents(target) == bytes);
  EXPECT_TRUE(owned(target, 0644));
  EXPECT_EQ(documentCount(), 2u);
  // Onto another file system.
  const fs::path shm = fs::path("/dev/shm") / ("vemra-viewer-" + std::to_string(::getpid()));
  fs::create_directories(shm);
  {
    const Umask mask(077);
    saveAndWait(app.documents()[0], shm / "moved.qovm");
  }
  EXPECT_FALSE(fs::exists(b));
  EXPECT_TRUE(owned(shm / "moved.qovm", 0600));
  EXPECT_EQ(documentCount(), 1u);
  fs::remove_all(shm);
  // A failed save: an alert saying why, and the window and its file stay.
  saveAndWait(app.documents()[0], elsewhere_.path() / "no-folder" / "x.qovm");
  ASSERT_EQ(dialogs_.alerts.size(), 1);
  EXPECT_TRUE(dialogs_.alerts[0].startsWith("The print file could not be saved: the destination cannot be written"))
      << dialogs_.alerts[0].toStdString();
  EXPECT_TRUE(fs::exists(c));
  EXPECT_EQ(documentCount(), 1u);
  // Cancelling the save panel changes nothing.
  dialogs_.saveAnswer.reset();
  app.documents()[0]->pushBrowse();
  EXPECT_TRUE(fs::exists(c));
  EXPECT_EQ(documentCount(), 1u);
}

// Anyone may put something else in a cache file's name once its window is
// open: a link to another file, or another file. The save copies what was
// opened, and neither the save nor the close deletes what took its name.
TEST_F(ViewerApplicationTest, WhatTakesACacheFilesNameAfterItOpenedIsNeitherSavedNorDeleted) {
  const auto one = cacheFile(Kind::WhiteOnly, cache_.path(), "1.qovm");
  const auto two = cacheFile(Kind::ColourOnly, cache_.path(), "2.qovm");
  const std::string bytes = contents(one);
  auto& app = launch();
  ASSERT_TRUE(waitFor([&] { return documentCount() == 2; }));
  const auto secret = elsewhere_.path() / "secret.txt";
  std::ofstream(secret) << "secret";
  fs::rename(one, cache_.path() / "away-1");
  fs::create_symlink(secret, one);
  saveAndWait(app.documents()[0], elsewhere_.path() / "saved.qovm");
  EXPECT_TRUE(dialogs_.alerts.isEmpty());
  EXPECT_FALSE(fs::is_symlink(elsewhere_.path() / "saved.qovm"));
  EXPECT_TRUE(contents(elsewhere_.path() / "saved.qovm") == bytes);
  EXPECT_EQ(contents(secret), "secret");
  EXPECT_TRUE(fs::is_symlink(one)) << "not the file that was opened: left";
  // Another file in the name of an open one: the close leaves it.
  fs::rename(two, cache_.path() / "away-2");
  std::ofstream(two) << "planted";
  ASSERT_EQ(documentCount(), 1u);
  app.documents()[0]->pushCancel();
  settle();
  EXPECT_EQ(contents(two), "planted");
  EXPECT_EQ(documentCount(), 0u);
}

// A cache file that cannot be deleted after the save stays for ever: the
// user is told.
TEST_F(ViewerApplicationTest, ACacheFileThatCannotBeDeletedAfterASaveIsReported) {
  const auto job = cacheFile(Kind::WhiteOnly, cache_.path(), "1.qovm");
  auto& app = launch();
  ASSERT_TRUE(waitFor([&] { return documentCount() == 1; }));
  if (!setImmutable(cache_.path(), true)) GTEST_SKIP() << "folders cannot be made immutable here";
  saveAndWait(app.documents()[0], elsewhere_.path() / "saved.qovm");
  setImmutable(cache_.path(), false);
  EXPECT_EQ(dialogs_.alerts,
            QStringList{"The print file was saved, but its copy in the cache folder could not be deleted: "
                        "Operation not permitted"});
  EXPECT_TRUE(contents(elsewhere_.path() / "saved.qovm") == contents(job));
  EXPECT_EQ(documentCount(), 0u);
}

TEST_F(ViewerApplicationTest, DroppingTwoPrintFilesOpensTwoTitledWindows) {
  const auto one = writePrintFile(Kind::WhiteColour, elsewhere_.path(), "one.qovm");
  const auto two = writePrintFile(Kind::BlackOnly, elsewhere_.path(), "two.QORD");
  const auto text = elsewhere_.path() / "notes.txt";
  std::ofstream(text) << "x";
  auto& app = launch();
  ASSERT_EQ(openAndWait(one)->windowTitle(), "one.qovm");
  WindowView* view = app.documents().front()->view();
  // A print file and a text file together are refused.
  EXPECT_FALSE(dropOnto(app, view, {one, text}));
  // Two print files: taken, and the one already open is not opened again.
  EXPECT_TRUE(dropOnto(app, view, {one, two}));
  ASSERT_EQ(documentCount(), 2u);
  EXPECT_TRUE(app.documents()[1]->isTitled());
  EXPECT_EQ(app.documents()[1]->windowTitle(), "two.QORD");
  // Dropped files opened into a fresh program: two titled windows.
  app_.reset();
  auto& fresh = launch();
  openAndWait(two);
  EXPECT_TRUE(dropOnto(fresh, fresh.documents().front()->view(), {one, two}));
  ASSERT_EQ(documentCount(), 2u);
  for (auto* d : fresh.documents()) EXPECT_TRUE(d->isTitled());
}

// The program's window says print files may be dropped on it: they open as
// the open panel opens them, and other files are refused.
TEST_F(ViewerApplicationTest, PrintFilesDroppedOnTheProgramWindowOpen) {
  const auto one = writePrintFile(Kind::WhiteColour, elsewhere_.path(), "one.qovm");
  const auto two = writePrintFile(Kind::ColourOnly, elsewhere_.path(), "two.qosv");
  const auto text = elsewhere_.path() / "notes.txt";
  std::ofstream(text) << "x";
  auto& app = launch();
  EXPECT_TRUE(screenshot(app.window(), "program-window"));
  EXPECT_FALSE(dropOnto(app, &app.window(), {one, text}));
  EXPECT_EQ(documentCount(), 0u);
  EXPECT_TRUE(dropOnto(app, &app.window(), {one, two}));
  ASSERT_EQ(documentCount(), 2u);
  EXPECT_EQ(app.documents()[0]->windowTitle(), "one.qovm");
  EXPECT_EQ(app.documents()[1]->windowTitle(), "two.qosv");
  for (auto* d : app.documents()) EXPECT_TRUE(d->isTitled());
  EXPECT_FALSE(app.window().isVisible());
}

TEST_F(ViewerApplicationTest, TheOpenPanelOpensTitledWindowsAndABlankJobCannotBeSent) {
  const auto mine = writePrintFile(Kind::WhiteColour, elsewhere_.path(), "mine.qovm");
  auto& app = launch();
  dialogs_.openAnswer = QString::fromStdString(mine.string());
  app.pushOpen();
  ASSERT_TRUE(waitFor([&] { return documentCount() == 1u; }));
  EXPECT_TRUE(app.documents()[0]->isTitled());
  // A titled window's file button is the open panel again; the open file is raised, not reopened.
  app.documents()[0]->pushBrowse();
  EXPECT_EQ(dialogs_.openPanels, 2);
  EXPECT_TRUE(waitFor([&] { return app.idle(); }));
  EXPECT_EQ(documentCount(), 1u);
  // A job without ink: nothing to send.
  const auto made = printfile::testing::makePipelineFile(optionOf(Kind::WhiteColour), 1, 1, 1, {});
  const auto blank = elsewhere_.path() / "blank.qovm";
  std::ofstream(blank, std::ios::binary)
      .write(reinterpret_cast<const char*>(made.bytes.data()), static_cast<std::streamsize>(made.bytes.size()));
  DocumentWindow* w = openAndWait(blank);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->model().inkCount(), 0);
  EXPECT_FALSE(w->buttonSend()->isEnabled());
}

// A file the user opens with the panel is read on a thread of its own: the
// panel has closed and the window's thread goes on before the window shows.
TEST_F(ViewerApplicationTest, AFileTheUserOpensLoadsOffTheWindowsThread) {
  const auto mine = writePrintFile(Kind::WhiteColour, elsewhere_.path(), "mine.qovm");
  std::thread::id readOn;
  reading_ = [&](const std::string&, std::uint64_t) { readOn = std::this_thread::get_id(); };
  auto& app = launch();
  dialogs_.openAnswer = QString::fromStdString(mine.string());
  app.pushOpen();
  EXPECT_EQ(documentCount(), 0u);
  EXPECT_FALSE(app.idle());
  ASSERT_TRUE(waitFor([&] { return documentCount() == 1u; }));
  EXPECT_NE(readOn, std::thread::id());
  EXPECT_NE(readOn, std::this_thread::get_id());
  EXPECT_TRUE(app.documents()[0]->isTitled());
}

TEST_F(ViewerApplicationTest, SendingTakesThePathOfEachNumberOfPrinters) {
  const auto file = writePrintFile(Kind::WhiteColour, elsewhere_.path(), "caf\x65\xcc\x81.qord");  // decomposed é
  launch();
  DocumentWindow* w = openAndWait(file);
  ASSERT_NE(w, nullptr);
  // None online.
  w->pushSend();
  EXPECT_EQ(dialogs_.alerts, QStringList{"No printer that can print this file is online."});
  EXPECT_EQ(printers_.masks.back(), 0x6000000Eu);
  // One: sent at once, without the panel, with the name in precomposed form.
  printers_.names = {"Vemra_USB"};
  w->pushSend();
  ASSERT_EQ(printers_.sent.size(), 1u);
  EXPECT_EQ(printers_.sent[0].first, "Vemra_USB");
  EXPECT_NE(printers_.sent[0].second.find("caf\xc3\xa9.qord"), std::string::npos);
  EXPECT_TRUE(dialogs_.panels.empty());
  EXPECT_FALSE(w->buttonSend()->isEnabled());  // until the queued events have passed
  settle();
  EXPECT_TRUE(w->buttonSend()->isEnabled());
  EXPECT_EQ(w->buttonSend()->text(), "Print");
  // Two: the panel; the chosen row is sent, OK without a row alerts, cancel does nothing.
  printers_.names = {"Vemra_USB", "Vemra_Net"};
  dialogs_.printerAnswer = {true, 1};
  w->pushSend();
  ASSERT_EQ(dialogs_.panels.size(), 1u);
  EXPECT_EQ(dialogs_.panels[0], (QStringList{"Vemra_USB", "Vemra_Net"}));
  EXPECT_EQ(dialogs_.panelTitle, "Choose a printer|OK");
  EXPECT_EQ(printers_.sent.back().first, "Vemra_Net");
  dialogs_.printerAnswer = {true, -1};
  w->pushSend();
  EXPECT_EQ(dialogs_.alerts.back(), "No printer was selected.");
  dialogs_.printerAnswer = {false, 0};
  w->pushSend();
  EXPECT_EQ(printers_.sent.size(), 2u);
  // Eleven: too many.
  printers_.names.assign(11, "Vemra");
  w->pushSend();
  EXPECT_EQ(dialogs_.alerts.back(),
            "Too many printers can print this file. Keep at most ten of them online and try again.");
  EXPECT_EQ(printers_.sent.size(), 2u);
  // A failed transfer says so with its code.
  printers_.names = {"Vemra_USB"};
  printers_.result = -6;
  EXPECT_EQ(w->printerSendFile("Vemra_USB", w->file()), (-6) & 0xFF);
  EXPECT_EQ(dialogs_.alerts.back(), "The print file could not be sent to the printer (code -6).");
  // A file deleted after it was opened: said so, and nothing is sent.
  const auto alerts = dialogs_.alerts.size();
  const auto sends = printers_.sent.size();
  fs::remove(file);
  w->pushSend();
  ASSERT_EQ(dialogs_.alerts.size(), alerts + 1);
  EXPECT_EQ(dialogs_.alerts.back(), "The print file was deleted or moved after it was opened, so it was not sent.");
  EXPECT_EQ(printers_.sent.size(), sends);
  // A qovm file is offered to this model's printers only.
  const auto qovm = writePrintFile(Kind::WhiteColour, elsewhere_.path(), "plain.qovm");
  openAndWait(qovm)->pushSend();
  EXPECT_EQ(printers_.masks.back(), 0x60000008u);
}

}  // namespace
}  // namespace vemra::viewer::qt
