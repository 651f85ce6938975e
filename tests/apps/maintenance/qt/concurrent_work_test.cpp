// Long work on Qt's thread pool as the wizard pages start it: what the work
// reports and its end reach the main thread through the event loop, the end
// last; a work that throws still ends; a dropped work delivers nothing and
// has returned once it is dropped.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "apps/wizard/qt/qt_services.h"
#include "qt_test_support.h"

namespace vemra::wizard::qt {
namespace {

class ConcurrentWorkTest : public ::testing::Test {
 protected:
  QApplication& application = testing::offscreenApplication();
  ConcurrentWork background;
  std::vector<int> counts;
  std::vector<int> ends;
  bool offTheMainThread = false;  // a delivery came on another thread
  void delivered() { offTheMainThread = offTheMainThread || QThread::currentThread() != application.thread(); }
};

TEST_F(ConcurrentWorkTest, ReportsAndTheEndComeOnTheMainThreadTheEndLast) {
  std::atomic<bool> workOnMainThread{true};
  bool countAfterEnd = false;
  auto running = background.start(
      [&, main = application.thread()](const BackgroundWork::Report& report) {
        workOnMainThread = QThread::currentThread() == main;
        for (int n = 1; n <= 5; ++n) {
          report(n);
          std::this_thread::sleep_for(std::chrono::milliseconds(60));  // past the watcher's 25 counts a second
        }
        return 42;
      },
      [&](int count) {
        delivered();
        countAfterEnd = countAfterEnd || !ends.empty();
        counts.push_back(count);
      },
      [&](int result) {
        delivered();
        ends.push_back(result);
      });
  EXPECT_TRUE(ends.empty()) << "the call returns before the work has ended";
  ASSERT_TRUE(testing::waitFor([&] { return !ends.empty(); }, 10000));
  testing::settle();
  EXPECT_EQ(ends, std::vector<int>{42});
  EXPECT_FALSE(workOnMainThread) << "the work runs on a thread of the pool";
  EXPECT_FALSE(offTheMainThread);
  EXPECT_FALSE(countAfterEnd);
  ASSERT_FALSE(counts.empty());
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  EXPECT_EQ(counts.back(), 5) << "a count that comes after a pause is shown";
}

TEST_F(ConcurrentWorkTest, AWorkThatThrowsEndsWithMinusOne) {
  auto running = background.start([](const BackgroundWork::Report&) -> int { throw std::runtime_error("lost"); },
                                  nullptr, [&](int result) { ends.push_back(result); });
  ASSERT_TRUE(testing::waitFor([&] { return !ends.empty(); }, 10000));
  EXPECT_EQ(ends, std::vector<int>{-1});
}

TEST_F(ConcurrentWorkTest, ADroppedWorkHasReturnedAndDeliversNothing) {
  std::atomic<bool> returned{false};
  auto running = background.start(
      [&](const BackgroundWork::Report& report) {
        report(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        returned = true;
        return 7;
      },
      [&](int count) { counts.push_back(count); }, [&](int result) { ends.push_back(result); });
  running.reset();
  EXPECT_TRUE(returned) << "what the work uses may go once it is dropped";
  testing::settle();
  EXPECT_TRUE(counts.empty());
  EXPECT_TRUE(ends.empty());
}

}  // namespace
}  // namespace vemra::wizard::qt
