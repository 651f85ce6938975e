// The page pipeline's stage block through libVemraApi's C interface: whether
// a page is still before print, as a client of the stage functions asks it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "library/small_page_option.h"
#include "vemra/job_options.h"
#include "vemra/page_pipeline.h"
#include "vemra/stream_writer.h"

namespace {

constexpr int kPipelinePageWidth = vemra::testing::kSmallPageWidth;

TEST(LibraryPagePipeline, APageIsBeforePrintUntilItsFirstLineGoesOut) {
  const _VEMRA_OPTION option = vemra::testing::smallPageOption("before print");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), std::fclose);
  SENDDATA_PARAM* sink = OpenSendDataParam(out.get());
  ASSERT_NE(sink, nullptr);
  int32_t error = 1;
  void* block = OpenQOImgProcessParam(kPipelinePageWidth, sink, QOSendData, &error, Vemra_OptionToPrintInfo(option),
                                      Vemra_OptionToOutputInfo(option, false));
  ASSERT_NE(block, reinterpret_cast<void*>(-1)) << error;
  bool before = false;
  EXPECT_EQ(QOGetWhetherBeforePrint(block, &before), 0);
  EXPECT_TRUE(before);
  const std::vector<std::uint8_t> band(std::size_t(kPipelinePageWidth) * 8 * 3, 60);
  ASSERT_EQ(QOImgProcess(block, band.data(), (std::uint64_t(8) << 32) | kPipelinePageWidth, 0, 0, 0), 0);
  EXPECT_EQ(QOGetWhetherBeforePrint(block, &before), 0);
  EXPECT_FALSE(before);
  EXPECT_EQ(QOGetWhetherBeforePrint(block, nullptr), QO_STAGE_BEFORE_PRINT_NO_BLOCK);
  EXPECT_EQ(QOEndPage(block, 0), 0);
  EXPECT_EQ(CloseQOImgProcessParam(block), 0);
  EXPECT_EQ(CloseQOSendDataParam(sink), 0);
  EXPECT_EQ(QOGetWhetherBeforePrint(nullptr, &before), -463);
  EXPECT_EQ(QOGetWhetherBeforePrint(reinterpret_cast<void*>(-1), &before), -463);
}

}  // namespace
