// The dot-count records: both forms of 0x53 read and written back, the
// special-ink record 0xA6, adding, blending white counts by mode, and moving
// colour counts to white or special-ink channels.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "printfile/dot_count_record.h"
#include "printfile/print_file_builder.h"
#include "printfile/print_file_checker.h"

namespace {

namespace fs = std::filesystem;
using vemra::printfile::CCmdInk;
using vemra::printfile::CQopCmd;
using vemra::testing::Bytes;

// A command holding a record with these bytes, as ReadCommand leaves it.
class Record {
 public:
  // Writes the record to a file and reads it back through CQopCmd. The head is 8 bytes: two '#', a
  // zero, the code and the body length, highest byte first. The length leaves out the zeros that
  // pad the file to a multiple of 4. A body of 136 bytes gives the length bytes 0, 0, 0, 0x88.
  Record(int code, const Bytes& body) {
    Bytes bytes = {'#', '#', 0, static_cast<std::uint8_t>(code)};
    for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<std::uint8_t>(body.size() >> s));
    bytes.insert(bytes.end(), body.begin(), body.end());
    while (bytes.size() % 4) bytes.push_back(0);
    // Several records can be alive in one test, so the counter gives each its own file and the
    // process id keeps parallel runs apart.
    path_ = (fs::temp_directory_path() / ("vemra-ink-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(counter_++))).string();
    vemra::testing::writeFile(path_, bytes);
    // A constructor cannot use the ASSERT macros, which return a value-less result, so failures
    // are only noted.
    EXPECT_EQ(cmd_.Open(path_.c_str()), 0);
    EXPECT_GT(cmd_.ReadCommand(), 0);
  }
  // cmd_ is destroyed after this body, so the name is removed first; POSIX allows that even for an
  // open file.
  ~Record() { fs::remove(path_); }
  // The reference is valid only as long as the Record lives.
  const CQopCmd& cmd() const { return cmd_; }

 private:
  static inline int counter_ = 0;
  std::string path_;
  CQopCmd cmd_;
};

// The bytes of a command's head and body.
Bytes bytesOf(const CQopCmd& cmd) {
  Bytes b(cmd.Head().GetData(), cmd.Head().GetData() + cmd.Head().GetSize());
  b.insert(b.end(), cmd.Body().GetData(), cmd.Body().GetData() + cmd.Body().GetSize());
  return b;
}

// Each number tells where it came from: 503 is the third count of channel 5. A count that lands in
// the wrong channel or position therefore shows up at once.
std::array<std::array<std::uint32_t, 3>, 8> sampleCounts() {
  std::array<std::array<std::uint32_t, 3>, 8> c{};
  for (std::uint32_t i = 0; i < 8; ++i) c[i] = {100 * i + 1, 100 * i + 2, 100 * i + 3};
  return c;
}

// The length 0x88 is 136: eight channel entries of 16 bytes, then two volumes of 4 bytes.
TEST(DotCounts, TheThreeCountFormIsWrittenBackAsItWasRead) {
  const Bytes body = vemra::testing::dotCountBody(sampleCounts(), 120, 75);
  Record record(0x53, body);
  CCmdInk ink;
  ink.GetParam(record.cmd());
  EXPECT_EQ(ink.counts[6], (CCmdInk::Counts{601, 602, 603}));
  EXPECT_EQ(ink.whiteVolume, 120u);
  EXPECT_EQ(ink.colourVolume, 75u);
  CQopCmd out;
  ink.SetParam(out);
  Bytes expected = {'#', '#', 0, 0x53, 0, 0, 0, 0x88};
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(bytesOf(out), expected);
}

// Here an entry is 8 bytes: the channel, three zeros and one count, highest byte first, so channel
// 2 holds 0x1002. The object must remember which form it read, as SetParam has to write 64 bytes
// again and not 136.
TEST(DotCounts, TheOneCountFormKeepsItsLengthOf64) {
  Bytes body;
  for (std::uint8_t i = 0; i < 8; ++i) body.insert(body.end(), {i, 0, 0, 0, 0, 0, 0x10, i});
  Record record(0x53, body);
  CCmdInk ink;
  // Filled beforehand to show that reading this form replaces the first count and leaves the other
  // two.
  ink.counts[2] = {7, 8, 9};
  ink.GetParam(record.cmd());
  EXPECT_EQ(ink.counts[2], (CCmdInk::Counts{0x1002, 8, 9}));  // count 0 only
  CQopCmd out;
  ink.SetParam(out);
  Bytes expected = {'#', '#', 0, 0x53, 0, 0, 0, 64};
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(bytesOf(out), expected);
}

// 128 bytes are the eight entries without the volumes, so the values set beforehand must survive
// both calls. Reading and then adding the same record doubles the counts: 101 becomes 202.
TEST(DotCounts, ARecordOfLength128CarriesNoVolumes) {
  Bytes body = vemra::testing::dotCountBody(sampleCounts(), 0, 0);
  body.resize(128);
  Record record(0x53, body);
  CCmdInk ink;
  ink.whiteVolume = 30;
  ink.colourVolume = 40;
  ink.GetParam(record.cmd());
  ink.AddParam(record.cmd());
  EXPECT_EQ(ink.whiteVolume, 30u);
  EXPECT_EQ(ink.colourVolume, 40u);
  EXPECT_EQ(ink.counts[1], (CCmdInk::Counts{202, 204, 206}));
}

TEST(DotCounts, ChannelsAbove14AreIgnored) {
  Bytes body = vemra::testing::dotCountBody(sampleCounts(), 0, 0);
  // Each 16-byte entry starts with its channel number, so these two lines redirect the entries of
  // channels 3 and 4. 15 is the first number past the limit. Both channels must then stay at zero.
  body[16 * 3] = 15;
  body[16 * 4] = 200;
  Record record(0x53, body);
  CCmdInk ink;
  ink.GetParam(record.cmd());
  EXPECT_EQ(ink.counts[3], CCmdInk::Counts{});
  EXPECT_EQ(ink.counts[4], CCmdInk::Counts{});
}

// Adding the record to itself would take 0xFFFFFFF0 past 32 bits, so that count stops at
// 0xFFFFFFFF while its neighbours double normally. The white volume, already at the limit, stays
// there.
TEST(DotCounts, SumsStayAtTheLargestCountInsteadOfWrapping) {
  auto counts = sampleCounts();
  counts[5] = {0xFFFFFFF0u, 1, 2};
  Record record(0x53, vemra::testing::dotCountBody(counts, 0xFFFFFFFFu, 5));
  CCmdInk ink;
  ink.GetParam(record.cmd());
  ink.AddParam(record.cmd());
  EXPECT_EQ(ink.counts[5], (CCmdInk::Counts{0xFFFFFFFFu, 2, 4}));
  EXPECT_EQ(ink.whiteVolume, 0xFFFFFFFFu);
  EXPECT_EQ(ink.colourVolume, 10u);
}

TEST(DotCounts, WhiteCountsAreBlendedByModeAndOthersAdded) {
  auto held = sampleCounts(), incoming = sampleCounts();
  held[0] = {100, 100, 100};
  incoming[0] = {200, 200, 200};
  Record first(0x53, vemra::testing::dotCountBody(held, 100, 10));
  Record second(0x53, vemra::testing::dotCountBody(incoming, 200, 20));
  // The mode picks the weights of held and incoming white: 1 to 3 up to mode 5, 1 to 4 for 6 and
  // 7, and 2 to 4 from 8 on. With 100 held and 200 incoming that gives 175, 180 and 166, the last
  // rounded down from 1000 / 6. The cases sit on both sides of each change.
  const struct {
    unsigned char mode;
    std::uint32_t white;
  } cases[] = {
      {0, (100 + 3 * 200) / 4},  {5, (100 + 3 * 200) / 4},   {6, (100 + 800) / 5},
      {7, (100 + 800) / 5},      {8, (200 + 800) / 6},       {255, (200 + 800) / 6},
  };
  for (const auto& c : cases) {
    // Blending changes the object, so each mode starts from a fresh one.
    CCmdInk ink;
    ink.GetParam(first.cmd());
    ink.AddParam_MMB(second.cmd(), c.mode);
    EXPECT_EQ(ink.counts[0][1], c.white) << int(c.mode);
    EXPECT_EQ(ink.whiteVolume, c.white) << int(c.mode);
    EXPECT_EQ(ink.counts[4][0], 401u * 2) << "colour counts are added";
    EXPECT_EQ(ink.colourVolume, 30u);
  }
}

// Channels 0 to 3 are white and 4 to 7 colour. Each half is written as a full 136-byte record with
// the other half's counts and volume at zero. Both calls use the same object, so SetColor must not
// clear the white counts that SetWhite needs.
TEST(DotCounts, SetColorAndSetWhiteLeaveTheOtherChannelsEmpty) {
  Record record(0x53, vemra::testing::dotCountBody(sampleCounts(), 120, 75));
  CCmdInk ink;
  ink.GetParam(record.cmd());
  CQopCmd colour, white;
  ink.SetColor(colour);
  ink.SetWhite(white);
  auto colourCounts = sampleCounts(), whiteCounts = sampleCounts();
  for (int i = 0; i < 4; ++i) colourCounts[i] = {};
  for (int i = 4; i < 8; ++i) whiteCounts[i] = {};
  Bytes expectColour = {'#', '#', 0, 0x53, 0, 0, 0, 0x88}, expectWhite = expectColour;
  const Bytes colourBody = vemra::testing::dotCountBody(colourCounts, 0, 75);
  const Bytes whiteBody = vemra::testing::dotCountBody(whiteCounts, 120, 0);
  expectColour.insert(expectColour.end(), colourBody.begin(), colourBody.end());
  expectWhite.insert(expectWhite.end(), whiteBody.begin(), whiteBody.end());
  EXPECT_EQ(bytesOf(colour), expectColour);
  EXPECT_EQ(bytesOf(white), expectWhite);
}

// The second entry names channel 0 with no dots. Taking it literally would wipe the white counts
// already read from the 0x53 record, so it has to be passed over. Adding the record afterwards
// doubles channel 11 and the volumes.
TEST(SpecialDotCounts, AnEmptyEntryLeavesTheWhiteChannelAlone) {
  Record special(0xA6, vemra::testing::specialDotCountBody(11, {5, 6, 7}, 0, {0, 0, 0}, 3, 9));
  Record dots(0x53, vemra::testing::dotCountBody(sampleCounts(), 0, 0));
  CCmdInk ink;
  ink.GetParam(dots.cmd());
  ink.GetParamSp(special.cmd());
  EXPECT_EQ(ink.counts[0], (CCmdInk::Counts{1, 2, 3}));
  EXPECT_EQ(ink.counts[11], (CCmdInk::Counts{5, 6, 7}));
  EXPECT_EQ(ink.specialVolume1, 3u);
  EXPECT_EQ(ink.specialVolume2, 9u);
  ink.AddParamSp(special.cmd());
  EXPECT_EQ(ink.counts[11], (CCmdInk::Counts{10, 12, 14}));
  EXPECT_EQ(ink.specialVolume2, 18u);
}

// Channels 10, 12 and 13 hold dots, but the record has room for two, so 13 is left out. One count
// other than zero is enough for a channel to qualify, as 12 shows. The length 40 is two entries of
// 16 bytes and two volumes of 4.
TEST(SpecialDotCounts, OnlyTheFirstTwoSpecialChannelsWithDotsAreWritten) {
  CCmdInk ink;
  EXPECT_FALSE(ink.hasParamSp());
  ink.counts[10] = {1, 2, 3};
  ink.counts[12] = {4, 0, 0};
  ink.counts[13] = {0, 0, 9};
  ink.specialVolume1 = 0x0102;
  ink.specialVolume2 = 7;
  EXPECT_TRUE(ink.hasParamSp());
  CQopCmd out;
  ink.SetParamSp(out);
  const Bytes expected = {'#', '#', 0, 0xA6, 0, 0, 0, 40,                       //
                          10,  0,   0, 0,    0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3,  //
                          12,  0,   0, 0,    0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0,  //
                          0,   0,   1, 2,    0, 0, 0, 7};
  EXPECT_EQ(bytesOf(out), expected);
}

TEST(ConvertedCounts, ColourCountsMoveToSpecialInksWithTheirVolume) {
  auto counts = sampleCounts();
  counts[4] = {1000000, 0, 0};
  counts[7] = {0, 0, 0};
  Record record(0x53, vemra::testing::dotCountBody(counts, 0, 44));
  CCmdInk ink;
  ink.GetParam(record.cmd());
  // Left-over special counts, set to show that the conversion clears channel 13 instead of keeping
  // or adding to it.
  ink.counts[13] = {9, 9, 9};
  ink.specialVolume1 = 5;
  ink.ConvCo2Sp(0);
  EXPECT_EQ(ink.counts[11], (CCmdInk::Counts{1000000, 0, 0}));
  EXPECT_EQ(ink.counts[12], CCmdInk::Counts{});
  EXPECT_EQ(ink.counts[13], CCmdInk::Counts{});
  for (int i = 4; i < 8; ++i) EXPECT_EQ(ink.counts[static_cast<std::size_t>(i)], CCmdInk::Counts{}) << i;
  // The volume is worked out from the dots, not copied from the record's 44: 16 + 60 is 76, and
  // dividing by 10 with rounding gives 8.
  EXPECT_EQ(ink.specialVolume2, (76u + 5) / 10);  // 1,000,000 x 0.000016 + 60
  EXPECT_EQ(ink.specialVolume1, 5u);
  EXPECT_EQ(ink.colourVolume, 0u);

  CCmdInk keep;
  keep.GetParam(record.cmd());
  // Mode 1 moves channel 6 to channel 12 and empties it, while channel 5 keeps its counts; mode 0
  // above empties all four colour channels.
  keep.ConvCo2Sp(1);
  EXPECT_EQ(keep.counts[12], (CCmdInk::Counts{601, 602, 603}));  // cyan
  EXPECT_EQ(keep.counts[5], (CCmdInk::Counts{501, 502, 503}));   // magenta stays
  EXPECT_EQ(keep.counts[6], CCmdInk::Counts{});
}

// Channel 5 lands in channel 1, replacing what was there: 501, not 101 + 501. The volume is
// likewise replaced, so white ends at 44 and not at 64.
TEST(ConvertedCounts, ColourCountsBecomeWhiteCounts) {
  Record record(0x53, vemra::testing::dotCountBody(sampleCounts(), 20, 44));
  CCmdInk ink;
  ink.GetParam(record.cmd());
  ink.ConvCo2Wh();
  EXPECT_EQ(ink.counts[1], (CCmdInk::Counts{501, 502, 503}));
  EXPECT_EQ(ink.counts[5], CCmdInk::Counts{});
  EXPECT_EQ(ink.whiteVolume, 44u);
  EXPECT_EQ(ink.colourVolume, 0u);
}

}  // namespace
