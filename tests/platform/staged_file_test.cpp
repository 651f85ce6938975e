// The staged file itself: no name while it is written (or a short one of
// fixed length where the file system makes no unnamed files), a short name
// that someone else took over, a path that changed kind meanwhile, and whose
// owner and mode a replacing file takes. What every writer of the library
// leaves at its paths is tested with the writers.
#include "platform/staged_file.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/staging_names.h"

namespace {

namespace fs = std::filesystem;
using vemra::platform::Ownership;
using vemra::platform::StagedFile;
using vemra::testing::StagingNames;

class StagedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("vemra-staged-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  static void put(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path folder_;
};

TEST_F(StagedFiles, WhileItIsWrittenTheFileHasNoNameOrAShortOneOfItsOwn) {
  const std::string name(255, 'o');
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed files" : "no unnamed files");
    put(path(name), "old");
    StagingNames calls;
    calls.unnamed = unnamed;
    {
      StagedFile file(path(name).c_str(), calls);
      ASSERT_GE(file.Descriptor(), 0);
      ASSERT_TRUE(file.Write("new"));
      const auto during = names();
      if (unnamed) {
        EXPECT_EQ(during, (std::vector<std::string>{name}));
      } else {
        ASSERT_EQ(during.size(), 2u);
        EXPECT_EQ(during[0].size(), 15u);
        EXPECT_TRUE(during[0].starts_with(".vemra-")) << during[0];
      }
      ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(read(path(name)), "new");
    EXPECT_EQ(names(), (std::vector<std::string>{name}));
  }
}

TEST_F(StagedFiles, AShortNameSomeoneElseTookIsNeitherWrittenThroughNorPutInPlace) {
  put(path("victim"), "keep");
  StagingNames calls;
  calls.unnamed = false;
  StagedFile file(path("out").c_str(), calls);
  ASSERT_GE(file.Descriptor(), 0);
  std::string taken;
  for (const auto& name : names()) {
    if (name.starts_with(".vemra-")) taken = name;
  }
  ASSERT_FALSE(taken.empty());
  // Someone sharing the folder swaps the file under its short name for a link.
  fs::remove(path(taken));
  fs::create_symlink(path("victim"), path(taken));
  EXPECT_TRUE(file.Write("new"));
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(read(path("victim")), "keep");
  EXPECT_FALSE(fs::exists(path("out")));
}

TEST_F(StagedFiles, APathThatBecameSomethingElseThanAFileIsNotReplaced) {
  for (const char* kind : {"a FIFO", "a folder"}) {
    SCOPED_TRACE(kind);
    put(path("out"), "old");
    StagedFile file(path("out").c_str());
    ASSERT_TRUE(file.Write("new"));
    fs::remove(path("out"));
    if (kind == std::string("a FIFO")) {
      ASSERT_EQ(::mkfifo(path("out").c_str(), 0666), 0);
    } else {
      fs::create_directory(path("out"));
    }
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(path("out"))));
    EXPECT_EQ(names(), (std::vector<std::string>{"out"}));
    fs::remove(path("out"));
  }
}

TEST_F(StagedFiles, AReplacingFileTakesTheModeOfTheOldOneOrTheCallersOwn) {
  const mode_t mask = ::umask(022);
  for (const Ownership ownership : {Ownership::Replaced, Ownership::Caller}) {
    put(path("out"), "old");
    fs::permissions(path("out"), fs::perms(0640));
    StagedFile file(path("out").c_str(), vemra::platform::SystemFileNames(), ownership);
    ASSERT_TRUE(file.Write("new"));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(fs::status(path("out")).permissions(),
              fs::perms(ownership == Ownership::Replaced ? 0640 : 0644));
  }
  ::umask(mask);
}

// Someone who may write the folder but is not in the old file's group
// replaces it: the file is theirs with their group, and that group gets no
// more than the old file gave everyone else (not what it gave its own group).
TEST_F(StagedFiles, AReplacingFileInAnotherGroupGivesThatGroupNoMoreThanEveryoneHad) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of a group the writer is not in";
  constexpr uid_t kNobody = 65534;
  fs::permissions(folder_, fs::perms::all);
  const struct {
    mode_t old;
    mode_t replaced;
  } cases[] = {{0660, 0600}, {0664, 0644}, {0666, 0666}, {0604, 0604}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.old));
    put(path("out"), "old");
    ASSERT_EQ(::chown(path("out").c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(path("out").c_str(), c.old), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
          ::setresuid(kNobody, kNobody, kNobody) != 0) {
        ::_exit(2);
      }
      StagedFile file(path("out").c_str());
      ::_exit(file.Write("new") && file.Commit() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    struct stat st {};
    ASSERT_EQ(::stat(path("out").c_str(), &st), 0);
    EXPECT_EQ(read(path("out")), "new");
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(st.st_mode & 0777, c.replaced);
  }
}

// The file-system calls with a moment, just before the new file takes the
// path, at which someone else changes what stands there.
class RacingNames : public StagingNames {
 public:
  int Exchange(int folder, const char* a, const char* b) const override {
    Race();
    return StagingNames::Exchange(folder, a, b);
  }
  int Link(int folder, const char* from, const char* to) const override {
    Race();
    return StagingNames::Link(folder, from, to);
  }
  int Rename(int folder, const char* from, const char* to) const override {
    Race();
    return StagingNames::Rename(folder, from, to);
  }
  mutable std::function<void()> race;

 private:
  void Race() const {
    if (race) std::exchange(race, nullptr)();
  }
};

// A folder or a link put at the path after the commit looked at the file
// there and before the new file took its place: the commit fails and leaves
// it at the path, neither moved under a short name nor written through.
TEST_F(StagedFiles, WhatTookThePathAfterItWasLookedAtStaysThere) {
  const struct {
    const char* what;
    bool swaps;
    bool links;
  } systems[] = {{"name swaps", true, true}, {"hard links", false, true}, {"renames alone", false, false}};
  for (const auto& system : systems) {
    for (const bool folder : {true, false}) {
      SCOPED_TRACE(std::string(system.what) + (folder ? ", a folder" : ", a link"));
      put(path("victim"), "keep");
      put(path("out"), "old");
      RacingNames calls;
      calls.swaps = system.swaps;
      calls.links = system.links;
      calls.unnamed = system.links;
      calls.race = [&] {
        fs::remove(path("out"));
        if (folder) {
          fs::create_directory(path("out"));
          put(path("out") + "/inside", "inside");
        } else {
          fs::create_symlink("victim", path("out"));
        }
      };
      {
        StagedFile file(path("out").c_str(), calls);
        ASSERT_TRUE(file.Write("new"));
        EXPECT_FALSE(file.Commit());
      }
      EXPECT_FALSE(calls.race) << "the race ran";
      if (folder) {
        EXPECT_EQ(read(path("out") + "/inside"), "inside");
      } else {
        EXPECT_TRUE(fs::is_symlink(path("out")));
      }
      EXPECT_EQ(read(path("victim")), "keep");
      EXPECT_EQ(names(), (std::vector<std::string>{"out", "victim"}));
      fs::remove_all(path("out"));
    }
  }
}

// The clock a day on, when every short name left behind is old enough.
class LaterNames : public StagingNames {
 public:
  std::time_t Now() const override { return std::time(nullptr) + 86400; }
};

// Short names left by writers that were killed (a file part written, an old
// file or a link set aside) go with the next writer into the folder once
// they are old; a live writer's, names not quite ours, folders and fresh
// leftovers stay.
TEST_F(StagedFiles, ShortNamesLeftByKilledWritersGoWhileLiveOnesStay) {
  put(path(".vemra-0123abcd"), "part");
  put(path(".vemra-89abcdef"), "old");
  fs::create_symlink("out", path(".vemra-00000001"));
  const std::vector<std::string> others = {".vemra-0123ABCD", ".vemra-0123abc", ".vemra-0123abcd.txt"};
  for (const auto& name : others) put(path(name), "not ours");
  fs::create_directory(path(".vemra-fedcba98"));
  // A writer with no unnamed files, alive: its short name holds its file.
  StagingNames named;
  named.unnamed = false;
  StagedFile live(path("live").c_str(), named);
  ASSERT_TRUE(live.Write("live"));
  std::vector<std::string> expected = others;
  expected.push_back(".vemra-fedcba98");
  for (const auto& name : names()) {
    if (name.starts_with(".vemra-") && name != ".vemra-0123abcd" && name != ".vemra-89abcdef" &&
        name != ".vemra-00000001" && std::find(expected.begin(), expected.end(), name) == expected.end()) {
      expected.push_back(name);
    }
  }
  ASSERT_EQ(expected.size(), 5u) << "the live writer's short name";
  {
    LaterNames later;
    StagedFile file(path("out").c_str(), later);
    ASSERT_TRUE(file.Write("new"));
    ASSERT_TRUE(file.Commit());
  }
  expected.push_back("out");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(), expected);
  ASSERT_TRUE(live.Commit());
  EXPECT_EQ(read(path("live")), "live");

  // A leftover of a moment ago may be a commit under way: it stays.
  put(path(".vemra-0000fffe"), "old");
  {
    StagedFile file(path("out").c_str());
    ASSERT_TRUE(file.Write("newer"));
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_TRUE(fs::exists(path(".vemra-0000fffe")));
}

// Where the file system has neither name swaps nor links, the old file
// moves aside while the new one takes its path. A kill between the two
// leaves the old file's only copy aside: the next writer into the folder
// removes the new file's short name, never that one.
TEST_F(StagedFiles, AnOldFileMovedAsideWithoutLinksIsNotTakenForALeftover) {
  class KilledBetween : public StagingNames {
   public:
    int Rename(int folder, const char* from, const char* to) const override {
      if (std::string(to) == "out" && std::string(from).starts_with(".vemra-")) ::raise(SIGKILL);
      return StagingNames::Rename(folder, from, to);
    }
  };
  put(path("out"), "old");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    KilledBetween calls;
    calls.swaps = false;
    calls.links = false;
    calls.unnamed = false;
    StagedFile file(path("out").c_str(), calls);
    ::_exit(file.Write("new") && file.Commit() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  ASSERT_EQ(names().size(), 2u);
  {
    LaterNames later;
    StagedFile file(path("other").c_str(), later);
    ASSERT_TRUE(file.Write("other"));
    ASSERT_TRUE(file.Commit());
  }
  const auto left = names();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[1], "other");
  EXPECT_EQ(read(path(left[0])), "old") << left[0];
}

}  // namespace
