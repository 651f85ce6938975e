// The English string table holds one non-empty text per key and no other key;
// the formats the program fills take what it passes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "apps/viewer/ids_keys.h"
#include "viewer/viewer_fixture.h"

namespace vemra::viewer {
namespace {

TEST(ViewerTexts, EveryKeyHasATextAndNoOtherKeyIsThere) {
  const auto& table = testing::viewerStrings();
  std::set<std::string> keys;
  for (auto key : kAllIdsKeys) {
    keys.insert(std::string(key));
    EXPECT_FALSE(table.text(key).empty()) << key;
  }
  EXPECT_EQ(keys.size(), kAllIdsKeys.size()) << "a key is listed twice";
  for (const auto& [key, text] : table.entries()) EXPECT_TRUE(keys.count(key)) << "not a key of the program: " << key;
  // The platen heights: 2-character entries A..H, the automatic one from character 16.
  const std::string heights = table.text("IDS_EDIT_HEIGHT");
  ASSERT_GT(heights.size(), 16u);
  EXPECT_EQ(heights.substr(14, 2), "H ");
  EXPECT_NE(table.text("IDS_EDIT_MAX").find("%d"), std::string::npos);
  EXPECT_NE(table.text("IDS_ERR_SEND").find("%d"), std::string::npos);
}

}  // namespace
}  // namespace vemra::viewer
