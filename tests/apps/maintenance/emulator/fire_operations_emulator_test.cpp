// The firing operations against the printer emulator on a USB queue: a reset
// and an adjustment of each of the six heads, each payload written here by
// hand. The head index stands in the first byte and the resolution in the
// third: the order printers in the field receive.
#include "emulated_mainte.h"

namespace vemra::mainte::qt {
namespace {

using FiringOnPrinter = EmulatedMainte;

TEST_F(FiringOnPrinter, ResetAndAdjustmentOfEachHeadKind) {
  // Every head, so that each kind has a row with head index 0: with index 1
  // and resolution 1 alone, (index, resolution) and (resolution, index)
  // would send the same bytes.
  struct Row {
    int head;
    int value;
    const char* pattern;
    Command reset, adjust;
  };
  // Payload: head index, head kind, resolution, reset flag, four values.
  const Row rows[] = {
      {0, 4, "FireColor1", {"0x30", "00" "00" "01" "01" "00000000"}, {"0x30", "00" "00" "01" "00" "08000000"}},
      {1, -3, "FireColor2", {"0x30", "01" "00" "01" "01" "00000000"}, {"0x30", "01" "00" "01" "00" "fa000000"}},
      {2, 1, "FireWhite1", {"0x30", "00" "01" "01" "01" "00000000"}, {"0x30", "00" "01" "01" "00" "02000000"}},
      {3, -1, "FireWhite2", {"0x30", "01" "01" "01" "01" "00000000"}, {"0x30", "01" "01" "01" "00" "fe000000"}},
      {4, -4, "FireSpecial1", {"0x30", "00" "02" "01" "01" "00000000"}, {"0x30", "00" "02" "01" "00" "f8000000"}},
      {5, 2, "FireSpecial2", {"0x30", "01" "02" "01" "01" "00000000"}, {"0x30", "01" "02" "01" "00" "04000000"}},
  };
  openMenu("radioFire");
  MaintenanceOperations& ops = app->operations();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    emulator().journal().clear();
    print.sends.clear();
    EXPECT_EQ(ops.resetFireAndSendCheckFire(row.head), 0);
    EXPECT_EQ(ops.adjustFire(row.head, row.value), 0);  // doubled, in the first value
    EXPECT_EQ(commands(), (std::vector<Command>{row.reset, row.adjust}));
    EXPECT_EQ(print.sends, (std::vector<std::pair<std::string, std::string>>{{"VemraUsb", row.pattern}}));
  }
}

}  // namespace
}  // namespace vemra::mainte::qt
