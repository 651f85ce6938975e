// The pieces every control job is built from: the start and end blocks and the
// fixed request records, written out by hand.
#include "comm/request_builders.h"

#include <gtest/gtest.h>

#include "comm/eeprom_blocks.h"
#include "wire_bytes.h"

namespace QzBidi::commands {
namespace {

using test::Zeros;

TEST(RequestBuilders, BlocksAndFixedRecords) {
  EXPECT_EQ(JobStartForControlJob(258), (JobStart{0x0C, 0x43, 258}));
  EXPECT_EQ(JobEndForControlJob(258), (JobEnd{0, 258}));
  const std::pair<RequestCommand, std::uint16_t> fixed[] = {
      {MaintenanceModeRequest(), 0x16}, {IdentifierRequest(), 0x6C},     {FetchLogRequest(), 0x23},
      {RealtimeStatusRequest(), 0x87},  {ListEepromBlocksRequest(), 0x55}, {InkCartridgeStatusRequest(), 0x8E},
  };
  for (const auto& [request, code] : fixed) {
    EXPECT_EQ(request.command.code, code);
    EXPECT_EQ(request.command.payload, Zeros(8));
    EXPECT_EQ(request.response_count, 1);
  }
  EXPECT_EQ(LoadEepromBlockDataRequest(258).command, (Command{0x1C, {0, 0, 1, 2, 0, 0, 0, 0}}));
  EXPECT_EQ(FetchPartsLogRequest(1, 2).command, (Command{0x97, {0, 0, 0, 1, 0, 0, 0, 2}}));
  const EepromBlockData empty{};
  EXPECT_EQ(StoreEepromBlockDataRequest(empty).command, (Command{0x17, Zeros(16)})) << "not padded, not shortened";
}

}  // namespace
}  // namespace QzBidi::commands
