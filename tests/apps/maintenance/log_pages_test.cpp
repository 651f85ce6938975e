// The printer log page set over fake controls: the file name in UTC under
// several time zones, the folder check, the transfer into the file with its
// progress, and failures that remove the partial file.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "../../comm/scoped_time_zone.h"
#include "apps/maintenance/log_pages.h"
#include "page_set_fixture.h"

namespace vemra::mainte {
namespace {

namespace fs = std::filesystem;
using testing::FakeField;
using testing::FakeProgress;
using testing::FakeSteps;
using testing::FakeText;
using Calls = std::vector<std::string>;

TEST(LogFileName, SerialPartAndUtcDateWhateverTheZone) {
  // 2023-11-14 22:13:20 UTC.
  const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
  // The moment falls on another local day in some of these zones: Tokyo, nine hours ahead, already
  // has 07:13 on the 15th. A name built from local time would differ there, so one expected text
  // for the whole loop proves the conversion to UTC.
  for (const char* zone : {"UTC", "Asia/Tokyo", "America/Los_Angeles", "Pacific/Kiritimati", "Europe/Berlin"}) {
    QzBidi::test::ScopedTimeZone tz(zone);
    SCOPED_TRACE(zone);
    // The serial number has 13 characters, and its fifth to eighth, 1234, follow the fixed xxxx.
    EXPECT_EQ(logFileName("ABCD1234EFGHI", at), "Vemra_xxxx1234_231114_2213.log");
    // One character fewer and the serial part is left out altogether. No shorter piece is cut from
    // it, and the eight characters of the next case are treated the same way.
    EXPECT_EQ(logFileName("ABCD1234EFGH", at), "Vemra_xxxx_231114_2213.log") << "12 characters";
    EXPECT_EQ(logFileName("A0000000", at), "Vemra_xxxx_231114_2213.log");
  }
}

// Page set whose controls are plain members, so a test can read what the page wrote and set what
// the operator would have typed.
class FakeLogPages : public LogPages {
 public:
  using LogPages::LogPages;
  FakeSteps steps{2};
  // Filled in the order of the outlet table in loadView(). Index 6 is therefore label2Message,
  // which message2() relies on; a change to that table must keep the two in step.
  FakeText texts[7];
  FakeField folder;
  FakeProgress progress;
  std::vector<int> valuesSeen;
  std::vector<bool> ends;  // per transfer: whether a close asked meanwhile may follow
  FakeText& message2() { return texts[6]; }

 protected:
  void loadView() override {
    _tab = &steps;
    // The position in this table decides which element of texts an outlet gets.
    wizard::TextControl** outlets[] = {&label1Step, &label1Title, &label1Message, &button1Browse,
                                       &label2Step, &label2Title, &label2Message};
    for (std::size_t i = 0; i < std::size(outlets); ++i) *outlets[i] = &texts[i];
    text1File = &folder;
    progress2Log = &progress;
  }
  // Records the answer instead of closing a window, so that the tests can check both its value and
  // that it came once per transfer.
  void transferEnded(bool closeMayFollow) override { ends.push_back(closeMayFollow); }
};

// Tests share one folder path within a process, so each fixture creates the folder and removes it
// again with whatever the test left inside.
struct LogPagesTest : ::testing::Test, testing::PageSetFixture {
  LogPagesTest() {
    fs::create_directories(dir);
    // Thirteen characters of serial number, enough for the saved name to carry the 1234 part.
    flat.texts["fetch_identifiers"] = R"({"digits_18_code":"123","serial_number":"ABCD1234EFGHI","mac_address":"00:11"})";
    flat.logChunks = {{1, 2, 3}, {4, 5}};
  }
  ~LogPagesTest() override { fs::remove_all(dir); }
  // The process number keeps test programs running at the same time out of each other's folder. It
  // must stay declared before pages, whose initialiser reads it.
  const fs::path dir = fs::temp_directory_path() / ("vemra-log-page-" + std::to_string(::getpid()));
  std::shared_ptr<FakeLogPages> pages = std::make_shared<FakeLogPages>(ops, dir.string());
  void show() {
    sheet.setPages(pages);
    pages->loadViewIfNeeded();
  }
  // Next, and the transfer it starts run to their end.
  void next() {
    // The button returns while the transfer is still running on another thread, so results may be
    // read only after settle() below.
    sheet.actionNextButton();
    EXPECT_TRUE(desktop.settle()) << "the transfer did not end";
  }
};

TEST_F(LogPagesTest, LogGoesIntoTheNamedFileWithItsProgress) {
  show();
  EXPECT_EQ(pages->folder.text(), dir.string());
  EXPECT_EQ(pages->progress.maximum(), kLogProgressMaximum);
  next();
  ASSERT_EQ(pages->page(), 1);
  // Same name as in the first test for this serial number and minute.
  const fs::path file = dir / "Vemra_xxxx1234_231114_2213.log";
  EXPECT_EQ(pages->logPath(), file.string());
  std::ifstream in(file, std::ios::binary);
  // Read in binary and compared byte for byte: the two chunks must arrive joined, in order, with
  // nothing between them.
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes, (std::vector<char>{1, 2, 3, 4, 5}));
  EXPECT_EQ(pages->progress.value(), kLogProgressMaximum);
  EXPECT_EQ(pages->message2().text(), file.string() + "\n<IDS_LOG2_3>");
  EXPECT_EQ(pages->ends, std::vector<bool>{true});
  // Buttons off for the transfer (the step change reports them off too, the
  // transfer under way), back once it has ended.
  const auto off = std::find(callbacks.begin(), callbacks.end(), 0);
  ASSERT_NE(off, callbacks.end());
  // Counting starts at the first 0, so a 7 reported before the transfer does not hide a missing or
  // doubled restore.
  EXPECT_EQ(std::count(off, callbacks.end(), 7), 1) << "restored after the transfer";
  EXPECT_EQ(callbacks.back(), 7);
  EXPECT_EQ(flat.operations(), (Calls{"fetch_identifiers", "fetch_log"}));
}

TEST_F(LogPagesTest, ANamePutInTheFilesPlaceAfterTheCheckIsNeitherEmptiedNorWritten) {
  // Between the check that made the file and the transfer (when the buttons
  // go off), the name becomes a hard link to another file.
  const fs::path file = dir / "Vemra_xxxx1234_231114_2213.log";
  const fs::path other = dir / "other.txt";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // link is made.
  std::ofstream(other) << "kept";
  bool swapped = false;
  onCallback = [&](int mask) {
    // The swap must run once. The mask may be reported as 0 again, and making the link a second
    // time would throw because the name exists by then.
    if (mask != 0 || swapped) return;
    swapped = true;
    // Making a hard link needs a free name. That this succeeds shows that the file made by the
    // check does not yet stand at its final name.
    fs::create_hard_link(other, file);
  };
  show();
  next();
  ASSERT_TRUE(swapped);
  ASSERT_EQ(pages->page(), 1);
  std::ifstream in(other, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept") << "neither emptied nor written";
  // Two names still lead to the file: other.txt and the log's name. A count of 1 would mean that
  // the page had removed a name it did not create.
  EXPECT_EQ(fs::hard_link_count(other), 2u) << "the name is not the program's to remove";
  EXPECT_EQ(pages->message2().text(), "<IDS_LOG2_FAILED>\n<IDS_ERR_OS>") << "the log is not where it would be shown";
  EXPECT_EQ(flat.operations(), (Calls{"fetch_identifiers", "fetch_log"}));
}

TEST_F(LogPagesTest, TheBarMovesAndACloseIsAnsweredWhileTheLogIsFetched) {
  ops.setDemoMode(true);
  // The fetch holds after its hundredth block until the test lets it go.
  std::atomic<bool> held{false}, letGo{false};
  onPause = [&] {
    // The counter passes 100 once, so the fetch is held a single time and runs freely after letGo.
    if (pauses != 100) return;
    held = true;
    // The time limit keeps a failed test from leaving the fetch thread waiting for good.
    testing::waitForFlag(letGo, std::chrono::seconds(10));
  };
  show();
  sheet.actionNextButton();
  ASSERT_TRUE(testing::waitForFlag(held, std::chrono::seconds(10))) << "the fetch runs while Next has returned";
  EXPECT_EQ(desktop.work.deliver(), 0);
  // Read while the fetch is still held, so the value comes from the hundred reported blocks and
  // not from a finished transfer.
  EXPECT_EQ(pages->progress.value(), 100) << "a step of the bar for each block so far";
  EXPECT_TRUE(pages->transferring());
  EXPECT_EQ(lastMask(), 0);
  sheet.actionNextButton();
  sheet.actionBackButton();
  sheet.actionCloseButton();
  EXPECT_EQ(pages->page(), 1);
  EXPECT_EQ(terminated, 0) << "no button works meanwhile";
  // Asking to close does not stop the transfer; it adds a line to the message, and the answer
  // comes through transferEnded().
  pages->closeAsked();
  EXPECT_EQ(pages->message2().text(), "<IDS_LOG2_2>\n\n<IDS_LOG2_CLOSE_LATER>");
  letGo = true;
  ASSERT_TRUE(desktop.settle());
  EXPECT_EQ(pages->progress.value(), kLogProgressMaximum);
  EXPECT_FALSE(pages->transferring());
  // The earlier test gets true with no close asked. The value tells whether a close may follow,
  // not whether one was wanted.
  EXPECT_EQ(pages->ends, std::vector<bool>{true}) << "the close goes ahead after the saved log";
  EXPECT_EQ(lastMask(), 7);
  // The Next pressed during the transfer did not start a second one.
  EXPECT_EQ(desktop.work.started, 1);
}

TEST_F(LogPagesTest, FolderWithoutWritePermissionStopsBeforeAnyTransfer) {
  show();
  pages->folder.setText((dir / "no-such-folder").string());
  next();
  EXPECT_EQ(pages->page(), 0);
  ASSERT_EQ(desktop.alerts.shown.size(), 1u);
  EXPECT_EQ(desktop.alerts.shown[0], (std::pair<std::string, std::string>{"<IDS_LOG1_FAILED>", ""}));
  // The serial number is read before the folder is checked, since the file name needs it. The
  // refusal comes before fetch_log.
  EXPECT_EQ(flat.operations(), Calls{"fetch_identifiers"});
}

// The process works from inside a folder for a scope and is back where it
// was on every way out of it, a failed assertion's return included.
class ScopedWorkingFolder {
 public:
  // The old folder is saved in the initialiser, before the body moves the process away from it.
  explicit ScopedWorkingFolder(const fs::path& folder) : saved_(fs::current_path()) { fs::current_path(folder); }
  ~ScopedWorkingFolder() {
    std::error_code ignored;
    // The form with an error code is used because a destructor that throws would end the program.
    fs::current_path(saved_, ignored);
  }
  // A copy would move the process back a second time, at a moment nobody expects.
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

 private:
  fs::path saved_;
};

TEST_F(LogPagesTest, EmptyOrRelativeFolderIsRefused) {
  const fs::path working = fs::current_path();
  {
    // Run from inside the test's folder, so that a relative name would land there.
    const ScopedWorkingFolder inside(dir);
    show();
    // Each non-empty name leads to a folder that exists and can be written, so the refusal must
    // come from its being relative.
    for (const char* folder : {"", "logs", ".", "./logs/.."}) {
      fs::create_directories(dir / "logs");
      desktop.alerts.shown.clear();
      pages->folder.setText(folder);
      next();
      EXPECT_EQ(pages->page(), 0) << '"' << folder << '"';
      ASSERT_EQ(desktop.alerts.shown.size(), 1u) << '"' << folder << '"';
      EXPECT_EQ(desktop.alerts.shown[0].first, "<IDS_LOG1_FAILED>");
    }
  }
  EXPECT_EQ(fs::current_path(), working);
  EXPECT_TRUE(fs::is_empty(dir / "logs")) << "no file made anywhere";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  // Parentheses pick the constructor that repeats a value: four rounds, one serial number read in
  // each, no log fetched.
  EXPECT_EQ(flat.operations(), (Calls(4, "fetch_identifiers")));
}

TEST_F(LogPagesTest, NameTakenByALogOrALinkIsNeitherEmptiedNorFollowed) {
  const fs::path file = dir / "Vemra_xxxx1234_231114_2213.log";
  const fs::path elsewhere = dir / "elsewhere.txt";
  std::ofstream(elsewhere) << "kept";
  for (const bool link : {false, true}) {
    // Clears the log of the first round. In the first round nothing is there, which remove()
    // accepts.
    fs::remove(file);
    if (link) {
      fs::create_symlink(elsewhere, file);
    } else {
      std::ofstream(file) << "the log saved a moment ago";
    }
    show();
    desktop.alerts.shown.clear();
    next();
    EXPECT_EQ(pages->page(), 0) << (link ? "link" : "log");
    ASSERT_EQ(desktop.alerts.shown.size(), 1u);
    EXPECT_EQ(desktop.alerts.shown[0].first, "<IDS_LOG1_FAILED>");
  }
  std::ifstream in(elsewhere);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
  // The refused link is left in place, just as its target is.
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(flat.operations(), (Calls(2, "fetch_identifiers"))) << "no transfer";
}

TEST_F(LogPagesTest, UnreadableSerialNumberIsShownWithItsCode) {
  flat.codes["fetch_identifiers"] = 1005;
  show();
  next();
  EXPECT_EQ(pages->page(), 0);
  // The failure stops Next on the first page; no name without the serial part is used instead.
  EXPECT_EQ(alertDetails(), Calls{"Error code : 1005"});
}

TEST_F(LogPagesTest, FailedTransferRemovesThePartialFileAndSaysSo) {
  flat.codes["fetch_log"] = 1006;
  show();
  next();
  ASSERT_EQ(pages->page(), 1);
  EXPECT_FALSE(fs::exists(pages->logPath()));
  EXPECT_EQ(pages->message2().text(), "<IDS_LOG2_FAILED>\n<IDS_EER_COMMUNICATION>") << "why, without the code";
  // The bar goes back to its start, so a failed transfer does not look partly done.
  EXPECT_EQ(pages->progress.value(), 0);
  EXPECT_TRUE(desktop.alerts.shown.empty());
  EXPECT_EQ(lastMask(), 7) << "the operator can go back and try again";
  EXPECT_EQ(pages->ends, std::vector<bool>{false}) << "the window stays to show the failure";
  sheet.actionBackButton();
  EXPECT_EQ(pages->page(), 0);
}

TEST_F(LogPagesTest, AFileThatCannotBeWrittenSaysSo) {
  struct Case {
    int code;
    const char* text;
  };
  for (const Case c : {Case{1008, "<IDS_LOG2_FAILED>\n<IDS_ERR_OS>"}, Case{-1, "<IDS_LOG2_FAILED>"}}) {
    flat.codes["fetch_log"] = c.code;
    // The second round needs the same file name. It reaches page 1 because the failed transfer of
    // the first left nothing there; a leftover would be refused by the check.
    show();
    next();
    ASSERT_EQ(pages->page(), 1);
    EXPECT_EQ(pages->message2().text(), c.text) << c.code << ": a code without a text of its own adds nothing";
    sheet.actionBackButton();
  }
}

TEST_F(LogPagesTest, DemoModeRunsTheBarToItsEndAndLeavesAnEmptyFile) {
  ops.setDemoMode(true);
  show();
  next();
  ASSERT_EQ(pages->page(), 1);
  // The demo serial number has 8 characters, fewer than 13, hence a name without the serial part.
  EXPECT_EQ(fs::path(pages->logPath()).filename(), "Vemra_xxxx_231114_2213.log");
  EXPECT_TRUE(fs::exists(pages->logPath()));
  EXPECT_EQ(fs::file_size(pages->logPath()), 0u);
  EXPECT_EQ(pages->progress.value(), kLogProgressMaximum);
  EXPECT_TRUE(flat.calls.empty());
  next();
  // Next on the last page reports -1 instead of a further page.
  EXPECT_EQ(pageCodes(), std::vector<int>{-1});
}

}  // namespace
}  // namespace vemra::mainte
