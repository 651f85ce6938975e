// Delivery through the private print server: raw jobs on a socket queue whose
// test backend keeps each job's bytes, and file output for the viewer into a
// cache folder of the test's own, with the viewer in a process table of the
// test's own.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "cups/raw_queue.h"
#include "pipeline/stream/output_sink.h"
#include "pipeline/delivery/print_delivery.h"
#include "pipeline/viewer_process_table.h"
#include "vemra/delivery.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using vemra::test::kRawQueue;
using vemra::test::newestJobState;
using vemra::test::RawQueue;
constexpr const char* kFileQueue = "Vemra_FileOutput";

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A print file of the stream's shape: leading zeros, start block, a few header
// records with the job name, an end block and a zero fill of its own.
Bytes samplePrintFile() {
  Bytes f(2432, 0);
  const Bytes start = {0x1B, 0x7C, 0x31, 0x30, 0x40, 0x0C, 0x50, 0, 1, 2, 3, 4, 16, 1, 1, 2};
  f.insert(f.end(), start.begin(), start.end());
  f.insert(f.end(), 16, 0);
  const Bytes records = {'#', '#', 0x00, 0x6F, 0, 0, 0, 4, 0, 0, 0, 0,
                         '#', '#', 0x00, 0x05, 0, 0, 0, 8, 0, 1, 0, 0, 0, 0, 0, 0,
                         '#', '#', 0x00, 0x22, 0, 0, 0, 6, 's', 'h', 'i', 'r', 't', 0, 0, 0,
                         '#', '#', 0x00, 0x08, 0, 0, 0, 8, 1, 0, 0, 0, 0, 0, 0, 0};
  f.insert(f.end(), records.begin(), records.end());
  for (int i = 0; i < 3000; ++i) f.push_back(static_cast<std::uint8_t>(i * 13 + 1));
  const Bytes end = {0x1B, 0x7C, 0x31, 0x30, 0x24, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 152};
  f.insert(f.end(), end.begin(), end.end());
  f.resize((f.size() + 2047) / 2048 * 2048 + 2048, 0);
  return f;
}

class Delivery : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!queue_.available()) GTEST_SKIP() << "needs the private print server (tests/cups/with-cupsd.sh)";
    folder_ = fs::temp_directory_path() / ("vemra-delivery-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    cache_ = folder_ / "cache";
    ::setenv("VEMRA_CACHE_DIR", cache_.c_str(), 1);
    processes_.emplace(folder_);  // no viewer runs until a test starts one
  }
  void TearDown() override {
    processes_.reset();
    ::unsetenv("VEMRA_CACHE_DIR");
    if (!folder_.empty()) fs::remove_all(folder_);
  }
  std::vector<fs::path> cacheFiles() const {
    std::vector<fs::path> files;
    if (!fs::exists(cache_)) return files;
    for (const auto& entry : fs::directory_iterator(cache_)) files.push_back(entry.path());
    return files;
  }

  RawQueue queue_;
  fs::path folder_, cache_;
  std::optional<vemra::testing::ViewerProcessTable> processes_;
};

TEST_F(Delivery, SendFileWithNameSendsTheFileUnchanged) {
  const auto file = samplePrintFile();
  Bytes big(40960 * 2 + 1);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i % 253);
  for (const auto& bytes : {file, big}) {
    writeFile(folder_ / "plain.qovm", bytes);
    ASSERT_EQ(QZX_SendFileWithName(kRawQueue, (folder_ / "plain.qovm").c_str(), "plain"), 0);
    const auto job = queue_.nextJob();
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(*job, bytes);
  }
}

TEST_F(Delivery, SendFileModifiedInsertsTheRecordsAfterTheJobName) {
  const auto file = samplePrintFile();
  writeFile(folder_ / "tee.qovm", file);
  ASSERT_EQ(QZX_SendFileModified(kRawQueue, (folder_ / "tee.qovm").c_str(), 7, false), 0);
  const auto job = queue_.nextJob();
  ASSERT_TRUE(job.has_value());
  const std::size_t nameEnd = 2432 + 32 + 12 + 16 + 16;
  const Bytes nameRecord = {'#', '#', 0x00, 0x21, 0, 0, 0, 8, 't', 'e', 'e', '.', 'q', 'o', 'v', 'm'};
  const Bytes optionRecord = {'#', '#', 0x00, 0x8D, 0, 0, 0, 8, 7, 0, 0, 0, 0, 0, 0, 0};
  const std::size_t blockSize = nameRecord.size() + 8 + 64 + optionRecord.size();
  ASSERT_EQ(job->size() % 10240, 0u);
  ASSERT_GE(job->size(), file.size());
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + nameEnd, job->begin()));
  auto at = job->begin() + nameEnd;
  EXPECT_TRUE(std::equal(nameRecord.begin(), nameRecord.end(), at));
  at += static_cast<std::ptrdiff_t>(nameRecord.size());
  EXPECT_EQ(Bytes(at, at + 8), (Bytes{'#', '#', 0x00, 0x75, 0, 0, 0, 64}));
  EXPECT_EQ(at[8], 1);       // operating-system version kind
  EXPECT_EQ(at[8 + 58], 1);  // marker
  at += 8 + 64;
  EXPECT_TRUE(std::equal(optionRecord.begin(), optionRecord.end(), at));
  // The rest of the file follows; its zero fill made room for the block.
  const std::size_t dataEnd = 2432 + 32 + 12 + 16 + 16 + 16 + 3000 + 16;
  EXPECT_TRUE(std::equal(file.begin() + nameEnd, file.begin() + dataEnd, job->begin() + nameEnd + blockSize));
  EXPECT_TRUE(std::all_of(job->begin() + dataEnd + blockSize, job->end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(job->size(), file.size() % 10240 ? (file.size() / 10240 + 2) * 10240 : file.size());
}

TEST_F(Delivery, UnknownQueuesAndMissingFilesGiveTheirCodes) {
  EXPECT_EQ(QZPrintData("NoSuchQueue", "/nonexistent", "x"), -1801);
  EXPECT_EQ(QZX_SendFileWithName(kRawQueue, (folder_ / "missing.qovm").c_str(), "missing"), -1);
  EXPECT_EQ(QZX_SendResource(kRawQueue, "no-such-resource"), -1);
  EXPECT_EQ(QZPrintData_AJD(kRawQueue, (folder_ / "missing.qovm").c_str(), 0), -1801);
  // The jobs given up leave nothing waiting that would hold up the queue.
  const Bytes bytes = {1, 2, 3, 4};
  writeFile(folder_ / "after.qovm", bytes);
  ASSERT_EQ(QZX_SendFileWithName(kRawQueue, (folder_ / "after.qovm").c_str(), "after"), 0);
  const auto job = queue_.nextJob();
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(*job, bytes);
}

TEST_F(Delivery, ResourcesAreSentWhole) {
  const auto file = samplePrintFile();
  fs::create_directories(folder_ / "res" / "vemra");
  writeFile(folder_ / "res" / "vemra" / "nozzle.qovm", file);
  ::setenv("VEMRA_RESOURCE_DIR", (folder_ / "res").c_str(), 1);
  EXPECT_EQ(QZX_SendResource(kRawQueue, "nozzle"), 0);
  ::unsetenv("VEMRA_RESOURCE_DIR");
  const auto job = queue_.nextJob();
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(*job, file);
}

TEST_F(Delivery, ASinkWithoutAStreamWritesToTheCurrentPrintQueueRequest) {
  vemra::pipeline::CSendPrn job;
  ASSERT_EQ(job.Open(kRawQueue, "sink"), 0);
  auto* sink = vemra::pipeline::OpenSendDataParam(nullptr);
  ASSERT_NE(sink, nullptr);
  const Bytes head = {'#', '#', 0x00, 0x56, 0, 0, 0, 2};
  const Bytes body = {0x12, 0x34};
  ASSERT_EQ(vemra::pipeline::QOSendData(head.data(), 8, sink, 0, 0, 0), 0);
  ASSERT_EQ(vemra::pipeline::QOSendData(body.data(), 2, sink, 1, 0, 0), 0);
  ASSERT_EQ(vemra::pipeline::QOSendData(body.data(), 2, sink, 1, 2, 0), 0);  // parked, then appended
  ASSERT_EQ(vemra::pipeline::QOSendData(nullptr, 0, sink, 0, 2, 1), 0);
  vemra::pipeline::CloseQOSendDataParam(sink);
  ASSERT_EQ(job.Close(), 0);
  const auto captured = queue_.nextJob();
  ASSERT_TRUE(captured.has_value());
  EXPECT_EQ(*captured, (Bytes{'#', '#', 0x00, 0x56, 0, 0, 0, 2, 0x12, 0x34, 0, 0, 0x12, 0x34, 0, 0}));
}

TEST_F(Delivery, FileOutputNeedsTheViewerAndLeavesNoFileWithoutIt) {
  const auto file = samplePrintFile();
  writeFile(folder_ / "tee.qovm", file);
  EXPECT_EQ(QZX_SendFileModified(kFileQueue, (folder_ / "tee.qovm").c_str(), 0, false), -99);
  EXPECT_EQ(QZPrintData(kFileQueue, (folder_ / "tee.qovm").c_str(), "tee"), -1407);
  EXPECT_TRUE(cacheFiles().empty());
}

TEST_F(Delivery, FileOutputWritesAPrintFileOfMode0777ForTheViewer) {
  const auto file = samplePrintFile();
  writeFile(folder_ / "tee.qovm", file);
  processes_->startViewer();
  ASSERT_EQ(QZPrintData(kFileQueue, (folder_ / "tee.qovm").c_str(), "tee"), 0);
  ASSERT_EQ(QZX_SendFileModified(kFileQueue, (folder_ / "tee.qovm").c_str(), 0, false), 0);
  const auto files = cacheFiles();
  ASSERT_EQ(files.size(), 2u);  // the second name is bumped, not overwritten
  bool exact = false;
  for (const auto& path : files) {
    EXPECT_EQ(path.extension(), ".qovm");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0777u);
    if (readFile(path) == file) exact = true;
  }
  EXPECT_TRUE(exact);
  // A missing file after opening the destination leaves no partial print file.
  EXPECT_EQ(QZX_SendFileWithName(kFileQueue, (folder_ / "missing.qovm").c_str(), "m"), -1);
  EXPECT_EQ(cacheFiles().size(), 2u);
}

// Only an explicit, successful Close delivers: a sender dropped after a
// failure, or opened again, leaves no print file for the viewer.
TEST_F(Delivery, ASenderDroppedOrReopenedLeavesNoPrintFile) {
  processes_->startViewer();
  const Bytes part(5000, 0x5A);
  {
    vemra::pipeline::CSendPrn sender;
    ASSERT_EQ(sender.Open(kFileQueue, "cut"), 0);
    ASSERT_EQ(sender.Write(part.data(), part.size()), 0);
  }
  EXPECT_TRUE(cacheFiles().empty());
  vemra::pipeline::CSendPrn sender;
  ASSERT_EQ(sender.Open(kFileQueue, "first"), 0);
  ASSERT_EQ(sender.Write(part.data(), part.size()), 0);
  ASSERT_EQ(sender.Open(kFileQueue, "second"), 0);
  EXPECT_EQ(cacheFiles().size(), 1u);  // the second's own file, not yet published
  ASSERT_EQ(sender.Write(part.data(), part.size()), 0);
  ASSERT_EQ(sender.Close(), 0);
  const auto files = cacheFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(readFile(files[0]), part);
}

// A raw job that fails after it was opened is cancelled, so that the printer
// never gets the part that was sent.
TEST_F(Delivery, AJobCutShortIsCancelledNotPrinted) {
  EXPECT_EQ(QZX_SendResource(kRawQueue, "no-such-resource"), -1);
  EXPECT_EQ(newestJobState(kRawQueue), IPP_JSTATE_CANCELED);
  {
    vemra::pipeline::CSendPrn sender;
    ASSERT_EQ(sender.Open(kRawQueue, "dropped"), 0);
    const Bytes part(3000, 0x33);
    ASSERT_EQ(sender.Write(part.data(), part.size()), 0);
  }
  EXPECT_EQ(newestJobState(kRawQueue), IPP_JSTATE_CANCELED);
}

}  // namespace
