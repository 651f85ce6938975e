// A band that processing could not finish (memory ran out while its buffers
// grew) leaves the page without its lines: the job functions latch it, so that
// no later band, no trailer and no end block follow the hole. Memory running
// out is played by this program's own operator new, which refuses large
// blocks while a test asks it to.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "library/small_page_option.h"
#include "pipeline/stream_walker.h"
#include "vemra/print_job.h"

namespace {

// Blocks from this size on are refused while set: the buffers an RGBA band of
// 300 lines splits its pixels into are larger, everything else a band call
// makes through operator new is smaller.
std::atomic<bool> refuseLargeBlocks{false};
constexpr std::size_t kLargeBlock = std::size_t{1} << 20;

}  // namespace

// Every form but the aligned ones, so that each block is freed by the form
// that matches the one that made it (the sanitizers check that).
void* operator new(std::size_t size) {
  if (refuseLargeBlocks.load() && size >= kLargeBlock) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return ::operator new(size, nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vemra {
namespace {

using testing::kSmallPageWidth;

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The band that fails is RGBA (its split buffers are what cannot be had);
// the bands after it are RGB or RGBA.
TEST(JobBands, ABandCutShortByMemoryStopsTheJob) {
  for (const bool rgba : {false, true}) {
    SCOPED_TRACE(rgba ? "RGBA after it" : "RGB after it");
    std::unique_ptr<std::FILE, FileClose> out(std::tmpfile());
    QZPrintJob* job = nullptr;
    ASSERT_EQ(QZOpenPrinterFile(&job, out.get(), testing::smallPageOption("cut short")), 0);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kSmallPageWidth) * 300 * 4, 90);
    auto rgbaBand = [&](int lines, int first) {
      return QZProcessImage_RGBA(job, QZ_PACK_SIZE(kSmallPageWidth, lines), pixels.data(), first, false);
    };
    auto band = [&](int lines, int first) {
      return rgba ? rgbaBand(lines, first)
                  : QZProcessImage(job, QZ_PACK_SIZE(kSmallPageWidth, lines), pixels.data(), first);
    };
    EXPECT_EQ(rgbaBand(10, 0), 0);
    // The next band needs larger buffers, which it cannot have.
    refuseLargeBlocks = true;
    const int cut = rgbaBand(300, 10);
    refuseLargeBlocks = false;
    EXPECT_EQ(cut, QZ_JOB_PROCESSING_FAILED);
    // Memory is back, but the page has lost lines 10-309: nothing may follow.
    EXPECT_EQ(band(300, 310), QZ_JOB_PROCESSING_FAILED);
    EXPECT_EQ(QZClosePrinter(job), QZ_JOB_PROCESSING_FAILED);
    const auto bytes = vemra::testing::readWholeStream(out.get());
    const std::vector<std::uint8_t> endMark{0x1B, 0x7C, 0x31, 0x30, 0x24};
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), endMark.begin(), endMark.end()), bytes.end());
  }
}

}  // namespace
}  // namespace vemra
