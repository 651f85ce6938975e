// The platen commands send the low bytes of their operation codes.
#include "comm/platen_commands.h"

#include <gtest/gtest.h>

#include "wire_bytes.h"

namespace QzBidi::commands {
namespace {

using test::Join;
using test::Zeros;

TEST(Platen, LowBytesOfTheOperationCodes) {
  EXPECT_EQ(AdjustPlatenHeight(-1, 0x1FF).CreateRequestPayload(), Join({{0xFF, 0xFF}, Zeros(14)}));
  EXPECT_EQ(DrivePlatenUnit(0x102).CreateRequestPayload(), Join({{0x02}, Zeros(15)}));
}

}  // namespace
}  // namespace QzBidi::commands
