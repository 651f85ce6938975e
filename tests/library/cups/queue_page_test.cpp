// A whole page printed to a print queue through libVemraApi's exported stage
// functions, as a client that prints to a queue does: a raw job on the private
// print server's queue, the sink without a stream (the job's request), the
// stage block on eight threads, with QOSendData as the send function or a
// client's own that counts the writes and forwards them to it. The print
// server must get the whole stream: the same records as the same page written
// to a file.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cups/wait_for_job.h"
#include "library/small_page_option.h"
#include "pipeline/scoped_variable.h"
#include "pipeline/stream_walker.h"
#include "vemra/job_options.h"
#include "vemra/page_pipeline.h"
#include "vemra/stream_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kQueue = "RawJobs";
constexpr int kBandLines = 600;

// A page with ink on every line, white under it and bare garment beside it.
Bytes pagePixels(int width, int height) {
  Bytes rgb(static_cast<std::size_t>(width) * height * 3, 255);
  for (int y = 0; y < height; ++y) {
    for (int x = width / 8; x < width - width / 8; ++x) {
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(x * 7 + y);
      p[1] = static_cast<std::uint8_t>(y / 19);
      p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
    }
  }
  return rgb;
}

// Runs the page through the stage functions into sink; the codes of every call.
struct PageCodes {
  int open = 0;
  std::vector<int> bands;
  int endPage = 0;
  int close = 0;
};
PageCodes printPage(void* sink, QOSendDataFunction send, const _VEMRA_OPTION& option) {
  PageCodes codes;
  const PRINT_INFO print = Vemra_OptionToPrintInfo(option);
  const int width = print.platen.width, height = print.platen.height;
  int32_t error = 0;
  void* block = OpenQOImgProcessParam(width, sink, send, &error, print, Vemra_OptionToOutputInfo(option, false));
  codes.open = error;
  if (block == reinterpret_cast<void*>(-1)) return codes;
  const Bytes rgb = pagePixels(width, height);
  for (int first = 0; first < height; first += kBandLines) {
    const int lines = std::min(kBandLines, height - first);
    codes.bands.push_back(QOImgProcess(block, rgb.data() + static_cast<std::size_t>(first) * width * 3,
                                       (std::uint64_t(lines) << 32) | std::uint32_t(width), first, 0, 0));
  }
  codes.endPage = QOEndPage(block, 0);
  codes.close = CloseQOImgProcessParam(block);
  return codes;
}

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The records that do not carry the time of printing: every layer's and the trailer's.
std::vector<std::pair<std::uint16_t, Bytes>> timelessRecords(const vemra::testing::WalkedStream& walked) {
  std::vector<std::pair<std::uint16_t, Bytes>> records;
  for (const auto& layer : walked.layers) {
    for (const auto& r : layer.records) records.emplace_back(r.code, r.body);
  }
  for (const auto& r : walked.trailer) records.emplace_back(r.code, r.body);
  return records;
}

// A client's send function that counts the writes and hands them on.
struct Counting {
  SENDDATA_PARAM* sink = nullptr;
  long calls = 0;
};
int countingSend(const uint8_t* data, int length, void* user, int8_t pad, int destination, int8_t appendTemp) {
  auto& counting = *static_cast<Counting*>(user);
  ++counting.calls;
  return QOSendData(data, length, counting.sink, pad, destination, appendTemp);
}

TEST(QueuePage, AWholePageReachesThePrintQueueFromEightThreads) {
  const char* output = std::getenv("VEMRA_CUPSD_OUTPUT");
  if (output == nullptr) GTEST_SKIP() << "needs the private print server (tests/cups/with-cupsd.sh)";
  const vemra::testing::ScopedVariable threads("VEMRA_THREADS", "8");
  _VEMRA_OPTION option = vemra::testing::smallPageOption("queue page", VEMRA_INK_WHITE_COLOR);
  ASSERT_EQ(Vemra_CheckOption(0, option), 0);
  Vemra_ModifyOption(&option);

  // The same page into a file: what the queue must get.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
  SENDDATA_PARAM* fileSink = OpenSendDataParam(file.get());
  ASSERT_NE(fileSink, nullptr);
  const PageCodes toFile = printPage(fileSink, QOSendData, option);
  ASSERT_EQ(CloseQOSendDataParam(fileSink), 0);
  ASSERT_EQ(toFile.close, 0);
  const auto expected = vemra::testing::walkStream(vemra::testing::readWholeStream(file.get()));
  ASSERT_EQ(expected.error, "");

  for (const bool wrapped : {false, true}) {
    SCOPED_TRACE(wrapped ? "a client's send function around QOSendData" : "QOSendData");
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, kQueue, "queue page", 0, nullptr);
    ASSERT_GT(job, 0) << cupsLastErrorString();
    ASSERT_EQ(cupsStartDocument(CUPS_HTTP_DEFAULT, kQueue, job, "queue page", CUPS_FORMAT_RAW, 1), HTTP_STATUS_CONTINUE);
    SENDDATA_PARAM* queueSink = OpenSendDataParam(nullptr);
    ASSERT_NE(queueSink, nullptr);
    Counting counting{queueSink};
    const PageCodes toQueue =
        wrapped ? printPage(&counting, countingSend, option) : printPage(queueSink, QOSendData, option);
    EXPECT_EQ(CloseQOSendDataParam(queueSink), 0);
    EXPECT_EQ(cupsFinishDocument(CUPS_HTTP_DEFAULT, kQueue), IPP_STATUS_OK) << cupsLastErrorString();
    EXPECT_EQ(toQueue.open, 0);
    for (std::size_t i = 0; i < toQueue.bands.size(); ++i) EXPECT_EQ(toQueue.bands[i], 0) << "band " << i;
    EXPECT_EQ(toQueue.endPage, 0);
    EXPECT_EQ(toQueue.close, 0);
    if (wrapped) {
      EXPECT_GT(counting.calls, 1000);
    }
    ASSERT_EQ(vemra::test::waitForJob(kQueue, job), IPP_JSTATE_COMPLETED);

    const Bytes received = readFile(fs::path(output) / (std::string(kQueue) + "-" + std::to_string(job) + ".prn"));
    const auto walked = vemra::testing::walkStream(received);
    ASSERT_EQ(walked.error, "");
    EXPECT_EQ(walked.size, expected.size);
    EXPECT_TRUE(timelessRecords(walked) == timelessRecords(expected));
  }
}

}  // namespace
