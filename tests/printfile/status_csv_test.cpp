// The realtime status block as status, settings and maintenance CSV files:
// every element kind, the hand-written reports of one block under UTC and a
// German locale, dates west of UTC, and rows beyond a short block.
#include "printfile/status_csv.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "printfile/report_environment.h"
#include "printfile/report_files.h"

namespace {

using namespace vemra::testing;
namespace pf = vemra::printfile;

using Block = std::array<std::uint8_t, pf::kStatusBlockSize>;

// Writes the high byte first, so 0x00000102 becomes 00 00 01 02; Put16 keeps the same order. The
// offset is not checked, so the caller must leave room for the whole value.
void Put32(Block& block, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) block[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}
void Put16(Block& block, std::size_t offset, std::uint16_t value) {
  block[offset] = static_cast<std::uint8_t>(value >> 8);
  block[offset + 1] = static_cast<std::uint8_t>(value);
}
// Writes no NUL: a text shorter than its field ends at the zeros the block was filled with.
void PutText(Block& block, std::size_t offset, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) block[offset + i] = static_cast<std::uint8_t>(text[i]);
}

// The block behind golden/status_*.csv.
Block SampleBlock() {
  // Fields not set below stay zero and are reported as such. The golden files are written by hand
  // from these values, so a change here needs the same change there.
  Block block{};
  Put32(block, 4, 0x00000102);
  Put32(block, 428, 0xA0000001);
  Put16(block, 8, 0x1234);
  Put16(block, 46, 0xBEEF);
  Put16(block, 210, 0x00FF);
  // The comma and the quotes are characters with a meaning of their own in CSV.
  PutText(block, 432, "shirt,\"1\".qovm");
  Put32(block, 560, 0xABCD);
  Put32(block, 696, 12345);
  Put32(block, 700, 0xFFFFFFFF);
  // Fills bytes 248 to 263 with 1 to 16. The next line then replaces the 6 at 253 with 200, so it
  // has to come after the loop.
  for (std::size_t i = 0; i < 16; ++i) block[248 + i] = static_cast<std::uint8_t>(i + 1);
  block[253] = 200;
  PutText(block, 264, "vemra-01");
  Put32(block, 296, 0xC0A80132);
  Put32(block, 300, 0xFFFFFF00);
  Put32(block, 304, 0xC0A80101);
  Put32(block, 308, 4242);
  Put32(block, 312, 0x01020003);
  Put32(block, 316, 0x0AFF1234);
  for (std::size_t ink = 0; ink < 6; ++ink) Put16(block, 340 + 2 * ink, 0xFFFF);
  Put32(block, 352, 7);
  // One day, one hour, one minute and one second, so that no part of the value is zero.
  Put32(block, 360, 86400 + 3661);
  Put32(block, 372, 3);
  Put32(block, 400, 12);
  return block;
}

class StatusReports : public ReportFolder, public ::testing::WithParamInterface<ReportLocale> {};

// The golden files are the same for every locale, so digit grouping or a decimal comma from the
// locale would show as a difference. Without the check that the locale is in force, the test could
// pass while running under another one.
TEST_P(StatusReports, MatchTheHandWrittenFiles) {
  ReportEnvironment environment("UTC", GetParam().locale);
  ASSERT_TRUE(LocaleInForce(environment, GetParam()));
  const Block block = SampleBlock();
  EXPECT_EQ(pf::CsvText(block, pf::itemStatus), Golden("status_status.csv"));
  EXPECT_EQ(pf::CsvText(block, pf::itemOption), Golden("status_option.csv"));
  EXPECT_EQ(pf::CsvText(block, pf::itemMaint), Golden("status_maintenance.csv"));
}

INSTANTIATE_TEST_SUITE_P(Locales, StatusReports, kReportLocales, ReportLocaleName);

TEST(StatusCsv, EachElementKindIsWrittenAsItsFormatSays) {
  ReportEnvironment environment("UTC", nullptr);
  // Byte 5 is left at zero between the 0xFF bytes, which is why "hex bytes" reads FF,00.
  Block block{};
  Put32(block, 0, 0xFFFFFFFF);
  block[4] = 0xFF;
  Put16(block, 6, 0xFFFF);
  Put16(block, 8, 0x0010);
  PutText(block, 10, "ABCD");  // fills its four-byte field: no NUL
  const pf::_TITEM_ table[] = {
      {"signed word", 0, pf::kItemDecimal, 4, 1},
      {"byte", 4, pf::kItemDecimal, 1, 1},
      {"half word", 6, pf::kItemDecimal, 2, 1},
      {"hex bytes", 4, pf::kItemHex, 1, 2},
      {"hex word", 0, pf::kItemHex, 4, 1},
      {"ink", 8, pf::kItemInk, 2, 1},
      {"ink unknown", 6, pf::kItemInk, 2, 1},
      {"full text", 10, pf::kItemText, 4, 1},
      {"no such kind", 0, 9, 4, 2},
      {"version", 0, pf::kItemVersion, 4, 1},
      {"address", 0, pf::kItemAddress, 4, 1},
      {nullptr, 0, 0, 0, 0},
  };
  EXPECT_EQ(pf::CsvText(block, table),
            "\"signed word\",-1\n"
            "\"byte\",255\n"
            "\"half word\",65535\n"
            "\"hex bytes\",FF,00\n"
            "\"hex word\",FFFFFFFF\n"
            "\"ink\",16\n"
            "\"ink unknown\",-\n"
            "\"full text\",\"ABCD\"\n"
            "\"no such kind\",-,-\n"
            "\"version\",ff.FF.FFFF\n"
            "\"address\",255.255.255.255\n");
}

TEST(StatusCsv, ADateOfZeroIsTheLastEveningOf1999WestOfUtc) {
  // EST5 is five hours behind UTC, so a date of zero, midnight UTC on 1 January 2000, falls at
  // 19:00 the day before.
  ReportEnvironment environment("EST5", nullptr);
  const std::string maintenance = *pf::CsvText(Block{}, pf::itemMaint);
  EXPECT_NE(maintenance.find("\"Auto Cleaning (Last Date)\",31/12/1999 19:00:00\n"), std::string::npos) << maintenance;
}

// A block that is too short costs the whole report, not just the rows it lacks.
TEST(StatusCsv, ARowBeyondTheBlockGivesNoReport) {
  ReportEnvironment environment("UTC", nullptr);
  const Block block = SampleBlock();
  // 696 bytes end before the three time values.
  EXPECT_EQ(pf::CsvText(std::span(block).first(696), pf::itemStatus), std::nullopt);
  // With an empty block even the first row lies outside.
  EXPECT_EQ(pf::CsvText({}, pf::itemMaint), std::nullopt);
}

}  // namespace
