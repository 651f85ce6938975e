// Print files that change under the viewer: what the window shows is what it
// saves or sends, or nothing. A cache file (anyone may write it) or a file
// the user chose that changes while it loads is refused; a cache file that
// changes between its load and a save is not saved, and its window and the
// file stay; a file the user opened that changes (or is replaced) before it
// is sent is not sent. The save copies off the window's thread while the
// window says it saves.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPushButton>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "viewer/qt/viewer_qt_fixture.h"

namespace vemra::viewer::qt {
namespace {

namespace fs = std::filesystem;
using namespace viewer::testing;
using vemra::testing::waitFor;

const QString kNotSaved = "The print file could not be saved: the file was changed after it was opened";
const QString kNotSent =
    "The print file was changed after it was opened, so it was not sent. Open it again to see what it holds now.";

// Where a job's end block begins (escape, then |10$): the zero fill follows it.
std::size_t endBlockAt(const std::string& bytes) { return bytes.rfind("\x1b|10$"); }

// Written long ago: a change made now is seen however coarse the clock.
void writtenLongAgo(const fs::path& p) {
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), old, 0), 0);
}

void append(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::app).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A change made to a print file (its bytes as they were before).
struct Change {
  const char* what;
  bool cutAtItsEnd;  // the file is written without its end block at first
  std::function<void(const fs::path&, const std::string& bytes)> make;
};

// Changes made while the file loads. With the read limit and the check for
// changes both taken away, the first three would load: the end written late
// completes the job, a job rewritten at its size still reads as one, and
// bytes after the end block are never read.
const std::vector<Change>& changesWhileLoading() {
  static const std::vector<Change> changes = {
      {"its end written while it loads", true,
       [](const fs::path& p, const std::string& bytes) { append(p, bytes.substr(endBlockAt(bytes))); }},
      {"rewritten at the same size while it loads", false,
       [](const fs::path& p, const std::string&) { ASSERT_TRUE(setJobTime(p, 1234567890)); }},
      {"appended to while it loads", false,
       [](const fs::path& p, const std::string&) { append(p, std::string(1 << 20, '\0')); }},
      {"cut short while it loads", false,
       [](const fs::path& p, const std::string& bytes) { ASSERT_EQ(::truncate(p.c_str(), static_cast<off_t>(bytes.size() / 2)), 0); }},
  };
  return changes;
}

// Changes made after the file loaded: appended to, cut short to 1,000
// bytes, extended sparse to 3 GiB, and rewritten at the same size.
const std::vector<Change>& changesAfterLoading() {
  static const std::vector<Change> changes = {
      {"appended to", false, [](const fs::path& p, const std::string&) { append(p, std::string(1 << 20, 'x')); }},
      {"cut short", false, [](const fs::path& p, const std::string&) { ASSERT_EQ(::truncate(p.c_str(), 1000), 0); }},
      {"extended to 3 GiB", false,
       [](const fs::path& p, const std::string&) { ASSERT_EQ(::truncate(p.c_str(), off_t{3} << 30), 0); }},
      {"rewritten at the same size", false,
       [](const fs::path& p, const std::string&) { ASSERT_TRUE(setJobTime(p, 1234567890)); }},
  };
  return changes;
}

class FileChangesTest : public ViewerApplicationFixture {
 protected:
  // A job written for a change: cut at its end block when the change asks,
  // and written long ago.
  fs::path jobFor(const Change& c, const fs::path& folder, const std::string& name, mode_t mode) {
    const auto path = cacheFile(Kind::WhiteOnly, folder, name, mode);
    const std::string bytes = contents(path);
    if (c.cutAtItsEnd) {
      EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(endBlockAt(bytes))), 0);
    }
    writtenLongAgo(path);
    before_[path.string()] = bytes;
    return path;
  }
  // Changes each file as the viewer is about to read it (set before launching).
  void changeWhileLoading(std::map<std::string, const Change*> changes) {
    changing_ = std::move(changes);
    reading_ = [this](const std::string& path, std::uint64_t) {
      const auto found = changing_.find(path);
      if (found != changing_.end()) found->second->make(path, before_.at(path));
    };
  }
  std::map<std::string, const Change*> changing_;
  std::map<std::string, std::string> before_;
};

TEST_F(FileChangesTest, ACacheFileThatChangesWhileItLoadsIsRefusedAndDeleted) {
  std::map<std::string, const Change*> changes;
  std::vector<fs::path> jobs;
  for (const Change& c : changesWhileLoading()) {
    jobs.push_back(jobFor(c, cache_.path(), std::to_string(jobs.size() + 1) + ".qovm", 0644));
    changes[jobs.back().string()] = &c;
  }
  changeWhileLoading(changes);
  launch();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(changesWhileLoading()[i].what);
    ::chmod(jobs[i].c_str(), 0777);
    ASSERT_TRUE(waitFor([&] { return !fs::exists(jobs[i]) && app_->idle(); }, 20000));
    EXPECT_EQ(dialogs_.damagedUpdates, static_cast<int>(i + 1));
    EXPECT_EQ(documentCount(), 0u);
  }
  EXPECT_EQ(dialogs_.damagedNames, (QStringList{"1.qovm", "2.qovm", "3.qovm", "4.qovm"}));
  EXPECT_TRUE(dialogs_.alerts.isEmpty());
}

TEST_F(FileChangesTest, AFileTheUserChoseThatChangesWhileItLoadsIsRefusedAndKept) {
  std::map<std::string, const Change*> changes;
  std::vector<fs::path> files;
  for (const Change& c : changesWhileLoading()) {
    files.push_back(jobFor(c, elsewhere_.path(), "mine-" + std::to_string(files.size() + 1) + ".qovm", 0644));
    changes[files.back().string()] = &c;
  }
  changeWhileLoading(changes);
  launch();
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(changesWhileLoading()[i].what);
    EXPECT_EQ(openAndWait(files[i]), nullptr);
    EXPECT_EQ(dialogs_.alerts.size(), static_cast<qsizetype>(i + 1));
    EXPECT_TRUE(fs::exists(files[i]));
  }
  EXPECT_EQ(documentCount(), 0u);
}

// The save after the cache file changed: the alert says why, the window
// stays open with its file, and nothing is written where the user chose.
// Then a file left as it was: the window says it saves while the copy runs
// off its thread, and the saved file is exactly what was loaded.
TEST_F(FileChangesTest, ACacheFileChangedAfterItOpenedIsNotSavedAndStays) {
  const auto& changes = changesAfterLoading();
  std::vector<fs::path> jobs;
  for (const Change& c : changes) jobs.push_back(jobFor(c, cache_.path(), std::to_string(jobs.size() + 1) + ".qovm", 0777));
  const auto kept = cacheFile(Kind::WhiteColour, cache_.path(), "9.qovm");
  const std::string keptBytes = contents(kept);
  auto& app = launch();
  ASSERT_TRUE(waitFor([&] { return documentCount() == jobs.size() + 1 && app.idle(); }, 20000));
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(changes[i].what);
    DocumentWindow* window = app.documentFor(QString::fromStdString(jobs[i].string()));
    ASSERT_NE(window, nullptr);
    changes[i].make(jobs[i], before_.at(jobs[i].string()));
    const auto changedSize = fs::file_size(jobs[i]);
    const auto to = elsewhere_.path() / ("saved-" + std::to_string(i) + ".qovm");
    saveAndWait(window, to);
    ASSERT_EQ(dialogs_.alerts.size(), static_cast<qsizetype>(i + 1));
    EXPECT_EQ(dialogs_.alerts.back(), kNotSaved);
    EXPECT_EQ(app.documentFor(QString::fromStdString(jobs[i].string())), window) << "the window stays";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->buttonFile()->text(), "Save...");
    EXPECT_TRUE(window->buttonFile()->isEnabled());
    ASSERT_TRUE(fs::exists(jobs[i])) << "the cache file stays";
    EXPECT_EQ(fs::file_size(jobs[i]), changedSize);
    EXPECT_FALSE(fs::exists(to));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere_.path()), fs::directory_iterator()), 0);

  DocumentWindow* window = app.documentFor(QString::fromStdString(kept.string()));
  ASSERT_NE(window, nullptr);
  dialogs_.saveAnswer = QString::fromStdString((elsewhere_.path() / "kept.qovm").string());
  window->pushBrowse();
  // The copy's outcome comes back through the window's event loop: until
  // then the window says it saves, and does not close.
  EXPECT_TRUE(window->isSaving());
  EXPECT_EQ(window->buttonFile()->text(), "Saving...");
  EXPECT_FALSE(window->buttonFile()->isEnabled());
  window->close();
  EXPECT_EQ(app.documentFor(QString::fromStdString(kept.string())), window);
  ASSERT_TRUE(waitFor([&] { return app.documentFor(QString::fromStdString(kept.string())) == nullptr; }, 20000));
  EXPECT_TRUE(contents(elsewhere_.path() / "kept.qovm") == keptBytes);
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_EQ(dialogs_.alerts.size(), static_cast<qsizetype>(jobs.size()));
}

// A file the user opened is sent only while its name still holds the file
// loaded, as it was loaded; and what is sent is read through the window's
// descriptor: another file put in its name during the transfer is not what
// is sent, and a change made to it during the transfer gives the job up.
TEST_F(FileChangesTest, AFileTheUserOpenedThatChangedIsNotSent) {
  std::vector<Change> changes = changesAfterLoading();
  changes.push_back({"replaced by another file", false, [](const fs::path& p, const std::string& bytes) {
                       const fs::path other = p.string() + ".new";
                       std::ofstream(other, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                       fs::rename(other, p);
                     }});
  launch();
  printers_.names = {"Vemra_USB"};
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(changes[i].what);
    const auto file = jobFor(changes[i], elsewhere_.path(), "mine-" + std::to_string(i) + ".qovm", 0644);
    DocumentWindow* window = openAndWait(file);
    ASSERT_NE(window, nullptr);
    changes[i].make(file, before_.at(file.string()));
    window->pushSend();
    ASSERT_EQ(dialogs_.alerts.size(), static_cast<qsizetype>(i + 1));
    EXPECT_EQ(dialogs_.alerts.back(), kNotSent);
    EXPECT_TRUE(printers_.sent.empty());
    EXPECT_EQ(window->buttonSend()->text(), "Print");
  }
  // As it was loaded: sent.
  const auto same = writePrintFile(Kind::WhiteOnly, elsewhere_.path(), "same.qovm");
  openAndWait(same)->pushSend();
  ASSERT_EQ(printers_.sent.size(), 1u);
  EXPECT_EQ(printers_.sent[0].second, same.string());
  EXPECT_TRUE(printers_.bytes[0] == contents(same));

  // During the transfer: another file renamed into its name is not sent; a
  // change to the file itself is given up and said.
  const auto alerts = dialogs_.alerts.size();
  const auto during = jobFor(changes[0], elsewhere_.path(), "during.qovm", 0644);
  const std::string loaded = contents(during);
  DocumentWindow* window = openAndWait(during);
  ASSERT_NE(window, nullptr);
  printers_.duringSend = [&] {
    std::ofstream(elsewhere_.path() / "planted", std::ios::binary) << std::string(loaded.size(), 'p');
    fs::rename(elsewhere_.path() / "planted", during);
  };
  window->pushSend();
  ASSERT_EQ(printers_.bytes.size(), 2u);
  EXPECT_TRUE(printers_.bytes[1] == loaded) << "what the name held during the transfer was sent";
  EXPECT_EQ(dialogs_.alerts.size(), alerts);
  const auto appended = jobFor(changes[0], elsewhere_.path(), "appended.qovm", 0644);
  window = openAndWait(appended);
  ASSERT_NE(window, nullptr);
  printers_.duringSend = [&] { append(appended, "more"); };
  window->pushSend();
  ASSERT_EQ(printers_.bytes.size(), 3u);
  EXPECT_TRUE(printers_.bytes[2].empty()) << "the transfer read what the file holds now";
  ASSERT_EQ(dialogs_.alerts.size(), alerts + 1);
  EXPECT_EQ(dialogs_.alerts.back(), kNotSent);
}

}  // namespace
}  // namespace vemra::viewer::qt
