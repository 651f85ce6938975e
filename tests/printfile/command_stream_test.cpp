// The command-level reader and writer of print files: bounds-checked buffer
// access, cutting files into NUL runs, job blocks and records (with every
// short-read code), and the records and zero fill the writer makes itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "printfile/command_stream.h"
#include "printfile/bounded_run.h"
#include "printfile/print_file_builder.h"
#include "printfile/print_file_checker.h"

namespace {

namespace fs = std::filesystem;
using vemra::printfile::CQopCmd;
using vemra::printfile::TByteArray;
using vemra::testing::Bytes;

// Tests the command layer from the bottom up: the byte buffer alone, then the reader on files
// built byte by byte, then the writer by reading back what it put on disk. The fixture hands out
// paths and removes them after each test, so files should be named through path() or fileWith().
// Reader tests mostly go through cutAll(), which turns a file into a list of sizes ending with any
// error code. Writer tests open through openForWriting() and call Close() before they read the
// file, since the stream may still hold bytes back.
class TempFiles : public ::testing::Test {
 protected:
  std::string path(const std::string& name) {
    const auto p = fs::temp_directory_path() / ("vemra-cmd-" + std::to_string(::getpid()) + "-" + name);
    made_.push_back(p);
    return p.string();
  }
  std::string fileWith(const Bytes& bytes) {
    // The number of paths handed out so far makes the name unique, because path() adds one to the
    // list at each call.
    const auto p = path("in" + std::to_string(made_.size()));
    vemra::testing::writeFile(p, bytes);
    return p;
  }
  void TearDown() override {
    for (const auto& p : made_) fs::remove(p);
  }
  std::vector<fs::path> made_;
};

// Opens out on a file of the test's own (the editors hand it a staged file's
// descriptor): 0 or -101.
int openForWriting(CQopCmd& out, const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // A failed open passes -1 on, and OpenDescriptor has to turn that into -101.
  const int r = out.OpenDescriptor(fd);
  // Tests go on writing after this close, so the stream must work on a descriptor of its own.
  if (fd >= 0) ::close(fd);
  return r;
}

TEST(ByteArray, ValuesAreReadOnlyWhollyWithinTheSize) {
  TByteArray a;
  const std::uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  a.Copy(5, bytes);
  // Values are big-endian and must fit whole: with 5 bytes, a double word at 1 covers bytes 1 to
  // 4, while one at 2 would need byte 5 and reads as 0.
  EXPECT_EQ(a.GetDWord(1), 0x3456789Au);  // size - 4: the last four bytes
  EXPECT_EQ(a.GetDWord(2), 0u);           // size - 3: would reach past the size
  EXPECT_EQ(a.GetWord(3), 0x789Au);
  EXPECT_EQ(a.GetWord(4), 0u);
  EXPECT_EQ(a.GetByte(-1), 0u);
  EXPECT_EQ(a.GetByte(5), 0u);
  EXPECT_EQ(a[4], 0x9A);
  EXPECT_EQ(a[7], 0x12);  // outside: the first byte
}

TEST(ByteArray, WritesPastTheSizeAreDroppedAndSizesStayWithinTheCapacity) {
  TByteArray a(16);
  a.SetSize(4);
  a.Clear();
  a.SetDWord(1, 0xFFFFFFFF);  // would reach byte 4
  a.SetWord(2, 0xABCD);
  a.SetByte(-3, 1);
  // The double word was dropped whole, not cut to the bytes that fit. Only the word at 2 landed,
  // which leaves 00 00 AB CD.
  EXPECT_EQ(a.GetDWord(0), 0x0000ABCDu);
  a.SetSize(1000);
  EXPECT_EQ(a.GetSize(), 16);
  a.SetSize(-5);
  EXPECT_EQ(a.GetSize(), 0);
  std::vector<std::uint8_t> big(100, 7);
  a.Copy(100, big.data());
  EXPECT_EQ(a.GetSize(), 16);
}

// One command as the reader should cut it: its length and its head and body sizes.
struct Cut {
  int length;
  int head, body;
};

std::vector<Cut> cutAll(const std::string& path) {
  CQopCmd cmd;
  EXPECT_EQ(cmd.Open(path.c_str()), 0);
  std::vector<Cut> cuts;
  for (;;) {
    const int r = cmd.ReadCommand();
    if (r == 0) {
      EXPECT_EQ(cmd.Head().GetSize() + cmd.Body().GetSize(), 0) << "both buffers empty at the end";
      break;
    }
    // An error code is recorded as the last cut before the loop ends, so callers find it in the
    // last entry; a clean end adds no entry.
    cuts.push_back({r, cmd.Head().GetSize(), cmd.Body().GetSize()});
    if (r < 0) break;
  }
  return cuts;
}

bool operator==(const Cut& a, const Cut& b) { return a.length == b.length && a.head == b.head && a.body == b.body; }
void PrintTo(const Cut& c, std::ostream* os) { *os << "{" << c.length << ", " << c.head << ", " << c.body << "}"; }

using CutFiles = TempFiles;

TEST_F(CutFiles, CommandsAreCutByTheirFirstByte) {
  // These 32 bytes are cut into a marker of 5 and a body of 27. The byte after the marker is the
  // type, and type 10 below has a body of only 11.
  const Bytes start12 = {0x1B, '|', '1', '0', '@', 12, 'P', 0, 0, 0, 0, 0, 0x10, 1, 1, 0,
                         0,    0,   0,   0,   0,   0,  0,   0, 0, 0, 0, 0, 0,    0, 0, 0};
  const Bytes start10 = {0x1B, '|', '1', '0', '@', 10, 'P', 0, 0, 0, 0, 0, 0x10, 1, 1, 0};
  const Bytes end = {0x1B, '|', '1', '0', '$', 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0xB8};
  // The length stands in bytes 4 to 7 of the head, and the body is read up to the next multiple of
  // 4, so 6 takes 8 bytes from the file.
  const Bytes length6 = {'#', '#', 0, 0x56, 0, 0, 0, 6, 0, 5, 0, 0, 0, 0, 0, 0};
  const Bytes length8 = {'#', '#', 0, 0x0B, 0, 0, 0, 8, 1, 0, 0, 0, 0, 0, 0, 0};
  const struct {
    const char* name;
    Bytes bytes;
    std::vector<Cut> cuts;
  } cases[] = {
      {"empty file", {}, {}},
      {"4094 zero bytes", Bytes(4094, 0), {{4094, 4094, 0}}},
      {"zeros then a record", [&] { Bytes b(300, 0); b.insert(b.end(), length8.begin(), length8.end()); return b; }(),
       {{300, 300, 0}, {16, 8, 8}}},
      {"a run longer than the head", Bytes(65536 + 10, 0), {{65536, 65536, 0}, {10, 10, 0}}},
      {"start block of type 12", start12, {{32, 5, 27}}},
      {"start block of type 10", start10, {{16, 5, 11}}},
      {"end block", end, {{16, 5, 11}}},
      {"length 6 reads a body of 8", length6, {{16, 8, 8}}},
      {"length 8 reads a body of 8", length8, {{16, 8, 8}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cutAll(fileWith(c.bytes)), c.cuts) << c.name;
  }
}

TEST_F(CutFiles, ShortCommandsHaveTheirOwnCodes) {
  // Has 5 marker bytes and 13 of body: enough for the 11 of a type 10 block but short of the 27 of
  // type 12, hence -203 and not -202.
  const Bytes start12 = {0x1B, '|', '1', '0', '@', 12, 'P', 0, 0, 0, 0, 0, 0x10, 1, 1, 0, 0, 0};
  const struct {
    const char* name;
    Bytes bytes;
    int code;
  } cases[] = {
      {"marker of 4 bytes", {0x1B, '|', '1', '0'}, -201},
      {"start block with 10 body bytes", {0x1B, '|', '1', '0', '@', 12, 'P', 0, 0, 0, 0, 0, 0x10, 1}, -202},
      {"start block of type 12 with 13 body bytes", start12, -203},
      {"end block with 10 body bytes", {0x1B, '|', '1', '0', '$', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -204},
      {"record head of 7 bytes", {'#', '#', 0, 0x56, 0, 0, 0}, -205},
      {"record body cut short", {'#', '#', 0, 0x56, 0, 0, 0, 8, 0, 1, 0, 0}, -206},
      // Rounded in 32 bits this length would wrap to a body of 0 bytes.
      {"length near 2^32", {'#', '#', 0, 0x65, 0xFF, 0xFF, 0xFF, 0xFE, 1, 2, 3, 4}, -206},
      {"length past the body capacity", {'#', '#', 0, 0x65, 0x7F, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}, -206},
      {"no command byte", {'X', 0, 0, 0}, -301},
  };
  for (const auto& c : cases) {
    const auto cuts = cutAll(fileWith(c.bytes));
    // Taking the last entry of an empty list is undefined, so a file that gave no cut must stop
    // the test here.
    ASSERT_FALSE(cuts.empty()) << c.name;
    EXPECT_EQ(cuts.back().length, c.code) << c.name;
  }
}

TEST_F(CutFiles, APreviewLargerThan64KiBIsOneCommand) {
  // A preview of a large platen can pass 64 KiB; it must not end the edit.
  Bytes record = {'#', '#', 0, 0x65, 0, 0x01, 0x20, 0x01};  // 73729 bytes
  // 73729 rounded up to a multiple of 4 is 73732. The command's size counts those padding bytes,
  // while RecordLength gives the length as stored.
  for (std::size_t i = 0; i < 73732; ++i) record.push_back(static_cast<std::uint8_t>(i));
  CQopCmd in;
  ASSERT_EQ(in.Open(fileWith(record).c_str()), 0);
  EXPECT_EQ(in.ReadCommand(), 8 + 73732);
  EXPECT_EQ(in.Kind(), 0x65);
  EXPECT_EQ(in.RecordLength(), 73729u);
  EXPECT_EQ(in.Body().GetByte(73728), static_cast<std::uint8_t>(73728));
}

TEST_F(CutFiles, ReReadingShrinksTheBufferAndStepsTheStreamBack) {
  CQopCmd in;
  ASSERT_EQ(in.Open(fileWith({1, 2, 3, 4, 5, 6}).c_str()), 0);
  TByteArray buffer;
  EXPECT_EQ(in.ReReadBuff(buffer, 4), 4);
  // The buffer holds 1 to 4 and shrinks to 1 and 2, with the stream stepped back by two. Without
  // that step the last call would go on at 5 and miss 3 and 4.
  EXPECT_EQ(in.ReReadBuff(buffer, 2), 2);
  EXPECT_EQ(in.ReReadBuff(buffer, 2), 2);
  EXPECT_EQ(in.ReReadBuff(buffer, 10), 6);  // the file has only six
  EXPECT_EQ(buffer.GetDWord(2), 0x03040506u);
}

TEST_F(CutFiles, AnInputIsReadNoFurtherThanItsSizeWhenItWasOpened) {
  const Bytes record = {'#', '#', 0, 0x22, 0, 0, 0, 4, 'a', 'b', 'c', 'd'};
  const auto p = fileWith(record);
  CQopCmd in;
  ASSERT_EQ(in.Open(p.c_str()), 0);
  // The file grows after it was opened: another record, then a cut one.
  {
    // The inner block closes this stream, so the added bytes are in the file before the first
    // command is read.
    std::ofstream more(p, std::ios::binary | std::ios::app);
    more.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  }
  EXPECT_EQ(in.ReadCommand(), 12);
  EXPECT_EQ(in.ReadCommand(), 0) << "the file ends where it ended when it was opened";
  EXPECT_EQ(fs::file_size(p), 24u);
}

TEST(CommandFiles, OnlyARegularFileIsReadAndNothingElseIsWaitedOn) {
  const auto folder = fs::temp_directory_path() / ("vemra-cmd-kinds-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const auto fifo = (folder / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), folder.string()}) {
    // Opening a FIFO that has no writer can block for ever, so each open runs in a child. The code
    // is compared out here because a failure noted inside the child would be lost with it.
    const int r = vemra::testing::runBounded([&] {
      CQopCmd in;
      return in.Open(path.c_str());
    });
    EXPECT_EQ(r, -101) << path;
  }
  fs::remove_all(folder);
}

using WrittenFiles = TempFiles;

TEST_F(WrittenFiles, TheWriterMakesCompressionLineNumberAndZeroFill) {
  const auto path = this->path("out");
  CQopCmd out;
  ASSERT_EQ(openForWriting(out, path), 0);
  EXPECT_EQ(out.WriteCompMode(2), 16);
  EXPECT_EQ(out.WriteLineNo(0x1234), 16);
  // Two records of 16 bytes make 32; 2016 zeros reach 2048 and a whole block follows, 4064 in all,
  // for a file of 4096.
  EXPECT_EQ(out.WriteLast(), 2048 - 32 + 2048);
  out.Close();
  Bytes expected = {'#', '#', 0x00, 0x0B, 0, 0, 0, 8, 2, 0, 0, 0, 0, 0, 0, 0,
                    '#', '#', 0x00, 0x56, 0, 0, 0, 8, 0x12, 0x34, 0, 0, 0, 0, 0, 0};
  expected.resize(4096, 0);
  EXPECT_EQ(vemra::testing::readFile(path), expected);
}

TEST_F(WrittenFiles, TheZeroFillEndsOnAMultipleOf2048AndOneBlockMore) {
  const struct {
    std::size_t length, fill;
  } cases[] = {{4096, 2048}, {4097, 4095}, {2047, 2049}, {1, 4095}};
  // The extra block comes even when the data already ends on a boundary: 4096 gets just 2048,
  // while 4097 gets 2047 to reach 6144 and then 2048, so 4095.
  for (const auto& c : cases) {
    const auto path = this->path("fill" + std::to_string(c.length));
    CQopCmd out;
    ASSERT_EQ(openForWriting(out, path), 0);
    TByteArray data;
    data.SetSize(static_cast<std::int64_t>(c.length));
    data.Clear();
    out.WriteBuff(data);
    EXPECT_EQ(out.WriteLast(), static_cast<int>(c.fill)) << c.length;
    out.Close();
    EXPECT_EQ(fs::file_size(path), c.length + c.fill);
  }
}

TEST_F(WrittenFiles, ACommandIsCopiedFromOneFileToAnother) {
  // The length is 5 but the body fills 8 bytes; the copy must keep the three padding bytes, as the
  // 16 returned by the read and the write shows.
  const Bytes record = {'#', '#', 0, 0x22, 0, 0, 0, 5, 'a', 'b', 'c', 'd', 0, 0, 0, 0};
  CQopCmd in, out, held;
  ASSERT_EQ(in.Open(fileWith(record).c_str()), 0);
  const auto path = this->path("copy");
  ASSERT_EQ(openForWriting(out, path), 0);
  ASSERT_EQ(in.ReadCommand(), 16);
  held.Copy(in);
  EXPECT_EQ(out.Write(in), 16);
  EXPECT_EQ(held.Kind(), 0x22);
  out.Close();
  EXPECT_EQ(vemra::testing::readFile(path), record);
}

TEST(CommandFiles, AFileThatCannotBeOpenedIsMinus101) {
  CQopCmd cmd;
  EXPECT_EQ(cmd.Open("/nonexistent/folder/file.qovm"), -101);
  EXPECT_EQ(openForWriting(cmd, "/nonexistent/folder/file.qovm"), -101);
  EXPECT_EQ(cmd.Open(""), -101);
  // Closing is allowed with nothing open and may be repeated; both give 0.
  EXPECT_EQ(cmd.Close(), 0);
  EXPECT_EQ(cmd.Close(), 0);
}

// The descriptor through which this process has the file at path open.
int descriptorOf(const std::string& path) {
  // The links in /proc/self/fd show resolved paths, so the path is resolved as well; a symbolic
  // link in the temporary folder's path would otherwise prevent a match.
  const auto target = fs::canonical(path);
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // A link that cannot be read gives an empty path instead of throwing, and so is passed over.
    if (fs::read_symlink(entry.path(), error) == target) return std::stoi(entry.path().filename().string());
  }
  return -1;
}

TEST_F(WrittenFiles, AStreamThatCannotBeClosedIsAFailedWrite) {
  const auto p = path("unclosable");
  CQopCmd out;
  ASSERT_EQ(openForWriting(out, p), 0);
  // Whole blocks of the file go to it at once and leave the stream's buffer
  // empty, so that closing is the one step left that can fail.
  TByteArray blocks;
  blocks.SetSize(8 * 4096);
  blocks.Clear();
  ASSERT_EQ(out.WriteBuff(blocks), 8 * 4096);
  // The full size on disk before closing proves that no data is waiting in the stream, so the
  // failure seen later can come only from the close.
  ASSERT_EQ(fs::file_size(p), 8u * 4096);
  const int fd = descriptorOf(p);
  ASSERT_GE(fd, 0);
  ::close(fd);  // behind the stream's back: its close now fails
  out.Close();
  EXPECT_TRUE(out.WriteFailed());
}

TEST(CommandFiles, AWriteThatDoesNotFitIsReportedNotIgnored) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  CQopCmd out;
  ASSERT_EQ(openForWriting(out, "/dev/full"), 0);
  TByteArray big;
  big.SetSize(65536);
  big.Clear();
  // This device opens normally but refuses every write for lack of space. Eight writes of 64 KiB
  // force the stream to pass data on, and the failure must still be reported after Close().
  for (int i = 0; i < 8; ++i) out.WriteBuff(big);  // past the stream's buffer
  out.Close();
  EXPECT_TRUE(out.WriteFailed());
}

}  // namespace
