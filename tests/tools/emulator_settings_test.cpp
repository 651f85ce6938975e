// Settings that update commands store and fetch commands read back, checked
// on the reply bytes: schedules, clock, polyester time, network settings and
// head data (which also land in the EEPROM blocks the maintenance pages read).
#include <gtest/gtest.h>

#include <chrono>

#include "emulator_test_support.h"
#include "printer_emulator.h"
#include "status_layouts.h"

using namespace emulator_test;
using namespace vemra::emulator;

namespace {

// Sends settings commands to an in-process EmulatorCore and checks the replies and, for some
// settings, the stored state. The tests go through ask(), which puts the maintenance-mode record
// before the command, expects a journal entry without violations and strips the envelope, so that
// they compare just the command's own reply record. Core and journal belong to the fixture: a
// setting lasts from one ask() to the next within a test, and the next test starts from the
// defaults again.
const Bytes kMaintReply = hex("2323 0030 00000010 00000000000000000000000000000000");

class Settings : public ::testing::Test {
 protected:
  // One request job (maintenance-mode request first) over the bulk pipes; the
  // reply job's records.
  Bytes ask(const Bytes& command) {
    const std::uint32_t id = clockJobId();
    const Bytes records = cat({kMaint, command});
    // Records and fill together make 5712 bytes, which with the 2432 + 32 + 16 + 2048 bytes around
    // them gives 10240. A 16-byte command means 32 bytes of records and 5680 of fill. Records must
    // not exceed 5712 bytes, as the subtraction is unsigned.
    const ReplyPlan plan = core_.handleJob(requestJob(id, records, 5712 - records.size()), Transport::Usb);
    EXPECT_TRUE(journal_.entries().back()["violations"].empty()) << journal_.entries().back().dump();
    if (plan.writes.size() != 1) return {};
    const Bytes& job = plan.writes[0];
    EXPECT_BYTES(Bytes(job.begin(), job.begin() + 32 + kMaintReply.size()),
                 cat({hex("1b7c3130 40 0c 43 00"), be32(id), zeros(20), kMaintReply}));
    // Drops the 32-byte start block and the 24-byte maintenance reply in front, and the 16-byte
    // end block behind.
    return Bytes(job.begin() + 32 + kMaintReply.size(), job.end() - 16);
  }
  // The 16-byte payload is the value, big-endian, then 12 zeros; the updates in these tests expect
  // the default 0.
  static Bytes result(std::uint16_t code, std::uint32_t value = 0) {
    return cat({hex("2323"), Bytes{static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)},
                hex("00000010"), be32(value), zeros(12)});
  }
  // Seconds since 2000-01-01 00:00 UTC, which is 946684800 in Unix time.
  static std::uint32_t printerClock() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count() -
                                      946684800);
  }

  // Must be declared before core_, which is constructed with it and writes to it: members are
  // built in this order and destroyed in reverse.
  Journal journal_;
  EmulatorCore core_{defaultPrinterState(Model::Vemra), journal_};
};

TEST_F(Settings, CirculationScheduleRoundTrip) {
  EXPECT_BYTES(ask(hex("2323 0083 00000008 0000000000000000")),
               hex("2323 0053 0000000C 00000000 01000000 0100FFFF")) << "empty at first";
  // Normal at 06:30, long at 18:00.
  EXPECT_BYTES(ask(hex("2323 0082 0000000C 02000000 0100061E 02001200")), result(0x52));
  // The reply puts a zero word ahead of the stored schedule, so the 12 payload bytes sent come
  // back as 16 (0x10). In 0100061E, 06 1E is 06:30.
  EXPECT_BYTES(ask(hex("2323 0083 00000008 0000000000000000")),
               hex("2323 0053 00000010 00000000 02000000 0100061E 02001200"));
  EXPECT_BYTES(ask(hex("2323 0082 00000008 01000000 0100FFFF")), result(0x52));
  EXPECT_BYTES(ask(hex("2323 0083 00000008 0000000000000000")),
               hex("2323 0053 0000000C 00000000 01000000 0100FFFF"));
}

TEST_F(Settings, HumidifyScheduleAlwaysSendsSevenWeekdays) {
  // Weekday 2 from 09:00 to 17:30.
  EXPECT_BYTES(ask(hex("2323 0099 00000010 01000000 00000000 01 02 09 00 11 1E 0000")), result(0x63));
  // One weekday is sent but seven come back: 8 bytes, then 7 x 8 bytes of entries, make 64 (0x40).
  // Days without times hold FFFFFFFF.
  EXPECT_BYTES(ask(hex("2323 009A 00000008 0000000000000000")),
               hex("2323 0064 00000040 00000000 00000000"
                   "00 00 FFFFFFFF 0000  00 01 FFFFFFFF 0000  00 02 0900111E 0000  00 03 FFFFFFFF 0000"
                   "00 04 FFFFFFFF 0000  00 05 FFFFFFFF 0000  00 06 FFFFFFFF 0000"));
  EXPECT_BYTES(ask(hex("2323 0099 00000010 01000000 00000000 01 FF 0000000000 00")), result(0x63));
  const Bytes empty = ask(hex("2323 009A 00000008 0000000000000000"));
  ASSERT_EQ(empty.size(), 8 + 64u);
  EXPECT_EQ(empty[8 + 8 + 1], 0xFF) << "the first weekday 255 marks an empty schedule";
}

TEST_F(Settings, HumidifyExtensionAndAddressConfiguration) {
  EXPECT_BYTES(ask(hex("2323 009B 00000008 0300000000000000")), result(0x65));
  EXPECT_BYTES(ask(hex("2323 009C 00000008 0000000000000000")), hex("2323 0066 00000008 00000000 03000000"));
  EXPECT_BYTES(ask(hex("2323 004C 00000008 00000001 00000000")), result(0x41));
  EXPECT_BYTES(ask(hex("2323 004D 00000008 0000000000000000")), hex("2323 0042 00000008 00000000 00000001"));
}

TEST_F(Settings, ClockSetInLocalTimeIsReadBackWithTheOffset) {
  core_.editState([](PrinterState& s) { s.utcOffset = -32400; });  // nine hours west
  // The extra hour tells the stored clock from the host's own, and a missed zone conversion would
  // put the result 32400 seconds off.
  const std::uint32_t local = printerClock() - 32400 + 3600;  // an hour ahead, in the printer's zone
  EXPECT_BYTES(ask(cat({hex("2323 0080 00000008"), be32(local), zeros(4)})), result(0x50));
  const Bytes reply = ask(hex("2323 0081 00000008 0000000000000000"));
  ASSERT_EQ(reply.size(), 8 + 12u);
  EXPECT_BYTES(Bytes(reply.begin(), reply.begin() + 12), hex("2323 0051 0000000C 00000000"));
  const std::uint32_t utc = std::uint32_t{reply[12]} << 24 | std::uint32_t{reply[13]} << 16 | reply[14] << 8 | reply[15];
  // Allows 2 seconds because printerClock() is read again here, after the clock was set.
  EXPECT_NEAR(static_cast<double>(utc), static_cast<double>(printerClock() + 3600), 2.0);
  EXPECT_BYTES(Bytes(reply.begin() + 16, reply.end()), hex("01 09 00 00"));
}

TEST_F(Settings, PolyesterExpirationIsReadBack) {
  const std::uint32_t expiry = printerClock() + 86400;
  EXPECT_BYTES(ask(cat({hex("2323 0091 00000008"), be32(expiry), be32(printerClock())})), result(0x5F));
  const Bytes reply = ask(hex("2323 0092 00000008 0000000000000000"));
  ASSERT_EQ(reply.size(), 8 + 16u);
  EXPECT_BYTES(Bytes(reply.begin(), reply.begin() + 16), cat({hex("2323 0060 00000010 00000000"), be32(expiry)}));
  EXPECT_BYTES(Bytes(reply.begin() + 20, reply.end()), hex("00 000000")) << "not yet disabled";
}

TEST_F(Settings, NetworkSettingsReachStatusAndEepromBlock) {
  EXPECT_BYTES(ask(hex("2323 0041 0000000C 0a000005 ffff0000 0a000001")), result(0x2D));
  const PrinterState state = core_.state();
  // The twelve bytes sent must appear unchanged at offset 60 of this block and, below, at offset
  // 296 of a status block built from the same state.
  EXPECT_BYTES(Bytes(state.eeprom.at(0x8011).data.begin() + 60, state.eeprom.at(0x8011).data.begin() + 72),
               hex("0a000005 ffff0000 0a000001"));
  const Bytes status = buildStatusBlock(StatusLayout::RealtimeVemra, state, 708);
  EXPECT_BYTES(Bytes(status.begin() + 296, status.begin() + 308), hex("0a000005 ffff0000 0a000001"));
}

TEST_F(Settings, HeadDataReachEepromBlock0x8016) {
  // V-rating 12 for white head 2 (group 1, index 1); serial "H1234" for it.
  EXPECT_BYTES(ask(hex("2323 0031 00000010 00000001 00000001 0000000C 00000000")), result(0x34));
  EXPECT_BYTES(ask(hex("2323 0032 00000010 00000001 00000001 4831323334 000000")), result(0x58));
  const PrinterState state = core_.state();
  EXPECT_EQ(state.eeprom.at(0x8016).data.at(432 + 3), 12);
  // The key holds the group in its high byte and the index in its low byte, so group 1, index 1 is
  // 0x0101.
  EXPECT_EQ(state.headSerials.at(0x0101), "H1234");
  EXPECT_EQ(state.vRatings.at(0x0101), 12u);
}

TEST_F(Settings, FiringAdjustmentIsKeptPerTarget) {
  // Resolution 1, white heads, index 0, values 1, -1, 2, -2.
  EXPECT_BYTES(ask(hex("2323 0030 00000008 01 01 00 00 01 FF 02 FE")), result(0x22));
  const auto& adjustments = core_.state().adjustments;
  ASSERT_EQ(adjustments.size(), 1u);
  // The digits match the first three payload bytes, 01 01 00 (resolution, heads, index); the value
  // keeps the whole payload, where FF and FE are -1 and -2 as signed bytes.
  EXPECT_EQ(adjustments.begin()->first, "UpdateFiringAdjustmentWithIndex/010100");
  EXPECT_BYTES(adjustments.begin()->second, hex("01 01 00 00 01 FF 02 FE"));
}

}  // namespace
