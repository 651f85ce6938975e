// The page pipeline's stage block through libVemraApi's C interface, as a
// client of the stage functions calls it: whether a page is still before
// print, a close without the page's end, the order of bands, and a client's
// own send function that fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "library/small_page_option.h"
#include "library/stage_client.h"
#include "vemra/print_file_tools.h"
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

struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A C client that does not call QOEndPage before closing: close ends the
// page, and the print file is one the reader takes, with or without bands.
TEST(LibraryPagePipeline, ABlockClosedWithoutItsPageEndEndsThePage) {
  const _VEMRA_OPTION option = vemra::testing::smallPageOption("no page end", VEMRA_INK_WHITE_COLOR);
  const PRINT_INFO print = Vemra_OptionToPrintInfo(option);
  const OUTPUT_INFO output = Vemra_OptionToOutputInfo(option, true);
  const std::string path = ::testing::TempDir() + "no-page-end-" + std::to_string(::getpid()) + ".qovm";
  for (const bool withBands : {true, false}) {
    SCOPED_TRACE(withBands ? "two bands" : "no band");
    std::unique_ptr<std::FILE, CloseFile> out(std::fopen(path.c_str(), "wb"));
    ASSERT_TRUE(out);
    SENDDATA_PARAM* sink = OpenSendDataParam(out.get());
    ASSERT_NE(sink, nullptr);
    StageClientBands bands{};
    if (withBands) bands = {2, {0, 100}, {100, 100}};
    const StageClientCodes codes = stageClientPrint(sink, QOSendData, &print, &output, 200, &bands, false);
    EXPECT_EQ(codes.open, 0);
    EXPECT_EQ(codes.bands[0], 0);
    EXPECT_EQ(codes.bands[1], 0);
    EXPECT_EQ(codes.close, 0);
    EXPECT_EQ(CloseQOSendDataParam(sink), 0);
    out.reset();
    EXTRACT_INFO info{};
    EXPECT_EQ(QZExtractData(path.c_str(), &info, nullptr, 0), 0);
  }
  std::remove(path.c_str());
}

// The lines go out in the order of the calls: a band that starts above the
// line after the last band's is refused and latched, not printed below it.
TEST(LibraryPagePipeline, BandsGoTopToBottom) {
  const _VEMRA_OPTION option = vemra::testing::smallPageOption("band order");
  const PRINT_INFO print = Vemra_OptionToPrintInfo(option);
  const OUTPUT_INFO output = Vemra_OptionToOutputInfo(option, false);
  struct Case {
    const char* name;
    StageClientBands bands;
    int32_t codes[3];
    int32_t close;
  };
  const Case cases[] = {
      {"in order", {3, {0, 100, 200}, {100, 100, 100}}, {0, 0, 0}, 0},
      {"bottom up", {3, {200, 100, 0}, {100, 100, 100}}, {0, QO_STAGE_BAND_ORDER, QO_STAGE_BAND_ORDER}, QO_STAGE_BAND_ORDER},
      {"overlapping", {3, {0, 50, 150}, {100, 100, 100}}, {0, QO_STAGE_BAND_ORDER, QO_STAGE_BAND_ORDER}, QO_STAGE_BAND_ORDER},
  };
  for (const Case& c : cases) {
    std::unique_ptr<std::FILE, CloseFile> out(std::tmpfile());
    SENDDATA_PARAM* sink = OpenSendDataParam(out.get());
    ASSERT_NE(sink, nullptr);
    const StageClientCodes codes = stageClientPrint(sink, QOSendData, &print, &output, 300, &c.bands, true);
    EXPECT_EQ(codes.open, 0) << c.name;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(codes.bands[i], c.codes[i]) << c.name << ", band " << i;
    EXPECT_EQ(codes.close, c.close) << c.name;
    EXPECT_EQ(CloseQOSendDataParam(sink), 0);
  }
}

// A client's own send function that fails: the block gives back the client's
// code, not the failed record's, from the failing call on and from close.
TEST(LibraryPagePipeline, AClientsSendFailureComesBackAsItsOwnCode) {
  constexpr int32_t kClientCode = -7777;
  const _VEMRA_OPTION option = vemra::testing::smallPageOption("failing send");
  const PRINT_INFO print = Vemra_OptionToPrintInfo(option);
  const OUTPUT_INFO output = Vemra_OptionToOutputInfo(option, false);
  std::unique_ptr<std::FILE, CloseFile> out(std::tmpfile());
  SENDDATA_PARAM* sink = OpenSendDataParam(out.get());
  ASSERT_NE(sink, nullptr);

  // Failing in the start records: the open's error.
  ClientSendState early{sink, 3, kClientCode, 0};
  int32_t error = 0;
  EXPECT_EQ(OpenQOImgProcessParam(kPipelinePageWidth, &early, clientFailingSend, &error, print, output),
            reinterpret_cast<void*>(-1));
  EXPECT_EQ(error, kClientCode);

  // Failing in the first band's lines.
  ClientSendState late{sink, INT32_MAX, kClientCode, 0};
  void* block = OpenQOImgProcessParam(kPipelinePageWidth, &late, clientFailingSend, &error, print, output);
  ASSERT_NE(block, reinterpret_cast<void*>(-1)) << error;
  late.writesBeforeFailure = late.writes + 10;
  const std::vector<std::uint8_t> band(std::size_t(kPipelinePageWidth) * 100 * 3, 60);
  const std::uint64_t size = (std::uint64_t(100) << 32) | kPipelinePageWidth;
  EXPECT_EQ(QOImgProcess(block, band.data(), size, 0, 0, 0), kClientCode);
  EXPECT_EQ(QOImgProcess(block, band.data(), size, 100, 0, 0), kClientCode);
  EXPECT_EQ(QOEndPage(block, 0), 0);  // the band calls told it already
  EXPECT_EQ(CloseQOImgProcessParam(block), kClientCode);
  EXPECT_EQ(CloseQOSendDataParam(sink), 0);
}

}  // namespace
