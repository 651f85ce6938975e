// Delivery without a print server: the inserted records against bytes written
// by hand, the modified copy's placement and zero fill, resources and codes.
#include "pipeline/delivery/print_delivery.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace vemra::pipeline {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins the pieces in the order given, so an expected byte string can be written one record or
// field at a time.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The bytes run 1 to 64 with no zero and no repeat, so a record body that is shifted, cut or
// padded by even one byte fails the comparison.
std::array<std::uint8_t, 64> computer() {
  std::array<std::uint8_t, 64> c{};
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<std::uint8_t>(i + 1);
  return c;
}

TEST(InsertedRecords, NameEnvironmentAndOptionRecords) {
  const auto c = computer();
  // Each record is "##", a two-byte code, a four-byte length with the high byte first, then the
  // body. The name's length says 6 while its body takes 8 bytes, since two zeros pad it and are
  // not counted. The option record carries the option byte 5 first in an 8-byte body.
  const Bytes expected = cat({{'#', '#', 0x00, 0x21, 0, 0, 0, 6, 'a', '.', 'q', 'o', 'v', 'm', 0, 0},
                              {'#', '#', 0x00, 0x75, 0, 0, 0, 64},
                              Bytes(c.begin(), c.end()),
                              {'#', '#', 0x00, 0x8D, 0, 0, 0, 8, 0x05, 0, 0, 0, 0, 0, 0, 0}});
  EXPECT_EQ(insertedRecords("a.qovm", c, 5), expected);
  // No option record for option byte 0; a name longer than 128 bytes is cut.
  const auto noOption = insertedRecords(std::string(200, 'x'), c, 0);
  // An 8-byte head and 128 name bytes, then an 8-byte head and 64 environment bytes, make 208.
  // Nothing is left over for an option record.
  ASSERT_EQ(noOption.size(), 8u + 128 + 8 + 64);
  // Byte 7 is the low byte of the name record's length, so the length gives the cut size, not the
  // 200 characters passed in.
  EXPECT_EQ(noOption[7], 128);
}

// Answers with constants so that the whole computer record can be compared byte for byte on any
// host.
class FixedComputer final : public EnvironmentSource {
 public:
  std::int32_t GetBundleVersion() override { return 0; }
  std::int32_t GetDylibVersion(long) override { return 0; }
  platform::OsVersion GetOSVersion() override { return {6, 1, 0}; }
  std::string GetCpuID() override { return "Test CPU"; }
  platform::HostMemory GetMemory() override { return {16000, 8000, 12000}; }
};

TEST(ComputerRecord, MemoryIsLittleEndianAndMarked) {
  FixedComputer computer;
  const auto body = computerRecordBody(computer);
  Bytes expected = {1, 6, 1, 0, 'T', 'e', 's', 't', ' ', 'C', 'P', 'U'};
  // The CPU name starts at offset 4 and zeros fill the rest up to offset 52, where the memory
  // figures begin.
  expected.resize(52, 0);
  // 16000 is 0x3E80 and is stored as 80 3E; 8000 gives 40 1F and 12000 gives E0 2E. These six
  // bytes end at offset 58, where the mark 1 stands.
  expected.insert(expected.end(), {0x80, 0x3E, 0x40, 0x1F, 0xE0, 0x2E, 1, 0, 0, 0, 0, 0});
  EXPECT_EQ(Bytes(body.begin(), body.end()), expected);
  // Only the mark is compared, because the other bytes depend on the machine that runs the test.
  EXPECT_EQ(computerRecordBody()[58], 1);  // the host's, marked the same way
}

// A small print file: data, a job-name record, more data, and a zero fill.
struct PrintFile {
  Bytes bytes;
  std::size_t nameRecordEnd = 0;  // where the inserted block goes
};
// The distinct fillers 0x11 and 0x22 show which side of the record a byte came from. The name
// record has length 5 but occupies 16 bytes, 8 of head and 8 of padded body, so nameRecordEnd lies
// after the padding and not after the fifth body byte.
PrintFile printFile(std::size_t before, std::size_t after, std::size_t fill) {
  PrintFile f;
  f.bytes.assign(before, 0x11);
  const Bytes name = {'#', '#', 0x00, 0x22, 0, 0, 0, 5, 'j', 'o', 'b', '!', 0, 0, 0, 0};
  f.bytes.insert(f.bytes.end(), name.begin(), name.end());
  f.nameRecordEnd = f.bytes.size();
  f.bytes.insert(f.bytes.end(), after, 0x22);
  f.bytes.insert(f.bytes.end(), fill, 0);
  return f;
}

// The temporary file disappears when it is closed, so the caller must call fclose. Without the
// rewind, reading would start at the end of the bytes just written.
std::FILE* memoryFile(const Bytes& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

struct Copy {
  Bytes out;
  std::vector<std::size_t> writes;
};
Copy copy(const Bytes& file, const Bytes& block, bool append) {
  Copy c;
  std::FILE* in = memoryFile(file);
  // The callback stands in for the sender: it collects each piece in order and returns 0 so that
  // the copy goes on.
  const int r = copyWithInsertedRecords(in, block, append, [&c](std::span<const std::uint8_t> b) {
    c.out.insert(c.out.end(), b.begin(), b.end());
    c.writes.push_back(b.size());
    return 0;
  });
  std::fclose(in);
  EXPECT_EQ(r, 0);
  return c;
}

TEST(ModifiedCopy, InsertsAfterTheJobNameRecordAndAbsorbsTheFill) {
  const Bytes block(24, 0xBB);
  // 20480 bytes: a multiple of 10240, so the output keeps the file's size.
  const auto f = printFile(3000, 10000, 20480 - 3000 - 16 - 10000);
  const auto c = copy(f.bytes, block, false);
  Bytes expected(f.bytes.begin(), f.bytes.begin() + static_cast<std::ptrdiff_t>(f.nameRecordEnd));
  expected.insert(expected.end(), block.begin(), block.end());
  expected.insert(expected.end(), f.bytes.begin() + static_cast<std::ptrdiff_t>(f.nameRecordEnd),
                  f.bytes.begin() + 13016);
  // Data ends at 13016 and the 24 block bytes move that to 13040, so the zero fill shrinks from
  // 7464 to 7440 bytes and the total stays 20480.
  expected.resize(20480, 0);
  EXPECT_EQ(c.out, expected);
  // A size that is not a multiple: up to the next multiple plus 10240.
  const auto g = printFile(100, 100, 5000);
  // The file has 100 + 16 + 100 + 5000 = 5216 bytes; the next multiple is 10240, and 10240 more
  // gives 20480.
  EXPECT_EQ(copy(g.bytes, block, false).out.size(), 20480u);
}

TEST(ModifiedCopy, FindsARecordHeadSplitAcrossChunks) {
  const Bytes block(8, 0xBB);
  const auto f = printFile(kDeliveryChunk - 2, 50, 4000);  // "##" ends one chunk, "00 22" starts the next
  const auto c = copy(f.bytes, block, false);
  // Guards the iterators and the index below, which reach up to nameRecordEnd + 8.
  ASSERT_GT(c.out.size(), f.nameRecordEnd + 8);
  EXPECT_EQ(Bytes(c.out.begin() + static_cast<std::ptrdiff_t>(f.nameRecordEnd),
                  c.out.begin() + static_cast<std::ptrdiff_t>(f.nameRecordEnd + 8)),
            block);
  EXPECT_EQ(c.out[f.nameRecordEnd + 8], 0x22);
}

TEST(ModifiedCopy, NeverDropsDataWhenTheFillIsTooSmall) {
  const Bytes block(200, 0xBB);
  // 10240 bytes with only 40 zero bytes at the end: the output grows.
  const auto f = printFile(5000, 10240 - 5000 - 16 - 40, 40);
  ASSERT_EQ(f.bytes.size(), 10240u);
  const auto c = copy(f.bytes, block, false);
  // The data is 10200 bytes and the block 200, together 10400, which no longer fits in 10240. The
  // expected size is the next multiple, 20480, plus 10240.
  EXPECT_EQ(c.out.size(), 30720u);
  // The size alone could hide lost data behind zero padding, so the filler bytes themselves are
  // counted.
  EXPECT_EQ(std::count(c.out.begin(), c.out.end(), 0x22), 10240 - 5000 - 16 - 40 + 1);  // and the record code
  EXPECT_EQ(std::count(c.out.begin(), c.out.end(), 0xBB), 200);
}

TEST(ModifiedCopy, AppendKeepsTheFileWholeAndAddsTheBlockAfterIt) {
  const Bytes block(16, 0xBB);
  const auto f = printFile(100, 100, 10240 - 216);
  const auto c = copy(f.bytes, block, true);
  ASSERT_EQ(c.out.size(), 10240u + 20480);  // a multiple already: plus 20480
  // The comparison covers the trailing zeros too: in append mode the fill is not absorbed, and the
  // block starts at 10240, the old end of the file.
  EXPECT_TRUE(std::equal(f.bytes.begin(), f.bytes.end(), c.out.begin()));
  EXPECT_EQ(Bytes(c.out.begin() + 10240, c.out.begin() + 10256), block);
  const auto g = printFile(100, 100, 500);
  EXPECT_EQ(copy(g.bytes, block, true).out.size(), 20480u);
}

TEST(ModifiedCopy, WithoutAJobNameRecordTheBlockFollowsTheData) {
  const Bytes block(8, 0xBB);
  Bytes file(300, 0x33);
  file.resize(1000, 0);
  const auto c = copy(file, block, false);
  ASSERT_EQ(c.out.size(), 10240u + 10240);
  // The 700 trailing zeros count as fill, so the block lands at 300, right after the last nonzero
  // byte.
  EXPECT_EQ(Bytes(c.out.begin() + 300, c.out.begin() + 308), block);
}

TEST(ModifiedCopy, ReadsInChunksOf40960AndStopsAtAWriteFailure) {
  const Bytes file(kDeliveryChunk * 2 + 1, 0x44);
  std::FILE* in = memoryFile(file);
  std::vector<std::size_t> writes;
  const int r = copyWithInsertedRecords(in, {}, true, [&writes](std::span<const std::uint8_t> b) {
    writes.push_back(b.size());
    // The third call, for the single leftover byte, fails. The copy must hand back that same code
    // and make no fourth call, not even for padding.
    return writes.size() == 3 ? -6 : 0;
  });
  std::fclose(in);
  EXPECT_EQ(r, -6);
  EXPECT_EQ(writes, (std::vector<std::size_t>{kDeliveryChunk, kDeliveryChunk, 1}));
}

TEST(ResourceFile, ReadsANamedPrintFileOfTheResourceFolder) {
  // The process id keeps test runs at the same time from sharing a folder.
  const auto folder = std::filesystem::temp_directory_path() / ("vemra-res-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "vemra");
  // The unnamed stream closes at the end of this statement, so the bytes are on disk before Open
  // looks for them.
  std::ofstream(folder / "vemra" / "nozzle.qovm", std::ios::binary) << "PRINTDATA";
  ::setenv("VEMRA_RESOURCE_DIR", folder.c_str(), 1);
  CResFile res;
  ASSERT_EQ(res.Open("nozzle"), 0);
  EXPECT_EQ(res.Size(), 9u);
  char buffer[6];
  EXPECT_EQ(res.Read(buffer, 6), 6u);
  EXPECT_EQ(res.Read(buffer, 6), 3u);
  // The second read fills only three of the six bytes; the rest of the buffer still holds the
  // first read's data.
  EXPECT_EQ(std::string(buffer, 3), "ATA");
  EXPECT_EQ(res.Open("missing"), -1);
  // This path would lead to the existing nozzle file, so the refusal comes from the form of the
  // name and not from a missing file.
  EXPECT_EQ(res.Open("../vemra/nozzle"), -1);
  EXPECT_EQ(res.Open(""), -1);
  ::unsetenv("VEMRA_RESOURCE_DIR");
  std::filesystem::remove_all(folder);
}

TEST(ClientCode, MapsSenderCodes) {
  EXPECT_EQ(clientCode(-99), -1407);
  // Codes such as -1 and -7 are taken off -1800, giving -1801 and -1807, while -99 has a code of
  // its own. Zero and positive values pass through unchanged.
  EXPECT_EQ(clientCode(-1), -1801);
  EXPECT_EQ(clientCode(-7), -1807);
  EXPECT_EQ(clientCode(0), 0);
  EXPECT_EQ(clientCode(3), 3);
}

}  // namespace
}  // namespace vemra::pipeline
