// The output sink: padding per destination, temporary streams appended whole
// (also when longer than one 2048-byte chunk) and closed, and its codes.
#include "pipeline/stream/output_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pipeline/stream_walker.h"

namespace vemra::pipeline {
namespace {

using Bytes = std::vector<std::uint8_t>;

using vemra::testing::readWholeStream;

class Sink : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::tmpfile();
    sink_ = OpenSendDataParam(file_);
    ASSERT_NE(sink_, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(CloseQOSendDataParam(sink_), 0);
    std::fclose(file_);
  }
  int send(const Bytes& data, bool pad, int destination) {
    return QOSendData(data.data(), static_cast<int>(data.size()), sink_, pad ? 1 : 0, destination, 0);
  }
  std::FILE* file_ = nullptr;
  SENDDATA_PARAM* sink_ = nullptr;
};

TEST_F(Sink, PadsAHeadAndItsDataTogether) {
  ASSERT_EQ(send(Bytes(12, 0xAA), false, 0), 0);
  ASSERT_EQ(send({1, 2, 3, 4, 5}, true, 0), 0);
  ASSERT_EQ(send({9}, false, 0), 0);
  ASSERT_EQ(send({}, true, 0), 0);
  Bytes expected(12, 0xAA);
  expected.insert(expected.end(), {1, 2, 3, 4, 5, 0, 0, 0, 9, 0, 0, 0});
  EXPECT_EQ(readWholeStream(file_), expected);
}

TEST_F(Sink, TemporaryStreamsAreAppendedInTheOrderAskedAndClosed) {
  Bytes layer1(5000);
  for (std::size_t i = 0; i < layer1.size(); ++i) layer1[i] = static_cast<std::uint8_t>(i % 251 + 1);
  ASSERT_EQ(send({7, 7, 7, 7}, true, 0), 0);
  ASSERT_EQ(send({2, 2}, true, 2), 0);  // stream 2 is padded on its own
  ASSERT_EQ(send(layer1, true, 1), 0);
  ASSERT_EQ(send({4}, true, 4), 0);
  ASSERT_EQ(QOSendData(nullptr, 0, sink_, 0, 1, 1), 0);
  ASSERT_EQ(QOSendData(nullptr, 0, sink_, 0, 2, 1), 0);
  ASSERT_EQ(QOSendData(nullptr, 0, sink_, 0, 4, 1), 0);
  Bytes expected = {7, 7, 7, 7};
  expected.insert(expected.end(), layer1.begin(), layer1.end());
  expected.insert(expected.end(), {2, 2, 0, 0, 4, 0, 0, 0});
  EXPECT_EQ(readWholeStream(file_), expected);
  // An appended stream is gone.
  EXPECT_EQ(QOSendData(nullptr, 0, sink_, 0, 1, 1), -495);
  EXPECT_EQ(send({1}, true, 1), -494);
}

// A temporary stream that cannot be read back must not go out cut short as if
// it had ended.
TEST_F(Sink, ATemporaryStreamThatCannotBeReadBackFailsTheAppend) {
  ASSERT_EQ(send(Bytes(3000, 5), true, 1), 0);
  // The stream's descriptor now names a file open for writing only.
  const int writeOnly = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writeOnly, 0);
  ASSERT_GE(::dup2(writeOnly, ::fileno(sink_->temps[0].get())), 0);
  ::close(writeOnly);
  EXPECT_EQ(QOSendData(nullptr, 0, sink_, 0, 1, 1), -492);
}

// A layer parked in a temporary stream that could not take it (a full disk:
// the bytes sat in the stream's buffer until the append flushed them) must not
// go out cut short as if it had ended.
TEST_F(Sink, ATemporaryStreamThatCouldNotBeWrittenFailsTheAppend) {
  // The stream has room for 64 bytes only, and buffers more than that.
  char room[64];
  std::FILE* small = ::fmemopen(room, sizeof room, "w+");
  ASSERT_NE(small, nullptr);
  sink_->temps[0].reset(small);
  ASSERT_EQ(send(Bytes(3000, 5), true, 1), 0);
  ASSERT_EQ(send({7, 7, 7, 7}, true, 0), 0);
  EXPECT_EQ(QOSendData(nullptr, 0, sink_, 0, 1, 1), QO_SINK_APPEND_READ_FAILED);
  EXPECT_EQ(readWholeStream(file_), (Bytes{7, 7, 7, 7}));
}

// The sink keeps the system's reason for its first failure, and where it
// happened, for the job's report.
TEST_F(Sink, AFailureKeepsTheSystemsReason) {
  // A stream on a full disk, which takes the bytes into its buffer.
  std::FILE* full = std::fopen("/dev/full", "w+");
  ASSERT_NE(full, nullptr);
  sink_->temps[1].reset(full);
  ASSERT_EQ(send(Bytes(3000, 5), true, 2), 0);
  EXPECT_FALSE(sink_->failure.failed);
  EXPECT_EQ(QOSendData(nullptr, 0, sink_, 0, 2, 1), QO_SINK_APPEND_READ_FAILED);
  EXPECT_TRUE(sink_->failure.failed);
  EXPECT_EQ(sink_->failure.error, ENOSPC);
  EXPECT_TRUE(sink_->failure.temporary);

  std::FILE* output = std::fopen("/dev/full", "wb");
  ASSERT_NE(output, nullptr);
  std::setvbuf(output, nullptr, _IONBF, 0);
  SENDDATA_PARAM* sink = OpenSendDataParam(output);
  ASSERT_NE(sink, nullptr);
  const Bytes data(16, 1);
  EXPECT_EQ(QOSendData(data.data(), 16, sink, 1, 0, 0), QO_SINK_NO_SINK);
  EXPECT_TRUE(sink->failure.failed);
  EXPECT_EQ(sink->failure.error, ENOSPC);
  EXPECT_FALSE(sink->failure.temporary);
  CloseQOSendDataParam(sink);
  std::fclose(output);
}

// Temporary streams are unnamed files in $TMPDIR, which the print system
// gives its filters; a missing folder makes no sink and says why.
TEST(SinkTemporaryStreams, AreUnnamedFilesInTheTemporaryFolder) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vemra-sink-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  ::setenv("TMPDIR", folder.c_str(), 1);
  SENDDATA_PARAM* sink = OpenSendDataParam(stdout);
  ASSERT_NE(sink, nullptr);
  for (const auto& temp : sink->temps) {
    char target[4096] = {};
    const std::string self = "/proc/self/fd/" + std::to_string(::fileno(temp.get()));
    ASSERT_GT(::readlink(self.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target).rfind(folder.string() + "/", 0), 0u) << target;
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  CloseQOSendDataParam(sink);

  ::setenv("TMPDIR", (folder / "missing").c_str(), 1);
  errno = 0;
  EXPECT_EQ(OpenSendDataParam(stdout), nullptr);
  EXPECT_EQ(errno, ENOENT);
  if (before) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  std::filesystem::remove_all(folder);
}

TEST_F(Sink, RefusesUnknownDestinations) {
  EXPECT_EQ(send({1}, true, 5), -494);
  EXPECT_EQ(send({1}, true, -1), -494);
  EXPECT_EQ(QOSendData(nullptr, 0, sink_, 0, 0, 1), -495);
  EXPECT_EQ(QOSendData(nullptr, 0, sink_, 0, 5, 1), -495);
  EXPECT_EQ(CloseQOSendDataParam(nullptr), -2);
}

TEST(SinkOutput, AShortWriteIsReported) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  auto* sink = OpenSendDataParam(full);
  const Bytes data(16, 1);
  EXPECT_EQ(QOSendData(data.data(), 16, sink, 1, 0, 0), -401);
  ASSERT_EQ(QOSendData(data.data(), 16, sink, 1, 3, 0), 0);
  EXPECT_EQ(QOSendData(nullptr, 0, sink, 0, 3, 1), -493);
  CloseQOSendDataParam(sink);
  std::fclose(full);
}

// An unbuffered stream whose write fails tries the bytes again one by one and
// may say all were taken: the stream's error flag is what tells the write failed.
TEST(SinkOutput, AWriteTheStreamFailedIsReportedAlthoughItTookTheLength) {
  struct Refusing {
    int calls = 0;
  } refusing;
  const auto write = [](void* user, const char*, std::size_t size) -> ssize_t {
    auto& r = *static_cast<Refusing*>(user);
    if (++r.calls == 1) {
      errno = ENOSPC;
      return -1;
    }
    return static_cast<ssize_t>(size);
  };
  std::FILE* stream = ::fopencookie(&refusing, "w", {nullptr, write, nullptr, nullptr});
  ASSERT_NE(stream, nullptr);
  std::setvbuf(stream, nullptr, _IONBF, 0);
  SENDDATA_PARAM* sink = OpenSendDataParam(stream);
  const std::uint8_t data[16] = {};
  EXPECT_EQ(QOSendData(data, sizeof data, sink, 0, 0, 0), QO_SINK_NO_SINK);
  EXPECT_GT(refusing.calls, 1);  // the stream did try again
  CloseQOSendDataParam(sink);
  std::fclose(stream);
}

}  // namespace
}  // namespace vemra::pipeline
