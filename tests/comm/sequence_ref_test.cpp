// The byte view that parsers take: narrowing and its one refusal.
#include "comm/sequence_ref.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace QzBidi {
namespace {

TEST(SequenceRef, SubstrCutsCountsAtTheEndAndRefusesPositionsPastIt) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
  const SequenceRef<std::uint8_t> view(bytes);
  EXPECT_EQ(view.substr(1, 2).size(), 2u);
  EXPECT_EQ(view.substr(1, 2)[0], 2);
  EXPECT_EQ(view.substr(3).size(), 2u);
  EXPECT_EQ(view.substr(3, 100).size(), 2u);
  EXPECT_TRUE(view.substr(5).empty()) << "a position at the end gives an empty view";
  try {
    (void)view.substr(6);
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "SequenceRef::substr");
  }
}

}  // namespace
}  // namespace QzBidi
