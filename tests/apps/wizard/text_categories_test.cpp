// Date patterns, character sets, version numbers and the string table file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "apps/wizard/string_table.h"
#include "apps/wizard/text_categories.h"

namespace vemra::wizard {
namespace {

// Pins down by example what the text helpers return and what the string table parser accepts. Most
// tests walk small inputs with their expected results, and the table-driven ones print the failing
// input with the mismatch. The date tests share one instant, built here from Unix seconds. The
// local time test changes the TZ of the whole process, so it has to put the old state back before
// it ends.
std::chrono::system_clock::time_point at(std::time_t seconds) { return std::chrono::system_clock::from_time_t(seconds); }

TEST(DatePattern, FieldsPaddedToTheirLengthInThePosixLocale) {
  // 2024-03-05 07:04:09 UTC, a Tuesday.
  const auto t = at(1709622249);
  struct Case {
    const char* pattern;
    const char* text;
  };
  // The number of repeated letters sets the least width: for March "M" gives 3 and "MM" gives 03.
  // Quoted text is copied as it stands, and a doubled quote stands for one apostrophe inside or
  // outside quotes.
  for (const Case c : {Case{"yyMMdd_HHmm", "240305_0704"}, Case{"HH:mm", "07:04"}, Case{"yyyy-M-d", "2024-3-5"},
                       Case{"h:mm:ss a", "7:04:09 AM"}, Case{"EEE, d MMM yyyy", "Tue, 5 Mar 2024"},
                       Case{"EEEE MMMM", "Tuesday March"}, Case{"'at' HH 'o''clock'", "at 07 o'clock"},
                       Case{"''", "'"}}) {
    EXPECT_EQ(stringWithFormat(t, c.pattern, TimeZone::Utc), c.text) << c.pattern;
  }
}

TEST(DatePattern, LocalTimeFollowsTheTimeZone) {
  const char* old = std::getenv("TZ");
  // Copied before setenv, which may invalidate the storage getenv points to. The pointer itself is
  // kept only to tell an unset TZ from an empty one.
  const std::string saved = old ? old : "";
  // POSIX offsets count westwards, hence the minus sign for a zone in the east: 07:04 UTC becomes
  // 16:04.
  setenv("TZ", "UTC-9", 1);  // nine hours east of UTC
  tzset();
  const auto t = at(1709622249);
  EXPECT_EQ(stringWithFormat(t, "HH:mm", TimeZone::Local), "16:04");
  EXPECT_EQ(stringWithFormat(t, "HH:mm", TimeZone::Utc), "07:04");
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(CharacterSet, WholeTextMustBeOfTheSet) {
  // An empty text has no character outside the set, so it passes.
  EXPECT_TRUE(scanCharSet("", "0123456789"));
  EXPECT_TRUE(scanCharSet("0930", "0123456789"));
  EXPECT_FALSE(scanCharSet("09:30", "0123456789"));
  EXPECT_TRUE(scanCharSet("09:30", "0123456789:"));
  EXPECT_FALSE(scanCharSet("9a", "0123456789"));
  // Characters beyond ASCII count as one each.
  EXPECT_TRUE(scanCharSet("\xEF\xBC\x91\xEF\xBC\x92", "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93"));
  EXPECT_FALSE(scanCharSet("\xEF\xBC\x94", "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93"));
}

TEST(VersionValue, DottedPartsReadAsHexadecimalDigits) {
  EXPECT_EQ(versionValue("1.02.0003"), 0x01020003u);
  EXPECT_EQ(versionValue("10.00.0000"), 0x10000000u);
  // The dots only drop out and parts are not padded: 1 and 0A join to 10A, so zeros inside a part
  // matter.
  EXPECT_EQ(versionValue("1.0A"), 0x10Au);
  // Reading ends at the space; otherwise the b, e and a of "beta" would count as digits.
  EXPECT_EQ(versionValue("2.01 beta"), 0x201u);
  EXPECT_EQ(versionValue(""), 0u);
  EXPECT_EQ(versionValue("x1"), 0u);
  // Nine digits do not fit in 32 bits, so the result stays at the largest value.
  EXPECT_EQ(versionValue("12.34.56.78.9"), 0xFFFFFFFFu);
}

TEST(StringFile, ReadsQuotedPairsWithEscapesAndComments) {
  std::string error;
  const auto file = StringFile::parse(
      "/* texts */\n\"IDS_A\" = \"First line\\nsecond \\\"quoted\\\"\";\n// note\n\"IDS_B\"=\"\";\n", &error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->text("IDS_A"), "First line\nsecond \"quoted\"");
  EXPECT_EQ(file->text("IDS_B"), "");
  // A missing key reads the same as an empty text; only the entries tell them apart.
  EXPECT_EQ(file->text("IDS_MISSING"), "");
  EXPECT_EQ(file->entries().size(), 2u);
}

TEST(StringFile, RefusesMalformedTablesWithTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case c : {Case{"\"A\" = \"x\"", "line 1: expected ';' after the text"},
                       Case{"\"A\" = \"x\";\n\"A\" = \"y\";", "line 2: key given twice"},
                       Case{"\n\nA = \"x\";", "line 3: expected a quoted key"},
                       Case{"\"A\" \"x\";", "line 1: expected '=' after the key"},
                       Case{"\"A\" = \"x\\q\";", "line 1: expected a quoted text"},
                       Case{"/* open", "line 1: comment without end"},
                       Case{"\"A\" = \"broken\nline\";", "line 1: expected a quoted text"}}) {
    std::string error;
    EXPECT_FALSE(StringFile::parse(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace vemra::wizard
