// Every check of the record loop and the raster decoding against a file
// built by hand to fail it: the load gives exactly that fault's code and
// message, and nothing reads past a record or the file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "printfile/reader_file_builder.h"
#include "printfile/reader_faults.h"
#include "printfile/reader_fixture.h"

namespace vemra::printfile {
namespace {

using testing::GraphicStartFields;
using testing::loadBytes;
using testing::PrintFileBuilder;
using Bytes = std::vector<std::uint8_t>;

// Each row pairs a recipe for one broken file with the exact code and text its load must give. The
// parameterised test below turns each row into a test of its own, which builds the bytes, loads
// them and compares both results. A row should break one thing and keep what comes before it
// sound, because a load reports a single code and an earlier fault would hide the intended one.
// The plain tests at the end cover what the table cannot: header-only loads, path faults and the
// grouping of codes.
struct FaultCase {
  // Becomes part of the test's name with everything but letters and digits turned into
  // underscores, so two rows must still differ after that change.
  const char* name;
  // Held as a function so that the bytes are built when the row's own test runs, not for the whole
  // table at once.
  std::function<Bytes()> make;
  int code;
  std::string message;
};

// A sound header on a 1-inch platen: the raster line holds 300 bytes.
PrintFileBuilder header(std::uint8_t flags = 0x10) { return PrintFileBuilder().header(flags, 1, 1); }

// Header, one colour graphic in the given coding, and a line number.
PrintFileBuilder inGraphic(std::uint8_t coding, GraphicStartFields g = {}) {
  // A graphic with white also needs bit 0x04 in the start block's layer flags, so 0x10 becomes
  // 0x14 and the two records agree.
  auto b = header(g.white != 0 ? 0x14 : 0x10);
  // The coding record comes before any raster that a case appends, so the case's data is read in
  // that coding. The graphic is left open: a case that is meant to load past its raster must add
  // graphicEnd() itself.
  b.graphicStart(g).compression(coding).line(8);
  return b;
}

// Drops bytes from the very end, counting any zero fill there. The start block case shows the
// arithmetic: 2432 zeros and 32 block bytes make 2464, so dropping 20 leaves 12 bytes of the block
// and dropping 5 leaves 27. The drop must not exceed the size, or the unsigned subtraction wraps
// to a huge length.
Bytes cut(PrintFileBuilder b, std::size_t drop) {
  b.bytes.resize(b.bytes.size() - drop);
  return b.bytes;
}

// The length field matches the body and a job end follows, so the record's size or its zero
// content is the one thing wrong. With opcode 0x04, a length of 30 fails on the size, while 32
// passes it and fails on byte 0, which is zero.
Bytes withRecord(std::uint16_t opcode, std::size_t length) {
  return header().sized(opcode, length).finish().bytes;
}
// The record head and only part of its body, then the end of the file.
Bytes shortRecord(std::uint16_t opcode, std::uint32_t length) {
  // The head promises the full length but half of it follows. The fill to a multiple of 4 can add
  // a few zeros without completing the body: for length 20, 10 bytes are written and 2 filled,
  // still 8 short. A length below 2 would leave no byte to set in the platen case.
  auto b = header();
  std::vector<std::uint8_t> part(length / 2, 0);
  // A zero here is a platen fault of its own (-39), so byte 0 is made valid and the missing bytes
  // remain the only fault.
  if (opcode == 0x04) part[0] = 1;
  b.recordWithLength(opcode, length, part);
  return b.bytes;
}

// The default 0x55 matters when the data is read as PackBits: as a control byte it announces a
// literal of 86 bytes. A case that needs another count overwrites the first byte.
std::vector<std::uint8_t> many(std::size_t n, std::uint8_t v = 0x55) { return std::vector<std::uint8_t>(n, v); }

// The table is built on the first call and shared afterwards. Several rows share a code or a
// message, for example -97 and -96 with the same text, or -44 for both a short head move and a bad
// raster direction, so a row is told apart by the pair.
const std::vector<FaultCase>& cases() {
  static const std::vector<FaultCase> all = {
      {"empty file", [] { return Bytes{}; }, -97, "nothing job end command"},
      {"no job end", [] { return header().bytes; }, -96, "nothing job end command"},
      {"only the leading zeros", [] { return PrintFileBuilder().zeros(2432).bytes; }, -96, "nothing job end command"},
      {"illegal command byte", [] { return header().raw({0x41}).bytes; }, -21, "illegal command 41"},
      {"illegal command before the start", [] { return PrintFileBuilder().raw({0xFE}).bytes; }, -21,
       "illegal command FE"},
      {"escape cut short", [] { return PrintFileBuilder().raw({0x1B, '|', '1'}).bytes; }, -22,
       "incomplete escape command"},
      {"escape not |10", [] { return PrintFileBuilder().raw({0x1B, '|', '2', '0', '@'}).bytes; }, -23,
       "illegal escape command"},
      {"escape of no job block", [] { return PrintFileBuilder().raw({0x1B, '|', '1', '0', '#'}).bytes; }, -24,
       "illegal job command"},
      {"start block cut in its body", [] { return cut(PrintFileBuilder().startBlock(), 20); }, -25,
       "incomplete start command"},
      {"start block cut in its tail", [] { return cut(PrintFileBuilder().startBlock(), 5); }, -25,
       "incomplete start command"},
      {"start block of type 13", [] { return PrintFileBuilder().startBlock(0x10, 1, 1, 13).bytes; }, -26,
       "illegal start command"},
      {"control job start block", [] { return PrintFileBuilder().startBlock(0x10, 1, 1, 12, 'C').bytes; }, -27,
       "undefine start command"},
      {"second start block", [] {
         auto b = header();
         b.bytes.insert(b.bytes.end(), b.bytes.begin() + 2432, b.bytes.begin() + 2464);
         return b.bytes;
       }, -28, "double start command"},
      {"end block cut short", [] { return cut(header().endBlock(), 6); }, -34, "incomplete end command"},
      {"end block without start", [] { return PrintFileBuilder().zeros(8).endBlock().fill().bytes; }, -29,
       "end command without start command"},
      {"record without start", [] { return PrintFileBuilder().sized(0x05, 8).bytes; }, -30,
       "sharp command without start command"},
      {"record head cut short", [] { return header().raw({'#', '#', 0, 5, 0}).bytes; }, -31,
       "incomplete sharp command"},
      {"record head #A", [] { return header().raw({'#', 'A', 0, 5, 0, 0, 0, 8}).bytes; }, -54,
       "illegal sharp command"},
      {"platen of 30 bytes", [] { return withRecord(0x04, 30); }, -37, "illegal platen command"},
      {"platen cut short", [] { return shortRecord(0x04, 32); }, -38, "incomplete platen command"},
      {"platen byte 0 not 1", [] { return withRecord(0x04, 32); }, -39, "undefine platen command"},
      {"platen wider than a raster line can address", [] {
         // 55 inches are 33000 pixels at 600 dpi, which still fit the record's 16-bit field, so
         // the size arrives unwrapped. At 300 bytes an inch the line is 16500 bytes, and a raster
         // offset counted at 4 pixels a byte could reach 66000, past the 65535 its 16-bit field
         // holds.
         return PrintFileBuilder().startBlock().platen(55, 10).finish().bytes;
       }, -59, "illegal platen size"},
      {"platen longer than line numbers can address", [] {
         // The same limit downwards: 55 inches at 1200 lines an inch are 66000 lines, more than
         // the 16-bit line number can count.
         return PrintFileBuilder().startBlock().platen(10, 55).finish().bytes;
       }, -59, "illegal platen size"},
      {"print count of 4 bytes", [] { return withRecord(0x05, 4); }, -40, "illegal print count command"},
      {"print count cut short", [] { return shortRecord(0x05, 8); }, -41, "incomplete print count command"},
      {"job comment cut short", [] { return shortRecord(0x06, 60); }, -42, "incomplete job comment"},
      {"head move of 4 bytes", [] { return withRecord(0x08, 4); }, -43, "illegal head move mode command"},
      {"head move cut short", [] { return shortRecord(0x08, 8); }, -44, "incomplete head move mode command"},
      {"head move mode 2", [] { return header().sized(0x08, 8, {{0, 2}}).finish().bytes; }, -45,
       "undefine head move mode command"},
      {"compression of 4 bytes", [] { return withRecord(0x0B, 4); }, -49, "illegal compress command"},
      {"compression cut short", [] { return shortRecord(0x0B, 8); }, -50, "incomplete compress command"},
      {"compression byte 3", [] { return header().compression(3).finish().bytes; }, -51,
       "undefined compress command"},
      {"job name cut short", [] { return shortRecord(0x22, 40); }, -88, "incomplete job name"},
      {"with roll of 4 bytes", [] { return withRecord(0x2B, 4); }, -102, "illegal with roll command"},
      {"with roll cut short", [] { return shortRecord(0x2B, 8); }, -103, "incomplete with roll command"},
      {"driver settings 2 of 16 bytes", [] { return withRecord(0x2C, 16); }, -92,
       "illegal driver settings2 command"},
      {"driver settings 2 cut short", [] { return shortRecord(0x2C, 32); }, -93,
       "incomplete driver settings2 command"},
      {"driver settings of 16 bytes", [] { return withRecord(0x2D, 16); }, -92, "illegal driver settings command"},
      {"driver settings cut short", [] { return shortRecord(0x2D, 32); }, -93,
       "incomplete driver settings command"},
      {"special print setting of 16 bytes", [] { return withRecord(0x33, 16); }, -100,
       "illegal driver settings command"},
      {"special print setting cut short", [] { return shortRecord(0x33, 32); }, -101,
       "incomplete driver settings command"},
      {"0xFF in a platen name", [] { return header().platenName("16x\xFF" "18").finish().bytes; }, -94,
       "incomplete platen name"},
      {"platen name cut short", [] { return shortRecord(0x34, 20); }, -94, "incomplete platen name"},
      {"graphic start of 12 bytes", [] { return withRecord(0x50, 12); }, -89, "illegal graphics start command"},
      {"graphic start cut short", [] { return shortRecord(0x50, 16); }, -48, "incomplete graphics start command"},
      {"raster direction 2", [] {
         // Direction is byte 5 of an otherwise default body of the right length, so the size check
         // passes and the value is what fails.
         GraphicStartFields g;
         g.direction = 2;
         return header().graphicStart(g).finish().bytes;
       }, -44, "illegal raster direction command"},
      {"graphic end of 8 bytes", [] { return inGraphic(0).sized(0x51, 8).finish().bytes; }, -52,
       "illegal graphics end command"},
      {"graphic end cut short", [] { return cut(inGraphic(0).graphicEnd(), 8); }, -53,
       "incomplete graphics end command"},
      {"graphic end without graphic start", [] { return header().graphicEnd().finish().bytes; }, -33,
       "graphics end without graphics start"},
      {"job end inside a graphic", [] { return inGraphic(0).finish().bytes; }, -36, "job end without graphics end"},
      {"graphic start inside a graphic",
       [] {
         // The first graphic's end lost (its opcode flipped): two graphics
         // would run into one plane set.
         auto b = inGraphic(0).raster(0x57, 0, 0, {0xFF}).record(0x51 ^ 0x20, Bytes(16, 0));
         // The flipped opcode is 0x71, so the first graphic is still open when this start arrives.
         // The second graphic is complete and the job end follows, which leaves the nesting as the
         // fault and not a missing graphic end.
         b.graphicStart({}).compression(0).line(8).raster(0x57, 0, 0, {0xFF}).graphicEnd();
         return b.finish().bytes;
       },
       -60, "graphics start inside graphics"},
      {"dot counts of 100 bytes", [] { return withRecord(0x53, 100); }, -86, "illegal dot count command"},
      {"dot counts cut short", [] { return shortRecord(0x53, 136); }, -87, "incomplete dot count command"},
      {"dot count entry of kind 9", [] { return header().sized(0x53, 64, {{8, 9}}).finish().bytes; }, -35,
       "undefine dot count mode command"},
      {"line number of 4 bytes", [] { return withRecord(0x56, 4); }, -46, "illegal LF command"},
      {"line number cut short", [] { return shortRecord(0x56, 8); }, -47, "incomplete LF command"},
      {"fast mode of 4 bytes", [] { return withRecord(0x90, 4); }, -98, "illegal FastMode command"},
      {"fast mode cut short", [] { return shortRecord(0x90, 8); }, -99, "incomplete FastMode command"},
      {"platen height of 4 bytes", [] { return withRecord(0xB5, 4); }, -55, "illegal platen height command"},
      {"platen height cut short", [] { return shortRecord(0xB5, 8); }, -56, "incomplete platen height command"},
      {"unknown record cut short", [] { return shortRecord(0x99, 100); }, -95, "incomplete undefine command"},
      // Raster records on a 300-byte line.
      {"raw black line past the line", [] { return inGraphic(0).raster(0x57, 0, 0, many(301)).bytes; }, -1379,
       "overflow raw raster. K"},
      {"raw black line past the line by its margin", [] { return inGraphic(0).raster(0x57, 8, 8, many(299)).bytes; },
       -1379, "overflow raw raster. K"},
      {"raw cyan line cut short", [] { return cut(inGraphic(0).raster(0x59, 0, 0, many(100)), 60); }, -1080,
       "incomplete raw raster. C"},
      {"PackBits literal past the line", [] {
         // The record holds 289 bytes after the control byte, more than the 128 the literal asks
         // for. The literal would end at byte 328 of a 300-byte line, so the line is what it
         // overruns, not the record.
         auto data = many(290);
         data[0] = 0x7F;  // 128 bytes from 200
         return inGraphic(1).raster(0x5A, 200 * 8, 0, data).bytes;
       }, -1184, "overflow compress raw raster. M"},
      {"PackBits literal past the record", [] {
         // Control 0x05 asks for 6 bytes and the record has 3. More records follow in the file, so
         // a decoder bounded by the file alone would take the next record's head as pixels and
         // miss the fault.
         return inGraphic(1).raster(0x58, 0, 0, {0x05, 1, 2, 3}).graphicEnd().finish().bytes;
       }, -1285, "incomplete compress raw raster. Y"},
      {"PackBits literal cut by the end of the file", [] {
         // The body of 17 bytes gets 3 bytes of fill, so cutting 8 removes the fill and the last 5
         // data bytes. The literal asks for 65 bytes and finds 7 before the file ends.
         return cut(inGraphic(1).raster(0x58, 0, 0, {0x40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 8);
       }, -1285, "incomplete compress raw raster. Y"},
      {"PackBits repeat past the line", [] {
         // Standard PackBits skips 0x80, but here it must count as a repeat of 257 - 128 = 129,
         // ending at 379. A decoder that skipped it would read 0xFF as a repeat of 2, end at 252
         // and report no overflow.
         return inGraphic(1).raster(0x57, 250 * 8, 0, {0x80, 0xFF, 0x00}).bytes;  // 129 bytes from 250
       }, -1383, "overflow compress repeat raster. K"},
      {"PackBits repeat cut by the end of the file", [] {
         // The head promises 14 bytes and 8 follow, with no fill because raw() adds none. After
         // the sub-head and a literal of two bytes, 0xFE asks for 3 copies of a value, and the
         // file ends before that value.
         return inGraphic(1).recordHead(0x59, 4 + 10).raw({0, 0, 0, 0, 0x01, 7, 7, 0xFE}).bytes;
       }, -1082, "incomplete compress repeat raster. C"},
      {"PackBits control cut by the end of the file", [] {
         // One byte more than the case above completes the repeat, so the file now ends where the
         // next control byte is due. The two cases pin down which of the two reads reports the
         // fault.
         return inGraphic(1).recordHead(0x59, 4 + 10).raw({0, 0, 0, 0, 0x01, 7, 7, 0xFE, 3}).bytes;
       }, -1081, "incomplete compress raster. C"},
      {"raster sub-head cut short", [] {
         // White is switched on so that a missing white plane cannot be the fault. Just 2 of the 4
         // sub-head bytes exist.
         GraphicStartFields g;
         g.white = 1;
         return inGraphic(0, g).recordHead(0x63, 10).raw({0, 0}).bytes;
       }, -2232, "incomplete start commandW4ch Normal"},
      {"other coding cut short", [] {
         // Coding 2 is neither raw (0) nor PackBits (1), yet it is not refused as 3 is. The
         // missing bytes must therefore be noticed by length alone: 40 of 400 are there.
         auto b = inGraphic(2);
         b.recordWithLength(0x5A, 400, std::vector<std::uint8_t>(40, 1));
         return b.bytes;
       }, -1195, "incomplete undefine commandM"},
      {"raster before any graphic", [] { return header().line(0).raster(0x57, 0, 0, {1, 2}).finish().bytes; }, -1376,
       "raster outside graphics. K"},
      {"raster after its graphic's end", [] {
         // The same fault as the case above in another plane: -1276 for Y against -1376 for K. For
         // the four colours the last two digits give the fault and the digits before them the
         // plane: 10 for C, 11 for M, 12 for Y, 13 for K.
         return inGraphic(0).graphicEnd().raster(0x58, 0, 0, {1}).finish().bytes;
       }, -1276, "raster outside graphics. Y"},
      {"raster shorter than its sub-head", [] { return inGraphic(0).record(0x59, {0, 0}).finish().bytes; }, -1078,
       "raster shorter than its head. C"},
      {"white raster in a graphic without white", [] {
         return inGraphic(0).raster(0x5D, 0, 0, {0xFF}).graphicEnd().finish().bytes;
       }, -1677, "white raster without white plane. W3"},
      {"white raster of another slot in a graphic without white", [] {
         // With the case above, this shows that the slot reaches both the code and the text: -1477
         // with W1 here, -1677 with W3 there.
         return inGraphic(0).raster(0x5B, 0, 0, {0xFF}).graphicEnd().finish().bytes;
       }, -1477, "white raster without white plane. W1"},
      {"highlight past the density table", [] {
         // header() writes driver settings of its own, so this case spells out its records to put
         // 14 in byte 15. The settings come before the graphic start whose white kind draws on
         // them.
         testing::DriverSettingsFields d;
         d.bytes[15] = 14;
         GraphicStartFields g;
         g.white = 1;
         g.whiteKind = 11;
         return PrintFileBuilder().startBlock(0x14).driverSettings(d).platen(1, 1).graphicStart(g).compression(0)
             .graphicEnd().finish().bytes;
       }, -57, "illegal highlight setting"},
      {"white density past its table", [] {
         GraphicStartFields g;
         g.white = 1;
         // The shift places 14 in the bits above bit 0, which stays clear; the stored byte is 28.
         g.passValue = 14 << 1;
         return header(0x14).graphicStart(g).compression(0).graphicEnd().finish().bytes;
       }, -58, "illegal white density setting"},
  };
  return all;
}

class ReaderFault : public ::testing::TestWithParam<FaultCase> {};

// The file is built inside the test, so each case starts from fresh bytes and shares nothing with
// the others.
TEST_P(ReaderFault, GivesItsCodeAndMessage) {
  const FaultCase& c = GetParam();
  const auto loaded = loadBytes(c.make());
  EXPECT_EQ(loaded.code, c.code);
  EXPECT_EQ(loaded.message, c.message);
  // LoadData writes its message into a buffer the caller supplies, so the length limit is part of
  // what callers rely on. A new, longer text fails here even when it matches its row.
  EXPECT_LE(loaded.message.size(), kLongestReaderMessage);
}

// The lambda gives each case a readable name in place of an index. GoogleTest accepts letters,
// digits and underscores there and needs the names to be unique.
INSTANTIATE_TEST_SUITE_P(HandBuiltFiles, ReaderFault, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.name)) {
                             // The cast is needed because isalnum is undefined for negative
                             // values, which a plain char can hold. "escape not |10" becomes
                             // "escape_not__10".
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

// Covers the combinations that the table leaves out: a raster message ends in the plane's name, so
// each text is measured together with the 12 characters of the longest one.
TEST(ReaderMessages, EveryRasterFaultFitsWithTheLongestPlaneName) {
  for (const auto& f : kRasterFaults) {
    EXPECT_LE(f.text.size() + std::string_view("W4ch Reverse").size(), kLongestReaderMessage) << f.text;
  }
}

// The file has an overlong raster line, an unclosed graphic and no job end, each a fault in a full
// load. Code 0 therefore shows that reading stopped before all three.
TEST(ReaderLoad, HeaderOnlyStopsAtTheFirstGraphicAndNeverMissesTheJobEnd) {
  auto b = header();
  b.graphicStart({}).compression(0).line(0).raster(0x57, 0, 0, many(301));  // would overflow
  const auto loaded = loadBytes(b.bytes, {.headerOnly = true});
  EXPECT_EQ(loaded.code, 0);
  EXPECT_EQ(loaded.file->mLayerCount, 1);  // no total
  // A header alone, cut before any graphic, is no fault for a header-only load.
  EXPECT_EQ(loadBytes(header().bytes, {.headerOnly = true}).code, 0);
  // An empty file is no print file either way.
  EXPECT_EQ(loadBytes({}, {.headerOnly = true}).code, -97);
}

TEST(ReaderLoad, PathAndOpenFaultsLeaveTheMessageAlone) {
  // The text and the colour value are markers. Both failing calls get the same two variables, so
  // the checks after them catch a write by either call.
  char message[64] = "untouched";
  unsigned colour = 7;
  CQopFile none("");
  // An empty path and a path that cannot be opened are separate faults, and they also fall into
  // separate categories, 2 and 3.
  EXPECT_EQ(none.LoadData(message, 0, &colour, false, false, true, 0), -501);
  CQopFile missing("/nonexistent/folder/file.qovm");
  EXPECT_EQ(missing.LoadData(message, 0, &colour, false, false, true, 0), -20);
  EXPECT_STREQ(message, "untouched");
  EXPECT_EQ(colour, 7u);
  EXPECT_EQ(CQopFile::ErrMsg(-501), 2);
  EXPECT_EQ(CQopFile::ErrMsg(-20), 3);
}

// Pins the grouping of codes into categories, including neighbours that must stay apart: -97 gives
// 5 while -96 gives 1, although both loads report the same text.
TEST(ReaderLoad, ErrorCategories) {
  struct Row {
    int code, category;
  };
  // Zero and positive codes both give 0. The reader's own faults, from -96 to the four-digit
  // raster code -1379, give 1.
  for (const Row r : {Row{0, 0}, Row{5, 0}, Row{-602, 4}, Row{-91, 4}, Row{-90, 4}, Row{-601, 2}, Row{-600, 2},
                      Row{-503, 2}, Row{-501, 2}, Row{-97, 5}, Row{-20, 3}, Row{-96, 1}, Row{-1379, 1}}) {
    EXPECT_EQ(CQopFile::ErrMsg(r.code), r.category) << r.code;
  }
}

}  // namespace
}  // namespace vemra::printfile
