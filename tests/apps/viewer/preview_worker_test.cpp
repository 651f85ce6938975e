// The preview worker on a real print file, its threads driven hard (CI runs
// these under ThreadSanitizer too): the latest request wins against bursts
// from several threads, a render on the calling thread beside the worker's
// makes every earlier request stale, and a worker ended mid-render delivers
// nothing more.
#include "apps/viewer/preview_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "viewer/viewer_fixture.h"

namespace vemra::viewer {
namespace {

using testing::Kind;

constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kNavy = 0x802010;

// The garment colour of a bare corner of the picture (red, green, blue packed as requests are).
std::uint32_t cornerColour(const PreviewImage& image) {
  const std::size_t at = (static_cast<std::size_t>(image.width) - 1) * 3;  // top right: no design
  return image.rgb[at] | (image.rgb[at + 1] << 8) | (image.rgb[at + 2] << 16);
}

struct Delivered {
  std::uint32_t colour = 0;
  std::uint64_t generation = 0;
};

class PreviewWorkerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder("worker");
    path_ = testing::writePrintFile(Kind::WhiteColour, folder_->path(), "job.qovm");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    model_ = std::make_shared<QopString>(path_.string(), testing::viewerStrings());
    ASSERT_EQ(model_->loadData(), 0);
    total_ = static_cast<int>(model_->getLayer().size()) - 1;
  }
  PreviewWorker::Deliver collect() {
    return [this](PreviewImage image, std::uint64_t generation) {
      std::lock_guard lock(mutex_);
      delivered_.push_back({cornerColour(image), generation});
    };
  }
  std::vector<Delivered> delivered() {
    std::lock_guard lock(mutex_);
    return delivered_;
  }
  static bool waitIdle(const PreviewWorker& worker) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!worker.idle()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  static inline testing::TempFolder* folder_ = nullptr;
  static inline std::filesystem::path path_;
  std::shared_ptr<QopString> model_;
  int total_ = 0;
  std::mutex mutex_;
  std::vector<Delivered> delivered_;
};

TEST_F(PreviewWorkerTest, TheLatestOfBurstsFromSeveralThreadsWins) {
  PreviewWorker worker(model_, collect());
  constexpr int kThreads = 3, kEach = 15;
  {
    std::vector<std::jthread> senders;
    for (int t = 0; t < kThreads; ++t)
      senders.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) worker.request({t == 0 ? kRed : kNavy, total_, i % 2 == 1});
      });
  }
  // The last word, after every burst: what is shown at the end.
  const std::uint64_t last = worker.request({kRed, total_, false});
  ASSERT_TRUE(waitIdle(worker));
  const auto shown = delivered();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().generation, last);
  EXPECT_EQ(shown.back().colour, kRed);
  EXPECT_TRUE(worker.isLatest(last));
  // Requests that waited replaced each other: far fewer renders than requests.
  EXPECT_LT(worker.workerRenders(), kThreads * kEach + 1);
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_LT(shown[i - 1].generation, shown[i].generation);
}

TEST_F(PreviewWorkerTest, ARenderOnTheCallingThreadMakesEarlierRequestsStale) {
  PreviewWorker worker(model_, collect());
  for (int round = 0; round < 4; ++round) {
    const std::uint64_t queued = worker.request({kNavy, total_, round % 2 == 0});
    // Beside the worker's render of the request (or before it starts).
    const PreviewImage now = worker.renderNow({kRed, total_, false});
    ASSERT_GT(now.width, 0);
    EXPECT_EQ(cornerColour(now), kRed);
    EXPECT_FALSE(worker.isLatest(queued));
    ASSERT_TRUE(waitIdle(worker));
  }
  // A request older than a render on the calling thread is never delivered.
  EXPECT_TRUE(delivered().empty());
  // And the worker still renders what is asked after it.
  const std::uint64_t next = worker.request({kNavy, total_, false});
  ASSERT_TRUE(waitIdle(worker));
  const auto shown = delivered();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].generation, next);
  EXPECT_EQ(shown[0].colour, kNavy);
}

TEST_F(PreviewWorkerTest, AWorkerEndedMidRenderDeliversNothingMoreAndTheModelStays) {
  std::atomic<bool> ended{false};
  std::atomic<int> afterEnd{0};
  for (int round = 0; round < 3; ++round) {
    ended = false;
    {
      PreviewWorker worker(model_, [&](PreviewImage, std::uint64_t) {
        if (ended) ++afterEnd;
      });
      worker.request({kRed, total_, false});
      std::this_thread::sleep_for(std::chrono::milliseconds(round));
      worker.request({kNavy, total_, true});
    }  // ends here, a render perhaps running
    ended = true;
  }
  EXPECT_EQ(afterEnd, 0);
  // The shared model outlives the workers and still renders.
  EXPECT_EQ(cornerColour(model_->getImage(kNavy, total_, false)), kNavy);
}

}  // namespace
}  // namespace vemra::viewer
