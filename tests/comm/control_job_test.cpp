// Control jobs: padded byte form against hand-written bytes, parsing from
// buffers and streams, the walking forms, and the job-port frame.
#include "comm/control_job.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <streambuf>
#include <thread>

#include "announcing_stream.h"
#include "comm/error.h"
#include "error_code_of.h"
#include "wire_bytes.h"

namespace QzBidi {
namespace {

using test::Bytes;
using test::EndBlock;
using test::Join;
using test::StartBlock;
using test::Zeros;


// Holds control jobs to an exact byte layout, then gives their parsers good, damaged and oversized
// input. Jobs built by requestJob or as RundoJob literals are serialised and compared with
// hand-made bytes, and the same helpers build replies for the buffer, stream and walking parsers.
// A counting source shows how much is read before a refusal, and a socket shows that no byte is
// awaited past a job's end. Refused input must throw code 1006; CodeOf gives 0 when nothing is
// thrown, so silent acceptance fails too.
RundoRequestJob requestJob(std::uint32_t id, std::vector<Command> commands) {
  RundoRequestJob job{{0x0C, 0x43, id}, {}, {0, id}};
  for (auto& c : commands) job.commands.push_back({std::move(c), 1});
  return job;
}

std::istringstream streamOf(const Bytes& b) { return std::istringstream(std::string(b.begin(), b.end())); }

TEST(ControlJob, EmptyJobIsExactlyOneFillUnitWithTheBlocksInPlace) {
  const Bytes bytes = requestJob(0x01020304, {}).Serialize();
  // 2432 zeros, a 32-byte start block (12 bytes set, 20 zero) and a 16-byte end block come to 2480
  // bytes; zeros fill the rest of the 10240. Records go in at offset 2464, between the blocks, and
  // the job id stands in both.
  const Bytes expected = Join({Zeros(2432),
                               {0x1B, 0x7C, 0x31, 0x30, 0x40, 0x0C, 0x43, 0x00, 0x01, 0x02, 0x03, 0x04},
                               Zeros(20),
                               {0x1B, 0x7C, 0x31, 0x30, 0x24, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0},
                               Zeros(10240 - 2480)});
  ASSERT_EQ(bytes.size(), 10240u);
  EXPECT_EQ(bytes, expected);
}

TEST(ControlJob, RecordsAreUnpaddedAndTheFillIsNeverEmpty) {
  // One record with five payload bytes: no alignment after it.
  const Bytes one = requestJob(7, {{0x1B, {5, 1, 2, 3, 4}}}).Serialize();
  // The 13 bytes are an 8-byte record head (##, a two-byte code, a four-byte big-endian length)
  // and five payload bytes. The end block follows at once, at the odd offset 2464 + 13 = 2477.
  const Bytes expected = Join({Zeros(2432), StartBlock(0, 0, 0, 7),
                               {0x23, 0x23, 0x00, 0x1B, 0x00, 0x00, 0x00, 0x05, 5, 1, 2, 3, 4}, EndBlock(0, 0, 0, 7),
                               Zeros(10240 - 2432 - 32 - 13 - 16)});
  EXPECT_EQ(one, expected);

  // 4528 bytes of envelope plus an 8-byte record head plus 15944 payload bytes
  // is 20480 before the fill, which then adds a whole 10240.
  const Bytes big = requestJob(1, {{0x89, Bytes(15944, 0xAA)}}).Serialize();
  // The end block closes at 2432 + 32 + 8 + 15944 + 16 = 18432, so the 4528 above counts 2048
  // bytes more than the leading zeros and the two blocks. The sum, 20480, is already a multiple of
  // 10240 and still grows by one whole unit.
  ASSERT_EQ(big.size(), 30720u);
  EXPECT_EQ(big[20479], 0);
  EXPECT_EQ(big[2464 + 8 + 15943], 0xAA);
  EXPECT_EQ(Bytes(big.begin() + 2464 + 8 + 15944, big.begin() + 2464 + 8 + 15944 + 5),
            (Bytes{0x1B, 0x7C, 0x31, 0x30, 0x24}));
}

TEST(ControlJob, RecordAndBlocksAlone) {
  EXPECT_EQ((Command{0x1234, {}}.Serialize()), (Bytes{0x23, 0x23, 0x12, 0x34, 0, 0, 0, 0}));
  EXPECT_EQ((JobStart{0x0C, 0x43, 258}.Serialize()), StartBlock(0, 0, 1, 2));
  EXPECT_EQ((JobEnd{0, 258}.Serialize()), EndBlock(0, 0, 1, 2));
  EXPECT_EQ(requestJob(1, {{1, {}}, {2, {}}}).RequiredResponseCount(), 2u);
}

TEST(ControlJob, ParsesUnpaddedJobsBackToBackAndSkipsZerosBetweenRecords) {
  // The 0x55 bytes are accepted because they lie between two jobs, where the scan for the next
  // start marker passes over them. A stray byte inside a job, or after the last one, is refused in
  // the malformed cases below.
  const Bytes bytes = Join({StartBlock(0, 0, 0, 9), Zeros(3), {0x23, 0x23, 0x00, 0x30, 0, 0, 0, 2, 0xAB, 0xCD},
                            Zeros(2), {0x23, 0x23, 0x00, 0x06, 0, 0, 0, 0}, Zeros(1), EndBlock(0, 0, 0, 9),
                            {0x55, 0x55}, StartBlock(0, 0, 0, 10), EndBlock(0, 0, 0, 10)});
  const auto jobs = ParseRundoJob(bytes);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].start.id, 9u);
  EXPECT_EQ(jobs[0].start.kind, 0x43);
  ASSERT_EQ(jobs[0].commands.size(), 2u);
  EXPECT_EQ(jobs[0].commands[0], (Command{0x30, {0xAB, 0xCD}}));
  EXPECT_EQ(jobs[0].commands[1], (Command{0x06, {}}));
  EXPECT_EQ(jobs[0].end.id, 9u);
  EXPECT_TRUE(jobs[1].commands.empty());
}

TEST(ControlJob, PaddedReplyJobParsesFromABuffer) {
  // The printer may pad its replies like our requests: trailing zeros are fill.
  const Bytes padded = requestJob(5, {{0x30, Zeros(16)}}).Serialize();
  const auto jobs = ParseRundoJob(padded);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].commands.at(0).payload, Zeros(16));
  // An empty buffer gives an empty list, whereas the 100 zeros in the malformed cases are refused:
  // fill without a job is an error.
  EXPECT_TRUE(ParseRundoJob(Bytes{}).empty());
}

TEST(ControlJob, MalformedInputIsIncorrectResponse) {
  const Bytes start = StartBlock(0, 0, 0, 1);
  const Bytes end = EndBlock(0, 0, 0, 1);
  // The cut blocks have 31 of 32 and 15 of 16 bytes, so an off-by-one in either length check would
  // show. The length 0xFFFFFFFF has just 18 bytes behind it. The wrong end block has its full 16
  // bytes, but its marker ends in 0x40, as a start marker does, instead of 0x24.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"no start marker", Zeros(100)},
      {"start marker cut by the end", {0x00, 0x1B, 0x7C, 0x31}},
      {"start block cut short", Bytes(start.begin(), start.begin() + 31)},
      {"lone #", Join({start, {0x23, 0x24}, end})},
      {"other byte before the end block", Join({start, {0x01}, end})},
      {"record cut in its length", Join({start, {0x23, 0x23, 0x00, 0x01, 0x00}})},
      {"payload longer than the data", Join({start, {0x23, 0x23, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, end})},
      {"end block cut short", Join({start, Bytes(end.begin(), end.begin() + 15)})},
      {"end block without marker", Join({start, {0x1B, 0x7C, 0x31, 0x30, 0x40}, Zeros(11)})},
      {"stray bytes after the last job", Join({start, end, {0x00, 0x07}})},
  };
  for (const auto& [name, bytes] : cases) {
    EXPECT_EQ(test::CodeOf([&input = bytes] { ParseRundoJob(input); }), 1006) << name;
  }
}

TEST(ControlJob, StartMarkerScanRestartsAtTheFailingEscape) {
  // Three partial markers come first: 1B 7C broken by 1B, 1B broken by 1B, and 1B 7C 31 broken by
  // 1B. A breaking 1B may itself begin a marker, so the scan has to try it again as a first byte.
  const Bytes bytes = Join({{0x1B, 0x7C, 0x1B, 0x1B, 0x7C, 0x31, 0x1B}, StartBlock(0, 0, 0, 3), EndBlock(0, 0, 0, 3)});
  EXPECT_EQ(ParseRundoJob(bytes).at(0).start.id, 3u);
}

TEST(ControlJob, StreamReadsPaddedJobsOneAfterAnother) {
  const Bytes two = Join({requestJob(1, {{0x30, {1}}}).Serialize(), requestJob(2, {{0x31, {2}}}).Serialize()});
  auto in = streamOf(two);
  EXPECT_EQ(ParseRundoJob(in).start.id, 1u);
  const RundoJob second = ParseRundoJob(in);
  EXPECT_EQ(second.start.id, 2u);
  EXPECT_EQ(second.commands.at(0), (Command{0x31, {2}}));
  // This form returns exactly one job and has no empty result, so input that ends before a start
  // marker is an error.
  EXPECT_EQ(test::CodeOf([&] { ParseRundoJob(in); }), 1006) << "only fill is left";
}

// One call of the piece callback, flattened for comparison. A null data pointer is kept as
// end_mark, because size 0 alone cannot tell an empty piece from the end of a record.
struct Piece {
  unsigned code;
  bool end_mark;
  std::size_t size;
  std::uint8_t first;
  friend bool operator==(const Piece&, const Piece&) = default;
};

std::vector<Piece> piecesOf(std::uint32_t wanted, const Bytes& bytes, std::size_t* count) {
  std::vector<Piece> pieces;
  auto in = streamOf(bytes);
  *count = WalkRundoJob(wanted, in, PieceCallback([&](unsigned code, const std::uint8_t* data, std::size_t size) {
                          pieces.push_back({code, data == nullptr, size, data && size ? data[0] : std::uint8_t{0}});
                        }));
  return pieces;
}

TEST(ControlJob, PieceWalkHandsPayloadsOverInKilobytePiecesWithEndMarks) {
  Bytes big(2048, 0x11);
  big[1024] = 0x22;
  const Bytes job = RundoJob{{0x0C, 0x43, 4}, {{6, big}, {7, {9, 8, 7, 6, 5}}, {8, {}}}, {0, 4}}.Serialize();
  std::size_t count = 0;
  const auto pieces = piecesOf(4, job, &count);
  // Each payload closes with a piece shorter than 1024 bytes, then the null end mark. So 2048
  // bytes come as 1024, 1024 and 0, five bytes as a single 5, and an empty payload still gives one
  // piece of size 0. The count is of the three records, not the eight calls.
  const std::vector<Piece> expected = {
      {6, false, 1024, 0x11}, {6, false, 1024, 0x22}, {6, false, 0, 0}, {6, true, 0, 0},
      {7, false, 5, 9},       {7, true, 0, 0},        {8, false, 0, 0}, {8, true, 0, 0},
  };
  EXPECT_EQ(pieces, expected);
  EXPECT_EQ(count, 3u);

  EXPECT_TRUE(piecesOf(5, job, &count).empty()) << "another job's records are read but not handed over";
  EXPECT_EQ(count, 0u);
}

TEST(ControlJob, CommandWalkCountsOnlyTheWantedJob) {
  const Bytes job = RundoJob{{0x0C, 0x43, 4}, {{6, {1}}, {7, {2}}}, {0, 4}}.Serialize();
  std::vector<Command> seen;
  auto in = streamOf(job);
  EXPECT_EQ(WalkRundoJob(4, in, CommandCallback([&](const Command& c) { seen.push_back(c); })), 2u);
  EXPECT_EQ(seen.at(1), (Command{7, {2}}));
}

TEST(ControlJob, PieceCutShortKeepsWhatWasHandedOver) {
  const Bytes whole = RundoJob{{0x0C, 0x43, 4}, {{6, Bytes(1500, 1)}}, {0, 4}}.Serialize();
  // The cut leaves 1200 of 1500 payload bytes: the first 1024 have gone to the callback before the
  // remaining 476 turn out to be only 176. A caller can therefore hold pieces of a record whose
  // end mark never comes.
  const Bytes cut(whole.begin(), whole.begin() + 2432 + 32 + 8 + 1200);
  std::size_t pieces = 0;
  auto in = streamOf(cut);
  EXPECT_EQ(test::CodeOf([&] {
              WalkRundoJob(4, in, PieceCallback([&](unsigned, const std::uint8_t*, std::size_t) { ++pieces; }));
            }),
            1006);
  EXPECT_EQ(pieces, 1u);
}

TEST(JobPortFrame, WrapsAndUnwrapsTheJobBytes) {
  EXPECT_EQ(SerializeAsRundoNetworkBidi({1, 2, 3}), (Bytes{0x40, 0x40, 0, 0, 0, 0, 0, 3, 1, 2, 3}));
  // The search steps over 00 and the broken pair 40 41 to the first 40 40. The 9 9 after it is
  // ignored, the length 2 takes 7 8, and the trailing 6 is left out.
  EXPECT_EQ(ParseRundoNetworkBidi(Bytes{0x00, 0x40, 0x41, 0x40, 0x40, 9, 9, 0, 0, 0, 2, 7, 8, 6}), (Bytes{7, 8}));
  const std::vector<std::pair<const char*, Bytes>> bad = {
      {"empty", {}},
      {"no @@", {0x40, 0x41, 0x40}},
      {"ends after @@", {0x40, 0x40}},
      {"shorter than its length", {0x40, 0x40, 0, 0, 0, 0, 0, 3, 1, 2}},
  };
  for (const auto& [name, bytes] : bad) {
    EXPECT_EQ(test::CodeOf([&input = bytes] { ParseRundoNetworkBidi(input); }), 1006) << name;
  }
}

TEST(JobPortFrame, FrameWithTwoPaddedJobsYieldsBoth) {
  const Bytes contents = Join({requestJob(1, {{0x30, {1}}}).Serialize(), requestJob(2, {{0x57, {2}}}).Serialize()});
  const Bytes frame = Join({SerializeAsRundoNetworkBidi(contents), {0x99}});
  auto in = streamOf(frame);
  const auto jobs = ParseRundoNetworkBidi(in);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1].commands.at(0).code, 0x57);
  EXPECT_EQ(in.get(), 0x99) << "the stream is left right after the frame";
}

TEST(JobPortFrame, WalkIsBoundedByTheFrameLength) {
  const Bytes job = RundoJob{{0x0C, 0x43, 3}, {{0x06, {1, 2}}}, {0, 3}}.Serialize();
  // The two 0x40 bytes play the start of a next frame. The walk has to use up the fill behind the
  // end block as well, or the next read would begin inside this frame.
  const Bytes frame = Join({SerializeAsRundoNetworkBidi(job), {0x40, 0x40}});
  auto in = streamOf(frame);
  std::size_t calls = 0;
  EXPECT_EQ(WalkRundoNetworkBidi(3, in, CommandCallback([&](const Command&) { ++calls; })), 1u);
  EXPECT_EQ(calls, 1u);
  EXPECT_EQ(in.get(), 0x40) << "the walk stopped at the frame's end";

  // A frame whose length ends inside the job is malformed.
  Bytes short_frame = SerializeAsRundoNetworkBidi(job);
  short_frame[7] = 0x40;
  short_frame[6] = 0x09;  // length 0x940 = 2368 bytes: inside the leading zeros
  auto in2 = streamOf(short_frame);
  EXPECT_EQ(test::CodeOf([&] { WalkRundoNetworkBidi(3, in2, CommandCallback([](const Command&) {})); }), 1006);
}

// A 32-bit length field, big-endian.
Bytes lengthField(std::uint64_t n) {
  return {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
          static_cast<std::uint8_t>(n)};
}

TEST(ControlJob, CollectedRepliesAreBoundedAtTheirLengthFields) {
  constexpr std::uint64_t kOver = kMaxCollectedReply + 1;
  // Each of two such lengths is within the bound but together they pass it, so the second must be
  // refused on the running total.
  constexpr std::uint64_t kHalf = kMaxCollectedReply / 2 + 1;
  constexpr std::uint64_t kFlood = 0xFFFFFFFFull;
  const auto record = [](std::uint64_t length) { return Join({{0x23, 0x23, 0x00, 0x06}, lengthField(length)}); };
  const Bytes start = Join({Zeros(100), StartBlock(0, 0, 0, 1)});
  const Bytes frame = {0x40, 0x40, 0x00, 0x00};
  using Runs = std::vector<test::AnnouncingStream::Run>;
  struct Case {
    const char* name;
    Runs runs;
    std::uint64_t legitimate;  // what the parser may read before it refuses
    std::function<void(std::istream&)> parse;
  };
  // The limits add up from the heads: 100 zeros, a 32-byte start block and an 8-byte record head
  // make 140, and a frame head adds 8. The pair may also read its first payload and the second
  // head. In the last case the frame's own length equals the bound and passes, so the refusal must
  // come from the record inside.
  const Case cases[] = {
      {"a record past the bound, whole", {{Join({start, record(kOver)}), kFlood}}, 140,
       [](std::istream& in) { ParseRundoJob(in); }},
      {"a record past the bound, walked", {{Join({start, record(kOver)}), kFlood}}, 140,
       [](std::istream& in) { WalkRundoJob(1, in, CommandCallback([](const Command&) {})); }},
      {"two records that pass it together", {{Join({start, record(kHalf)}), kHalf}, {record(kHalf), kFlood}},
       140 + kHalf + 8, [](std::istream& in) { ParseRundoJob(in); }},
      {"a frame past the bound", {{Join({frame, lengthField(kOver), start}), kFlood}}, 8,
       [](std::istream& in) { ParseRundoNetworkBidi(in); }},
      {"a record past the bound in a frame", {{Join({frame, lengthField(kMaxCollectedReply), start, record(kOver)}), kFlood}},
       148, [](std::istream& in) { ParseRundoNetworkBidi(in); }},
  };
  for (const Case& c : cases) {
    test::AnnouncingStream source(c.runs);
    std::istream in(&source);
    EXPECT_EQ(test::CodeOf([&] { c.parse(in); }), 1006) << c.name;
    EXPECT_LE(source.served(), c.legitimate + 4096) << c.name << ": refused before the announced bytes were read";
  }
}

// Reads a socket through a small buffer, as the job client does; a read that
// finds nothing within two seconds ends the stream.
class SocketBuffer : public std::streambuf {
 public:
  explicit SocketBuffer(int fd) : fd_(fd) {}

 protected:
  // Runs when the buffered bytes are used up. read() returns whatever has arrived, up to 512
  // bytes, without waiting for a full buffer; an error or a closed peer ends the stream just as a
  // time-out does.
  int_type underflow() override {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) return traits_type::eof();
    const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + n);
    // to_int_type keeps a 0xFF byte from being taken for eof.
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  int fd_;
  char buffer_[512];
};

TEST(ControlJob, StreamParseReturnsAsSoonAsTheEndBlockArrives) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  // An unpadded reply job: nothing follows its end block, and the writer keeps
  // its end open, so one byte asked for too many would wait for the time-out.
  const Bytes reply = Join({Zeros(10), StartBlock(0, 0, 0, 8), {0x23, 0x23, 0x00, 0x30}, {0, 0, 0, 4, 0, 0, 0, 0},
                            EndBlock(0, 0, 0, 8)});
  // The 70 bytes fit the 512-byte buffer, so one underflow can serve the whole job. Asking for
  // another byte would poll again for 2000 ms, well over the 1000 allowed below.
  ASSERT_EQ(::write(fds[1], reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
  SocketBuffer buffer(fds[0]);
  std::istream in(&buffer);
  const auto began = std::chrono::steady_clock::now();
  const RundoJob job = ParseRundoJob(in);
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(job.commands.at(0).code, 0x30);
  EXPECT_LT(took, std::chrono::milliseconds(1000));
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace QzBidi
