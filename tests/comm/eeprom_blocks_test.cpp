// EEPROM blocks: the block's byte form and checksum, the list, load and store
// jobs and the replies they accept, written out by hand.
#include "comm/eeprom_blocks.h"

#include <gtest/gtest.h>

#include "comm/block_checksum.h"
#include "error_code_of.h"
#include "wire_bytes.h"

namespace QzBidi::commands {
namespace {

using test::Bytes;
using test::Join;
using test::Zeros;

// Compares EEPROM requests with bytes laid out by hand and gives the reply parsers complete, short
// and damaged payloads wrapped by ReplyJob. Storing and loading share the block layout of two
// header words, a length, the data and a checksum, while a listing carries just the headers and
// size of each block. Replies that do not fit are refused with 1006, but a failure result in a
// load reply is thrown as the printer's own code.
TEST(EepromBlock, SerialisedWithTheWordSumOfItsData) {
  const Bytes data = {1, 2, 3, 4, 5};
  const EepromBlockData block{0x11223344, 0x55667788, data.data(), data.size()};
  // The checksum adds big-endian words, with a short last word filled up with zeros: 0x01020304 +
  // 0x05000000 = 0x06020304.
  EXPECT_EQ(block.Serialize(), (Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0, 0, 0, 5, 1, 2, 3, 4, 5,
                                      0x06, 0x02, 0x03, 0x04}));
  const Bytes wraps = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02};
  // The sum wraps at 32 bits: 0xFFFFFFFF + 2 leaves 1.
  EXPECT_EQ(BlockChecksum(wraps), 1u);
  EXPECT_EQ(test::CodeOf([] { EepromBlockData{0, 0, nullptr, 3}.Serialize(); }), 1000) << "a size without data";
}

TEST(EepromBlock, StoreJobPutsMaintenanceModeFirst) {
  const auto job = StoreEepromBlockData::CreateJob(9, EepromBlockData{});
  ASSERT_EQ(job.commands.size(), 2u);
  EXPECT_EQ(job.commands[0].command.code, 0x16);
  EXPECT_EQ(job.commands[1].command, (Command{0x17, Zeros(16)}));
  EXPECT_EQ(job.RequiredResponseCount(), 2u);
  const std::vector<RundoJob> replies = {
      test::ReplyJob({{0x30, Zeros(16)}, {0x09, Join({{0, 0, 0, 4, 0, 0, 0, 1}, Zeros(8)})}})};
  EXPECT_EQ(StoreEepromBlockData::ParseResponse(replies), (ResultAndWord{4, 1}));
  EXPECT_EQ(test::CodeOf([] { StoreEepromBlockData::ParseResponse(std::vector<RundoJob>{test::ReplyJob({{0x09, Zeros(15)}})}); }),
            1006);
}

TEST(EepromBlock, ListReplySizesFollowTheEntryCount) {
  EXPECT_EQ(ListEepromBlocks::CreateJob(3).commands.size(), 1u) << "no maintenance mode";
  auto parse = [](const Bytes& payload) {
    return ListEepromBlocks::ParseResponse(std::vector<RundoJob>{test::ReplyJob({{0x26, payload}})});
  };
  EXPECT_TRUE(parse(Zeros(16)).blocks.empty());
  // A 16-byte head with the count 2 in its fifth byte, then 16 bytes per entry, 48 in all. The
  // last word of an entry is ignored, as 9 9 9 9 shows. Cutting at 40 bytes splits the second
  // entry in half.
  Bytes two = Join({{0, 0, 0, 0, 2}, Zeros(11), {0, 0, 0, 1, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 9, 9, 9, 9},
                    {0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0}});
  EXPECT_EQ(test::CodeOf([&] { parse(Bytes(two.begin(), two.begin() + 40)); }), 1006);
  const auto list = parse(two);
  ASSERT_EQ(list.blocks.size(), 2u);
  EXPECT_EQ(list.blocks[0], (EepromBlockInfo{1, 2, 0xFFFFFFFFu}));
  EXPECT_EQ(list.blocks[1], (EepromBlockInfo{3, 4, 5}));
  EXPECT_EQ(test::CodeOf([] { ListEepromBlocks::ParseResponse(std::vector<RundoJob>{}); }), 1006);
}

TEST(EepromBlock, LoadChecksItsResultLengthAndChecksum) {
  auto parse = [](const Bytes& payload) {
    return LoadEepromBlockData::ParseResponse(std::vector<RundoJob>{test::ReplyJob({{0x07, payload}})});
  };
  const Bytes good = {0, 0, 0, 0, 9, 9, 9, 9, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0x06, 0x02, 0x03, 0x04};
  const auto block = parse(good);
  EXPECT_EQ(block.header0, 1u);
  EXPECT_EQ(block.header1, 2u);
  EXPECT_EQ(block.data, (Bytes{1, 2, 3, 4, 5}));

  Bytes bad_sum = good;
  bad_sum.back() = 0x05;
  // The result takes four bytes and is judged before the rest, so 00 00 00 08 alone gives 8. The
  // smallest whole reply is 24 bytes, 20 of head and 4 of checksum. In 32 bits the length
  // 0xFFFFFFF0 plus 24 would wrap to 8 and seem to fit the 28 bytes given, so the size check must
  // not wrap.
  const struct {
    const char* what;
    Bytes payload;
    std::int32_t code;
  } cases[] = {
      {"three bytes", {0, 0, 0}, 1006},
      {"printer result first", {0, 0, 0, 8}, 8},
      {"23 bytes", Zeros(23), 1006},
      {"data beyond the reply", Bytes(good.begin(), good.end() - 1), 1006},
      {"huge length", Join({Zeros(16), {0xFF, 0xFF, 0xFF, 0xF0}, Zeros(8)}), 1006},
      {"checksum differs", bad_sum, 1006},
  };
  for (const auto& c : cases) EXPECT_EQ(test::CodeOf([&] { parse(c.payload); }), c.code) << c.what;
}

}  // namespace
}  // namespace QzBidi::commands
