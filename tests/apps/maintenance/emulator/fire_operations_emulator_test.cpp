// The firing operations against the printer emulator on a USB queue: a reset
// and an adjustment of a colour, a white and a special head, each payload
// written here by hand. The head index stands in the first byte and the
// resolution in the third: the order printers in the field receive.
#include "emulated_mainte.h"

namespace vemra::mainte::qt {
namespace {

using FiringOnPrinter = EmulatedMainte;

TEST_F(FiringOnPrinter, ResetAndAdjustmentOfEachHeadKind) {
  openMenu("radioFire");
  MaintenanceOperations& ops = app->operations();
  emulator().journal().clear();
  EXPECT_EQ(ops.resetFireAndSendCheckFire(0), 0);  // colour 1
  EXPECT_EQ(ops.adjustFire(0, 4), 0);
  EXPECT_EQ(ops.resetFireAndSendCheckFire(3), 0);  // white 2
  EXPECT_EQ(ops.adjustFire(3, -1), 0);
  EXPECT_EQ(ops.resetFireAndSendCheckFire(5), 0);  // special 2
  EXPECT_EQ(ops.adjustFire(5, 2), 0);
  EXPECT_EQ(commands(), (std::vector<Command>{
                            // head index, head kind, resolution, reset flag, four values
                            {"0x30", "00" "00" "01" "01" "00000000"},
                            {"0x30", "00" "00" "01" "00" "08000000"},  // +4 doubled, in the first value
                            {"0x30", "01" "01" "01" "01" "00000000"},
                            {"0x30", "01" "01" "01" "00" "fe000000"},  // -1 doubled
                            {"0x30", "01" "02" "01" "01" "00000000"},
                            {"0x30", "01" "02" "01" "00" "04000000"},  // +2 doubled
                        }));
  EXPECT_EQ(print.sends, (std::vector<std::pair<std::string, std::string>>{
                             {"VemraUsb", "FireColor1"}, {"VemraUsb", "FireWhite2"}, {"VemraUsb", "FireSpecial2"}}));
}

}  // namespace
}  // namespace vemra::mainte::qt
