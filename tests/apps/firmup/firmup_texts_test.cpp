// The firmware update program's English texts, version texts and the
// code-to-key tables.
#include <gtest/gtest.h>

#include "apps/firmup/error_strings.h"
#include "apps/firmup/ids_keys.h"
#include "apps/firmup/version_text.h"
#include "apps/wizard/string_table.h"

namespace vemra::firmup {
namespace {

TEST(FirmUpTexts, TableHoldsOneTextForEveryKeyAndNoOther) {
  std::string error;
  const auto table = wizard::StringFile::load(VEMRA_SOURCE_DIR "/apps/firmup/resources/Localizable.strings", &error);
  ASSERT_TRUE(table) << error;
  // The two loops check opposite directions: here a key the program knows but the table lacks or
  // leaves empty, below an entry in the table that no key names.
  for (std::string_view key : kAllIdsKeys) EXPECT_FALSE(table->text(key).empty()) << key;
  for (const auto& [key, text] : table->entries()) {
    EXPECT_NE(std::find(kAllIdsKeys.begin(), kAllIdsKeys.end(), key), kAllIdsKeys.end()) << "unused key " << key;
  }
  // The three numbers are the parts of version 0x01020004, printed through the format that the
  // table's own text carries.
  EXPECT_EQ(formatNumbers(table->text("IDS_FIRST_1"), {1, 2, 4}), "Firmware package version 1.02.0004");
}

TEST(VersionText, PartsInHexadecimal) {
  EXPECT_EQ(versionText(0x01020003), "1.02.0003");
  // Bits 24 to 27 give the first part, 16 to 23 the second and the low 16 the third. 0x10000
  // therefore has only its second part set, and the zero padding of the later parts keeps it
  // 0.01.0000.
  EXPECT_EQ(versionText(0x10000), "0.01.0000");
  EXPECT_EQ(versionText(0), "0.00.0000");
  EXPECT_EQ(versionText(0xFFFFFFFF), "F.FF.FFFF") << "bits 28 to 31 are not shown";
  EXPECT_EQ(versionText(0x0AB0C0DE), "A.B0.C0DE");
}

TEST(VersionText, FormatsTakeNumbersOnlyWhereTheyAskForThem) {
  struct Case {
    const char* format;
    const char* text;
  };
  // Numbers are handed out from left to right, one to each numeric conversion, and %% takes none.
  // Once 1, 2 and 4 are used up, further conversions stay as text: five %X give 124%X%X. Flags,
  // widths and length modifiers are honoured, so %-3X pads 4 on the right, while a conversion cut
  // off by the end of the format is copied as it stands.
  const Case cases[] = {
      {"v%X.%02X.%04X", "v1.02.0004"},
      {"%u/%d/%i", "1/2/4"},
      {"%x|%3x|%-3X|%o", "1|  2|4  |%o"},  // a fourth conversion has no number
      {"100%% %lu %hX", "100% 1 2"},
      {"%s %n %@ %p", "%s %n %@ %p"},  // conversions that are not numbers stand as written
      {"%", "%"},
      {"%0", "%0"},
      {"end %05", "end %05"},
      {"%X%X%X%X%X", "124%X%X"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatNumbers(c.format, {1, 2, 4}), c.text) << c.format;
  // The width has twenty digits, more than an int can hold; the result is still a padded field of
  // 64 characters.
  EXPECT_EQ(formatNumbers("%99999999999999999999X", {0xAB}).size(), 64u) << "widths are bounded";
}

TEST(ErrorKeys, EachCodeHasItsPath) {
  struct Case {
    int code;
    std::optional<Ids> operation;
    std::optional<Ids> communication;
    std::optional<Ids> alert;
  };
  using enum Ids;
  // Code 0 has no text on any path. Each other code here has either an operation key or a
  // communication key, never both, and the alert repeats that key. The exceptions are -211 and
  // -231, where the alert names the package problem itself but the communication path gives the
  // general IDS_ERR_COMMU_1, as it does for codes such as 2 or 1005.
  const Case cases[] = {
      {0, std::nullopt, std::nullopt, std::nullopt},
      {1, IDS_ERR_MAINTE, std::nullopt, IDS_ERR_MAINTE},
      {14, IDS_ERR_MAINTE, std::nullopt, IDS_ERR_MAINTE},
      {18, IDS_ERR_MAINTE, std::nullopt, IDS_ERR_MAINTE},
      {6, std::nullopt, IDS_ERR_DEVICE, IDS_ERR_DEVICE},
      {7, std::nullopt, IDS_ERR_EEPROM_WRITE, IDS_ERR_EEPROM_WRITE},
      {1009, IDS_ERR_USB_BUSY, std::nullopt, IDS_ERR_USB_BUSY},
      {1002, std::nullopt, IDS_ERR_UNEXPECTED_ERROR, IDS_ERR_UNEXPECTED_ERROR},
      {1004, std::nullopt, IDS_ERR_UNEXPECTED_ERROR, IDS_ERR_UNEXPECTED_ERROR},
      {1007, std::nullopt, IDS_ERR_UNEXPECTED_ERROR, IDS_ERR_UNEXPECTED_ERROR},
      {1010, std::nullopt, IDS_ERR_UNEXPECTED_ERROR, IDS_ERR_UNEXPECTED_ERROR},
      {2, std::nullopt, IDS_ERR_COMMU_1, IDS_ERR_COMMU_1},
      {13, std::nullopt, IDS_ERR_COMMU_1, IDS_ERR_COMMU_1},
      {19, std::nullopt, IDS_ERR_COMMU_1, IDS_ERR_COMMU_1},
      {1001, std::nullopt, IDS_ERR_COMMU_1, IDS_ERR_COMMU_1},
      {1005, std::nullopt, IDS_ERR_COMMU_1, IDS_ERR_COMMU_1},
      {-1, std::nullopt, IDS_ERR_COMMU_1, IDS_ERR_COMMU_1},
      {-211, std::nullopt, IDS_ERR_COMMU_1, IDS_ERR_NOTZWF},
      {-231, std::nullopt, IDS_ERR_COMMU_1, IDS_ERR_SUPPORT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(getOperationErrorString(c.code), c.operation) << c.code;
    EXPECT_EQ(getCommunicationErrorString(c.code), c.communication) << c.code;
    EXPECT_EQ(getErrorString(c.code), c.alert) << c.code;
  }
}

}  // namespace
}  // namespace vemra::firmup
