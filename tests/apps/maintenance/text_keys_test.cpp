// The program's text keys: the English table has one text for every key and
// no other key, every key is used by the program, and each result code finds
// its key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "apps/maintenance/error_messages.h"
#include "apps/maintenance/ids_keys.h"
#include "apps/wizard/string_table.h"

namespace vemra::mainte {
namespace {

// The tests read the source tree at run time, so they check the table and code as they stand on
// disk against the key list compiled into the test. Table and list are compared in both
// directions, and the code is searched as one long text for each key. The remaining tests pin the
// wording of a shared text, the spelling of key names and the mapping from result codes to keys.
const std::string kSources = std::string(VEMRA_SOURCE_DIR) + "/apps/maintenance";

TEST(TextKeys, EnglishTableHasATextForEveryKeyAndNoOtherKey) {
  std::string error;
  const auto table = wizard::StringFile::load(kSources + "/resources/Localizable.strings", &error);
  ASSERT_TRUE(table) << error;
  // The set drops duplicates, so a size smaller than the list's means that a key is listed twice.
  std::set<std::string> keys(kAllIdsKeys.begin(), kAllIdsKeys.end());
  EXPECT_EQ(keys.size(), kAllIdsKeys.size()) << "a key listed twice";
  for (const auto& key : keys) {
    EXPECT_FALSE(table->text(key).empty()) << key << " has no text";
  }
  // The other direction: an entry left in the table after its key was removed from the program
  // fails here.
  for (const auto& [key, text] : table->entries()) {
    EXPECT_TRUE(keys.count(key)) << key << " is in the table but not a key of the program";
  }
}

TEST(TextKeys, EveryKeyIsUsedByTheProgram) {
  std::string code;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSources)) {
    const auto ext = entry.path().extension();
    // The key header is skipped, so a key counts as used only when some other source names it.
    if ((ext != ".cpp" && ext != ".h") || entry.path().filename() == "ids_keys.h") continue;
    std::ifstream in(entry.path());
    std::ostringstream text;
    text << in.rdbuf();
    code += text.str();
  }
  for (const auto key : kAllIdsKeys) {
    // A use must be spelled out as Ids:: followed by the key. A key reached in another way, for
    // example by a computed value, would be reported as unused.
    EXPECT_NE(code.find("Ids::" + std::string(key)), std::string::npos) << key << " is never used";
  }
}

TEST(TextKeys, RefusedSettingTextFitsEveryPage) {
  // Code 19 is any setting the printer refused: colour, firing, alignment,
  // feeding, position, clock, schedules.
  const auto table = wizard::StringFile::load(kSources + "/resources/Localizable.strings");
  ASSERT_TRUE(table);
  const std::string text = table->text("IDS_ERR_TIME");
  // The search is case-sensitive and matches inside words, so even "sometimes" in the text would
  // fail.
  EXPECT_EQ(text.find("time"), std::string::npos) << text;
  EXPECT_NE(text.find("setting"), std::string::npos) << text;
}

TEST(TextKeys, NamesSpellTheirKeys) {
  // Texts are looked up by this string, so a name that differs from its table key would find no
  // text.
  EXPECT_EQ(idsKey(Ids::IDS_MAIN_1), "IDS_MAIN_1");
  EXPECT_EQ(idsKey(Ids::IDS_ERR_BUG), "IDS_ERR_BUG");
}

TEST(ErrorMessages, EveryResultCodeFindsItsKey) {
  struct Case {
    int code;
    std::optional<Ids> key;
  };
  // Code 0 is success and yields no key at all, which differs from an unknown code: that one still
  // yields a message. Several codes may share a key, as 1, 14 and 18 do.
  const std::vector<Case> cases = {
      {0, std::nullopt},
      {1, Ids::IDS_ERR_MAINTE}, {14, Ids::IDS_ERR_MAINTE}, {18, Ids::IDS_ERR_MAINTE},
      {6, Ids::IDS_ERR_DEVICE}, {7, Ids::IDS_ERR_EEPROM_WRITE}, {12, Ids::IDS_IP1_FAILED1},
      {13, Ids::IDS_IP1_FAILED2}, {19, Ids::IDS_ERR_TIME},
      {1001, Ids::IDS_EER_COMMUNICATION}, {1003, Ids::IDS_EER_COMMUNICATION}, {1005, Ids::IDS_EER_COMMUNICATION},
      {1006, Ids::IDS_EER_COMMUNICATION}, {1011, Ids::IDS_EER_COMMUNICATION},
      {1002, Ids::IDS_ERR_UNEXPECTED_ERROR}, {1004, Ids::IDS_ERR_UNEXPECTED_ERROR},
      {1007, Ids::IDS_ERR_UNEXPECTED_ERROR}, {1010, Ids::IDS_ERR_UNEXPECTED_ERROR},
      {1009, Ids::IDS_ERR_USB_BUSY}, {1008, Ids::IDS_ERR_OS},
      {-210, Ids::IDS_IP_CHKVER}, {-211, Ids::IDS_IP1_2}, {-212, Ids::IDS_IP1_6}, {-213, Ids::IDS_IP1_7},
      {-214, Ids::IDS_IP1_8}, {-220, Ids::IDS_POS_ERR_1},
      {-221, Ids::IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX1}, {-222, Ids::IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX3},
      {-223, Ids::IDS_ERR_HEADNO}, {-224, Ids::IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX4},
      {-225, Ids::IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX5}, {-226, Ids::IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX6},
      {-227, Ids::IDS_HUMID2_MESSAGE1}, {-228, Ids::IDS_HUMID2_MESSAGE2},
  };
  for (const auto& c : cases) EXPECT_EQ(getErrMsg(c.code), c.key) << c.code;
  // Mostly the neighbours of known codes: 1000 and 1012 enclose 1001 to 1011, -209 and -215
  // enclose -210 to -214, and -219 and -229 enclose -220 to -228. A range check that is off by one
  // shows up here.
  for (int code : {2, 5, 8, 11, 20, 1000, 1012, -1, -209, -215, -219, -229, -1001, -1099}) {
    EXPECT_EQ(getErrMsg(code), Ids::IDS_ERR_BUG) << code;
  }
}

}  // namespace
}  // namespace vemra::mainte
