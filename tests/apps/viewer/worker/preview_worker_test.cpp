// The preview worker's threads (CI runs these under ThreadSanitizer too),
// over a stand-in document that renders in turn like the model and can hold
// a render mid-way: requests during a render replace each other and only the
// latest is delivered, bursts from several threads, a render on the calling
// thread beside the worker's, and a worker ended mid-render.
#include "apps/viewer/preview_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vemra::viewer {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kNavy = 0x802010;

// A document stand-in: its renders take turns, a picture of 4 x 4 pixels in
// the garment colour; the next render can be held until let go.
class Document {
 public:
  PreviewImage render(const RenderRequest& r) {
    std::lock_guard turn(turn_);
    {
      std::unique_lock lock(mutex_);
      ++started_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !hold_; });
    }
    PreviewImage image{4, 4, {}};
    for (int i = 0; i < 16; ++i)
      for (int shift : {0, 8, 16}) image.rgb.push_back(static_cast<std::uint8_t>(r.background >> shift));
    return image;
  }
  PreviewWorker::Render renderer() {
    return [this](const RenderRequest& r) { return render(r); };
  }
  void hold() {
    std::lock_guard lock(mutex_);
    hold_ = true;
  }
  void letGo() {
    std::lock_guard lock(mutex_);
    hold_ = false;
    changed_.notify_all();
  }
  // Waits until renders have started; whether they did.
  bool waitStarted(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [&] { return started_ >= count; });
  }

 private:
  std::mutex turn_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool hold_ = false;
  int started_ = 0;
};

std::uint32_t colourOf(const PreviewImage& image) {
  return image.rgb.size() < 3 ? 0 : image.rgb[0] | (image.rgb[1] << 8) | (image.rgb[2] << 16);
}

struct Delivered {
  std::uint32_t colour = 0;
  std::uint64_t generation = 0;
};

class PreviewWorkerTest : public ::testing::Test {
 protected:
  PreviewWorker::Deliver collect() {
    return [this](PreviewImage image, std::uint64_t generation) {
      std::lock_guard lock(mutex_);
      delivered_.push_back({colourOf(image), generation});
    };
  }
  std::vector<Delivered> delivered() {
    std::lock_guard lock(mutex_);
    return delivered_;
  }
  // Waits up to 20 s for the condition; whether it came.
  template <typename Condition>
  static bool waitFor(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  static bool waitIdle(const PreviewWorker& worker) {
    return waitFor([&] { return worker.idle(); });
  }

  Document document_;
  std::mutex mutex_;
  std::vector<Delivered> delivered_;
};

TEST_F(PreviewWorkerTest, RequestsDuringARenderReplaceEachOtherAndOnlyTheLatestIsDelivered) {
  PreviewWorker worker(document_.renderer(), collect());
  document_.hold();
  const std::uint64_t first = worker.request({kNavy, 0, false});
  ASSERT_TRUE(document_.waitStarted(1));
  EXPECT_FALSE(worker.idle());
  {
    std::vector<std::jthread> senders;
    for (int t = 0; t < 3; ++t)
      senders.emplace_back([&, t] {
        for (int i = 0; i < 20; ++i) worker.request({kNavy, t, i % 2 == 1});
      });
  }
  const std::uint64_t last = worker.request({kRed, 1, false});
  EXPECT_FALSE(worker.isLatest(first));
  document_.letGo();
  ASSERT_TRUE(waitIdle(worker));
  // The held render was stale when it ended; of the 61 that waited, only the last ran.
  EXPECT_EQ(worker.workerRenders(), 2);
  const auto shown = delivered();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].generation, last);
  EXPECT_EQ(shown[0].colour, kRed);
}

TEST_F(PreviewWorkerTest, TheLatestOfFreeRunningBurstsFromSeveralThreadsWins) {
  PreviewWorker worker(document_.renderer(), collect());
  for (int round = 0; round < 5; ++round) {
    {
      std::vector<std::jthread> senders;
      for (int t = 0; t < 3; ++t)
        senders.emplace_back([&, t] {
          for (int i = 0; i < 30; ++i) worker.request({t == 0 ? kRed : kNavy, i, false});
        });
    }
    const std::uint64_t last = worker.request({round % 2 ? kRed : kNavy, 0, true});
    ASSERT_TRUE(waitIdle(worker));
    const auto shown = delivered();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().generation, last);
    EXPECT_EQ(shown.back().colour, round % 2 ? kRed : kNavy);
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_LT(shown[i - 1].generation, shown[i].generation);
  }
}

TEST_F(PreviewWorkerTest, ARenderOnTheCallingThreadMakesEarlierRequestsStale) {
  PreviewWorker worker(document_.renderer(), collect());
  document_.hold();
  const std::uint64_t queued = worker.request({kNavy, 0, false});
  ASSERT_TRUE(document_.waitStarted(1));
  // Waits its turn behind the worker's held render, then renders here.
  PreviewImage now;
  std::jthread caller([&] { now = worker.renderNow({kRed, 0, false}); });
  // The call makes the queued request stale before it waits its turn; only
  // then may the held render end, or the worker would deliver it as latest.
  EXPECT_TRUE(waitFor([&] { return !worker.isLatest(queued); }));
  document_.letGo();
  caller.join();
  EXPECT_EQ(colourOf(now), kRed);
  EXPECT_FALSE(worker.isLatest(queued));
  ASSERT_TRUE(waitIdle(worker));
  EXPECT_TRUE(delivered().empty());
  // The worker still renders what is asked after it.
  const std::uint64_t next = worker.request({kNavy, 0, false});
  ASSERT_TRUE(waitIdle(worker));
  const auto shown = delivered();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].generation, next);
  EXPECT_EQ(shown[0].colour, kNavy);
}

TEST_F(PreviewWorkerTest, AWorkerEndedMidRenderDeliversNothing) {
  {
    auto worker = std::make_unique<PreviewWorker>(document_.renderer(), collect());
    document_.hold();
    worker->request({kNavy, 0, false});
    ASSERT_TRUE(document_.waitStarted(1));
    worker->request({kRed, 0, false});  // waits behind the held render
    // The end waits for the render in progress, so it runs beside the let-go.
    // The let-go comes well after the end has begun: were it first, the
    // worker would go on to the waiting request and deliver it.
    std::atomic<bool> ending = false;
    std::jthread ender([&] {
      ending = true;
      worker.reset();
    });
    EXPECT_TRUE(waitFor([&] { return ending.load(); }));
    std::this_thread::sleep_for(200ms);
    document_.letGo();
  }
  EXPECT_TRUE(delivered().empty());
}

}  // namespace
}  // namespace vemra::viewer
