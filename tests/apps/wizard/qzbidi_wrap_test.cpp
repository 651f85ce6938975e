// The printer wrapper against a stand-in of the flat interface: JSON results
// into plain values, EEPROM block reads, argument conversions, and replies
// that do not fit (refused, never read or written past their room).
#include <gtest/gtest.h>

#include <limits>

#include "apps/wizard/qzbidi_wrap.h"
#include "flat_interface_fake.h"

namespace vemra::wizard {
namespace {

using testing::FakeFlatInterface;

// Runs each test on an opened wrapper and then checks that everything the fake handed out came
// back, so a result left unreleased on an error path fails the test that took it.
class QzBidiWrapTest : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, so the tests can rely on an open handle.
  void SetUp() override { ASSERT_EQ(wrap.open("Vemra"), 0); }
  void TearDown() override {
    // Closes before counting, because the handle is still open while the test body runs.
    wrap.close();
    EXPECT_EQ(fake.handlesOpen, 0);
    EXPECT_EQ(fake.textsOut, 0) << "every text result is released";
    EXPECT_EQ(fake.blocksOut, 0) << "every block is released";
  }

  // Declared before the wrapper so that it is built first and destroyed last: the wrapper's
  // destructor may still call into it.
  FakeFlatInterface fake;
  QzBidiWrap wrap{FakeFlatInterface::functions()};
};

TEST_F(QzBidiWrapTest, IdentifiersByKey) {
  fake.texts["fetch_identifiers"] = R"({"digits_18_code":"ABCDEFGHIJKLMNOPQR","mac_address":"00:11","serial_number":"VT1234567890"})";
  std::string digits, serial, mac;
  // The outputs are ordered digits, serial, mac while the reply lists the mac before the serial,
  // so reading by position instead of by key would swap the two.
  EXPECT_EQ(wrap.getIdentifiers(digits, serial, mac), 0);
  EXPECT_EQ(digits, "ABCDEFGHIJKLMNOPQR");
  EXPECT_EQ(serial, "VT1234567890");
  EXPECT_EQ(mac, "00:11");
}

TEST_F(QzBidiWrapTest, MissingKeysReadAsEmptyAndBrokenTextIsRefused) {
  fake.texts["fetch_identifiers"] = R"({"serial_number":"S1"})";
  // The old values show that a missing key overwrites its output with an empty text and does not
  // leave it alone.
  std::string digits = "x", serial, mac = "y";
  EXPECT_EQ(wrap.getIdentifiers(digits, serial, mac), 0);
  EXPECT_EQ(digits, "");
  EXPECT_EQ(mac, "");
  // One text cut off in the middle and two valid JSON values that are not objects: all are
  // refused, and the serial keeps its earlier value.
  for (const char* broken : {"{\"serial_number\":", "[1,2]", "\"text\""}) {
    fake.texts["fetch_identifiers"] = broken;
    serial = "kept";
    EXPECT_EQ(wrap.getIdentifiers(digits, serial, mac), QZBIDI_ERROR_INCORRECT_RESPONSE) << broken;
    EXPECT_EQ(serial, "kept");
  }
}

TEST_F(QzBidiWrapTest, FailingCallReturnsItsCodeAndLeavesTheOutputs) {
  fake.codes["fetch_identifiers"] = QZBIDI_ERROR_TIMEOUT;
  std::string digits = "d", serial = "s", mac = "m";
  EXPECT_EQ(wrap.getIdentifiers(digits, serial, mac), QZBIDI_ERROR_TIMEOUT);
  EXPECT_EQ(serial, "s");
  // Positive codes come back unchanged too, so callers have to test for non-zero and not just for
  // negative values.
  fake.codes["fetch_identifiers"] = 4;  // the printer's own refusal
  EXPECT_EQ(wrap.getIdentifiers(digits, serial, mac), 4);
}

TEST_F(QzBidiWrapTest, FirmwareVersionsWithAndWithoutTheBottle) {
  fake.texts["fetch_firmware_version"] =
      R"({"font_data":"1.00","head_firmware_color":"2.10","head_firmware_white":"2.11","lcd_firmware":"3.0",)"
      R"("main_pcb_firmware":"1.02.0003","maintenance_pcb_firmware_color":"4.0","maintenance_pcb_firmware_white":"4.1",)"
      R"("message_data":"5","test_print_data":"6.7"})";
  std::array<std::uint32_t, kFirmwareVersions> v{};
  // A marker in the bottle's slot: the first reply has no bottle_firmware key, and the slot must
  // then stay untouched.
  v[9] = 0xBEEF;
  int count = 0;
  EXPECT_EQ(wrap.getVersion(count, v), 0);
  EXPECT_EQ(count, 9);
  // Each version loses its dots and its digits are read as hexadecimal: 1.02.0003 becomes
  // 0x01020003 and 2.10 becomes 0x210. The slots have a fixed order of their own, main board
  // first, which is not the key order of the reply.
  EXPECT_EQ(v, (std::array<std::uint32_t, kFirmwareVersions>{0x01020003, 0x40, 0x41, 0x5, 0x100, 0x67, 0x210, 0x211,
                                                             0x30, 0xBEEF}));
  fake.texts["fetch_firmware_version"] = R"({"bottle_firmware":"9.01","main_pcb_firmware":"10.00.0000"})";
  EXPECT_EQ(wrap.getVersion(count, v), 0);
  // The count is the number of versions found, not the end of the used slots: here it is 2, yet
  // the values sit in slots 0 and 9.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(v[0], 0x10000000u);
  EXPECT_EQ(v[9], 0x901u);
}

TEST_F(QzBidiWrapTest, CirculationScheduleInKeyOrderWithLongFlags) {
  fake.texts["fetch_circulation_schedule"] = R"({"00:00":"long","03:30":"normal","18:05":"normal","23:59":""})";
  std::uint32_t count = 0;
  std::array<std::uint32_t, kCirculationEntries> times{};
  std::array<std::uint8_t, kCirculationEntries> flags{};
  EXPECT_EQ(wrap.getCirculationSchedule(count, times, flags), 0);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(times[0], 0u);
  // A time is packed as hour x 256 + minute, so 03:30 gives 798 and 18:05 gives 4613.
  EXPECT_EQ(times[1], 3u * 256 + 30);
  EXPECT_EQ(times[2], 18u * 256 + 5);
  EXPECT_EQ(times[3], 23u * 256 + 59);
  // Only the text long sets the flag; normal and an empty text both give 0.
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 0);
  EXPECT_EQ(flags[3], 0);
}

TEST_F(QzBidiWrapTest, EmptyCirculationSlotReadsAsNoTime) {
  // An empty schedule comes back as one entry at hour and minute 255.
  fake.texts["fetch_circulation_schedule"] = R"({"255:255":"normal"})";
  std::uint32_t count = 0;
  std::array<std::uint32_t, kCirculationEntries> times{};
  std::array<std::uint8_t, kCirculationEntries> flags{};
  EXPECT_EQ(wrap.getCirculationSchedule(count, times, flags), 0);
  // The empty slot still counts as an entry, so a caller must compare each time with kNoTime and
  // not rely on the count alone.
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(times[0], kNoTime);
}

TEST_F(QzBidiWrapTest, CirculationReplyBeyondEightEntriesIsRefused) {
  fake.texts["fetch_circulation_schedule"] =
      R"({"01:00":"normal","02:00":"normal","03:00":"normal","04:00":"normal","05:00":"normal",)"
      R"("06:00":"normal","07:00":"normal","08:00":"normal","09:00":"long"})";
  // A marker value: nine entries do not fit the eight slots, and the reply is refused as a whole,
  // not cut to eight, so the count must keep its 77.
  std::uint32_t count = 77;
  std::array<std::uint32_t, kCirculationEntries> times{};
  std::array<std::uint8_t, kCirculationEntries> flags{};
  EXPECT_EQ(wrap.getCirculationSchedule(count, times, flags), QZBIDI_ERROR_INCORRECT_RESPONSE);
  EXPECT_EQ(count, 77u);
}

TEST_F(QzBidiWrapTest, HumidifyScheduleBySlotWithNoTimeForTheRest) {
  fake.texts["fetch_humidify_schedule"] =
      R"({"1":"09:00,18:00","3":"09:30,","4":"10:00","6":",17:45","255":"00:00,00:00","9":"01:00,02:00","x":"1,2"})";
  std::uint32_t count = 0;
  std::array<std::uint32_t, kHumidifyWeekdays> starts{}, stops{};
  EXPECT_EQ(wrap.getHumidifySchedule(count, starts, stops), 0);
  // The count does not tell how many weekdays have a time: it is 7 although only slots 1, 3 and 6
  // hold one.
  EXPECT_EQ(count, 7u);
  const std::uint32_t none = kNoTime;
  // The key is the slot index. Slot 3 has a start but no stop, slot 6 the reverse, and slot 4 has
  // no comma, so even its 10:00 is dropped. The keys 255, 9 and x name no slot and are ignored
  // without failing the reply.
  EXPECT_EQ(starts, (std::array<std::uint32_t, 7>{none, 9 * 256, none, 9 * 256 + 30, none, none, none}));
  EXPECT_EQ(stops, (std::array<std::uint32_t, 7>{none, 18 * 256, none, none, none, none, 17 * 256 + 45}));
}

TEST_F(QzBidiWrapTest, LocalTimeFromNumbersOrTexts) {
  fake.texts["fetch_local_time"] = R"({"utc_offset":-3600,"utc_time":"757382400"})";
  int first = 9;
  long long utc = 0, elapsed = 0;
  EXPECT_EQ(wrap.getLocalTime(first, utc, elapsed), 0);
  // The reply has nothing for this output; it is set to 0 all the same, replacing the 9.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(utc, 757382400);
  // The third output carries the reply's utc_offset, sign included.
  EXPECT_EQ(elapsed, -3600);
}

// A printer may send any number JSON can write: values past long long
// saturate as a text's would (the first case is the fuzzer's input, which was
// converted out of range).
TEST_F(QzBidiWrapTest, LocalTimeNumbersOutOfRangeSaturate) {
  constexpr long long kMost = std::numeric_limits<long long>::max();
  constexpr long long kLeast = std::numeric_limits<long long>::min();
  // The cases sit on the edges of the conversion. 9223372036854775808.0 is 2^63, one above the
  // maximum, and the maximum itself rounds to 2^63 as a double, so a plain greater-than check
  // against it would let this value through. 18446744073709551615 fits an unsigned 64-bit integer
  // and would turn into -1 if merely cast. The last case is in range and must arrive unchanged.
  const struct {
    const char* reply;
    long long utc;
  } cases[] = {
      {R"({"utc_time":31595522E80})", kMost},
      {R"({"utc_time":-1e300})", kLeast},
      {R"({"utc_time":9223372036854775808.0})", kMost},
      {R"({"utc_time":-9223372036854775808.0})", kLeast},
      {R"({"utc_time":18446744073709551615})", kMost},
      {R"({"utc_time":"99999999999999999999999"})", kMost},
      {R"({"utc_time":-9223372036854775808})", kLeast},
      {R"({"utc_time":1.5e9})", 1500000000},
  };
  for (const auto& c : cases) {
    fake.texts["fetch_local_time"] = c.reply;
    int first = 9;
    // Elapsed starts at 1 so that the 0 expected below proves that a missing utc_offset is written
    // as 0.
    long long utc = 0, elapsed = 1;
    EXPECT_EQ(wrap.getLocalTime(first, utc, elapsed), 0) << c.reply;
    EXPECT_EQ(utc, c.utc) << c.reply;
    EXPECT_EQ(elapsed, 0) << c.reply;
  }
}

TEST_F(QzBidiWrapTest, BlockReadsAtTheirOffsets) {
  // The six rates are the bytes 432 to 437, so 438 bytes are the least that serves.
  std::vector<std::uint8_t> vrating(440, 0);
  for (int i = 0; i < 6; ++i) vrating[432 + i] = static_cast<std::uint8_t>(6 + i);
  // Above 127, so a read through a signed byte would show up as -6.
  vrating[437] = 250;
  fake.blocks[0x8016] = vrating;
  std::vector<std::uint8_t> position(600, 0);
  // Slot n is the signed byte at 40 + 2 x (n mod 256): slot 0 is at 40, slot 1 at 42, and slot 300
  // at 40 + 2 x 44 = 128.
  position[40] = 0x05;
  position[42] = 0xFB;         // slot 1: -5
  position[40 + 2 * 44] = 0x7F;  // slot 300 reads as its low byte, 44
  fake.blocks[0x8013] = position;
  std::vector<std::uint8_t> network(72, 0);
  const std::uint8_t addresses[] = {192, 168, 1, 10, 255, 255, 255, 0, 192, 168, 1, 254};
  // Three addresses of four bytes each fill bytes 60 to 71, the end of the 72-byte block.
  std::copy(std::begin(addresses), std::end(addresses), network.begin() + 60);
  fake.blocks[0x8011] = network;

  std::uint8_t c1, c2, w1, w2, s1, s2;
  EXPECT_EQ(wrap.getVRate(c1, c2, w1, w2, s1, s2), 0);
  EXPECT_EQ((std::array<int, 6>{c1, c2, w1, w2, s1, s2}), (std::array<int, 6>{6, 7, 8, 9, 10, 250}));
  std::int8_t x = 0;
  EXPECT_EQ(wrap.getPositionX(0, x), 0);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(wrap.getPositionX(1, x), 0);
  EXPECT_EQ(x, -5);
  EXPECT_EQ(wrap.getPositionX(300, x), 0);
  EXPECT_EQ(x, 0x7F);
  std::uint32_t address, mask, gateway;
  EXPECT_EQ(wrap.getIpAddress(address, mask, gateway), 0);
  // The first byte becomes the highest one: 192, 168, 1, 10 gives 0xC0A8010A.
  EXPECT_EQ(address, 0xC0A8010Au);
  EXPECT_EQ(mask, 0xFFFFFF00u);
  EXPECT_EQ(gateway, 0xC0A801FEu);
  // The three position reads load block 32787 (0x8013) three times: a block is fetched anew for
  // each call and not kept.
  EXPECT_EQ(fake.operations(), (std::vector<std::string>{"load_eeprom_block_data(32790)", "load_eeprom_block_data(32787)",
                                                         "load_eeprom_block_data(32787)", "load_eeprom_block_data(32787)",
                                                         "load_eeprom_block_data(32785)"}));
}

TEST_F(QzBidiWrapTest, BlockTooShortIsRefusedAndNothingIsRead) {
  fake.blocks[0x8016] = std::vector<std::uint8_t>(437, 1);  // one byte short
  // Slot 0 needs byte 40 and fits in 41 bytes; slot 1 needs byte 42 and does not. The length is
  // checked for the slot asked for, not against a full block.
  fake.blocks[0x8013] = std::vector<std::uint8_t>(41, 1);   // slot 0 only
  fake.blocks[0x8011] = std::vector<std::uint8_t>(71, 1);
  std::uint8_t c1 = 0, c2 = 0, w1 = 0, w2 = 0, s1 = 0, s2 = 0;
  EXPECT_EQ(wrap.getVRate(c1, c2, w1, w2, s1, s2), QZBIDI_ERROR_INCORRECT_RESPONSE);
  // The outputs are unsigned and began at 0, so a zero sum means that none was written, not even
  // the five whose bytes were present.
  EXPECT_EQ(c1 + c2 + w1 + w2 + s1 + s2, 0);
  std::int8_t x = 9;
  EXPECT_EQ(wrap.getPositionX(0, x), 0);
  EXPECT_EQ(x, 1);
  x = 9;
  EXPECT_EQ(wrap.getPositionX(1, x), QZBIDI_ERROR_INCORRECT_RESPONSE);
  EXPECT_EQ(x, 9);
  std::uint32_t a = 0, m = 0, g = 0;
  EXPECT_EQ(wrap.getIpAddress(a, m, g), QZBIDI_ERROR_INCORRECT_RESPONSE);
  // The block is still one byte short, yet the code of the failed load is returned: it is looked
  // at before the length.
  fake.codes["load_eeprom_block_data"] = 1011;
  EXPECT_EQ(wrap.getIpAddress(a, m, g), 1011);
}

TEST_F(QzBidiWrapTest, ArgumentsReachTheInterfaceConverted) {
  // Firing: the head index before the resolution.
  EXPECT_EQ(wrap.adjustFire(1, 0, 0, 1, 2, 3, 4), 0);   // colour: c m y k, doubled
  EXPECT_EQ(wrap.adjustFire(1, 1, 0, 1, 2, 3, 4), 0);   // white: k y c m
  // The second argument picks the group: 0 colour, 1 white, 2 special. Special takes the values in
  // white's order k y c m, so 1, 2, 3, 4 arrive as 4, 3, 1, 2.
  EXPECT_EQ(wrap.adjustFire(0, 2, 1, 1, 2, 3, 4), 0);   // special, not doubled
  EXPECT_EQ(wrap.resetFire(1, 0, 0), 0);
  EXPECT_EQ(wrap.resetFire(1, 1, 0), 0);
  // Any group other than 0 and 1 is expected to go to the special heads, as this 7 does.
  EXPECT_EQ(wrap.resetFire(0, 7, 1), 0);
  EXPECT_EQ(wrap.adjustSameHead(1, 2, -3), 0);
  EXPECT_EQ(wrap.resetSameHead(1, 1), 0);
  // Both offsets are doubled on the way, 3 and -2 becoming 6 and -4, unlike the head alignment
  // above, whose -3 passes as it is.
  EXPECT_EQ(wrap.adjustPosition(1, 3, -2), 0);
  // The two values change places, arriving as (-6, 5). With true in the next call they are ignored
  // and the correction is reset.
  EXPECT_EQ(wrap.adjustImpact(false, 5, -6), 0);
  EXPECT_EQ(wrap.adjustImpact(true, 5, -6), 0);
  // The value comes first here but last in the interface call, after the two indexes; setHeadNo is
  // reordered in the same way.
  EXPECT_EQ(wrap.setVRate(12, 1, 0), 0);
  EXPECT_EQ(wrap.setHeadNo("6WA1234", 1, 0), 0);
  EXPECT_EQ(wrap.adujstColor(3, -3), 0);
  EXPECT_EQ(wrap.setIpAddress(0xC0A8010A, 0xFFFFFF00, 0xCAA800FE), 0);
  // Leaves no entry in the list below, which goes straight from the address update to the
  // four-value belt call.
  EXPECT_EQ(wrap.setBeltAndHead(1, 2), 0);
  EXPECT_EQ(wrap.setBeltAndHead2(-3, 4, 0, 1), 0);
  EXPECT_EQ(wrap.executeCarriageSpeedAdjustment(true), 0);
  EXPECT_EQ(fake.operations(),
            (std::vector<std::string>{
                "update_color_firing_adjustment_with_index(0, 1, 2, 4, 6, 8)",
                "update_white_firing_adjustment_with_index(0, 1, 8, 6, 2, 4)",
                "update_special_firing_adjustment_with_index(1, 0, 4, 3, 1, 2)",
                "reset_color_firing_adjustment_with_index(0, 1)",
                "reset_white_firing_adjustment_with_index(0, 1)",
                "reset_special_firing_adjustment_with_index(1, 0)",
                "update_special_heads_alignment(1, -3)",
                "reset_white_heads_alignment(1)",
                "update_white_color_alignment(1, 6, -4)",
                "update_carriage_round_trip_misalignment_correction(-6, 5)",
                "reset_carriage_round_trip_misalignment_correction",
                "update_v_rating_with_index(1, 0, 12)",
                "update_print_head_serial_number_with_index(1, 0, \"6WA1234\")",
                "update_v_rating_adjustment(0, 3, -3)",
                "update_ipv4_address(192.168.1.10/255.255.255.0/202.168.0.254)",
                "update_belt_pitch_print_head_length_correction(-3, 4, 0, 1)",
                "execute_carriage_speed_adjustment(1)",
            }));
}

TEST_F(QzBidiWrapTest, SchedulesWrittenAsHourAndMinuteBytes) {
  // Each time is split into its two bytes: 18 x 256 + 30 is sent as 18:30, and kNoTime as 255:255.
  const std::array<std::uint32_t, kCirculationEntries> times{18 * 256 + 30, 0, kNoTime, 1, 2, 3, 4, 5};
  // The flag is sent as a kind one higher: 0 becomes 1 and 1 becomes 2.
  const std::array<std::uint8_t, kCirculationEntries> flags{0, 1, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(wrap.setCirculationSchedule(3, times, flags), 0);
  EXPECT_EQ(wrap.setCirculationSchedule(12, times, flags), 0);  // at most the room of the record
  const std::array<std::uint32_t, kHumidifyWeekdays> starts{kNoTime, 9 * 256, kNoTime, kNoTime, kNoTime, kNoTime, 1};
  const std::array<std::uint32_t, kHumidifyWeekdays> stops{kNoTime, 18 * 256 + 15, kNoTime, kNoTime, kNoTime, kNoTime, 2};
  // Only the first two weekdays are sent, each with its index, so the times in the last slot must
  // not appear. A weekday without a time still takes its place as 255:255.
  EXPECT_EQ(wrap.setHumidifySchedule(2, starts, stops), 0);
  EXPECT_EQ(wrap.setHumidifySchedule(0, starts, stops), 0);
  EXPECT_EQ(fake.operations(),
            (std::vector<std::string>{
                "update_circulation_schedule(count=3 18:30/1 0:0/2 255:255/1)",
                "update_circulation_schedule(count=8 18:30/1 0:0/2 255:255/1 0:1/1 0:2/1 0:3/1 0:4/1 0:5/1)",
                "update_humidify_schedule(count=2 0@255:255-255:255 1@9:0-18:15)",
                "update_humidify_schedule(count=0)",
            }));
}

TEST_F(QzBidiWrapTest, LogPiecesReachTheBlockUntilItSaysStop) {
  fake.logChunks = {{1, 2}, {3}, {4, 5, 6}};
  std::vector<std::uint8_t> received;
  EXPECT_EQ(wrap.getLog([&](const std::uint8_t* data, std::size_t size) {
    received.insert(received.end(), data, data + size);
    // False once three bytes are in: after {1, 2} the answer is true, after {3} it is false, and
    // {4, 5, 6} is never handed over. Stopping early is no error, so getLog still returns 0.
    return received.size() < 3;
  }),
            0);
  EXPECT_EQ(received, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(fake.logAnswers, (std::vector<bool>{true, false}));
}

TEST_F(QzBidiWrapTest, ValuesAndHostNameOnlyOnSuccess) {
  fake.values["fetch_ip_address_configuration"] = 1;
  fake.values["fetch_humidify_extension"] = 3;
  fake.texts["fetch_hostname"] = "VEMRA-01";
  std::uint8_t assign = 0, extension = 0;
  // Starts at a value no call here returns, so the 0 below shows that getHostName also sets the
  // code on success.
  int code = -5;
  EXPECT_EQ(wrap.getIpAssign(assign), 0);
  EXPECT_EQ(assign, 1);
  EXPECT_EQ(wrap.getHumidifyExtension(extension), 0);
  EXPECT_EQ(extension, 3);
  EXPECT_EQ(wrap.getHostName(code), "VEMRA-01");
  EXPECT_EQ(code, 0);
  fake.codes["fetch_ip_address_configuration"] = 1003;
  fake.codes["fetch_hostname"] = 12;
  assign = 7;
  EXPECT_EQ(wrap.getIpAssign(assign), 1003);
  EXPECT_EQ(assign, 7);
  // An empty optional marks the failure, so a printer with an empty name can be told from a failed
  // call.
  EXPECT_EQ(wrap.getHostName(code), std::nullopt);
  EXPECT_EQ(code, 12);
}

// Built without the fixture, whose SetUp requires open to succeed.
TEST(QzBidiWrapOpen, WithoutHandleEveryCallFailsAsTheInterfaceSays) {
  FakeFlatInterface fake;
  fake.codes["open_printer"] = QZBIDI_ERROR_OUT_OF_MEMORY;
  QzBidiWrap wrap(FakeFlatInterface::functions());
  EXPECT_EQ(wrap.open("Vemra"), QZBIDI_ERROR_OUT_OF_MEMORY);
  EXPECT_EQ(wrap.maintenance(), QZBIDI_ERROR_INVALID_ARGUMENT);
  EXPECT_STREQ(wrap.error().what, "printer");
  wrap.close();
  // The wrapper does not refuse the call itself but passes the null handle on, and the error comes
  // from the interface. Closing without a handle makes no call, so none is listed.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"open_printer(\"Vemra\")",
                                                  "is_maintenance_mode_acceptable(null)"}));
  EXPECT_EQ(fake.handlesOpen, 0);
}

TEST(QzBidiWrapOpen, ReopeningClosesTheFirstHandle) {
  FakeFlatInterface fake;
  {
    QzBidiWrap wrap(FakeFlatInterface::functions());
    EXPECT_EQ(wrap.open("A"), 0);
    EXPECT_EQ(wrap.open("B"), 0);
    // One handle, not two: the second open gave back the one for A.
    EXPECT_EQ(fake.handlesOpen, 1);
  }
  EXPECT_EQ(fake.handlesOpen, 0) << "the destructor closes";
}

// Hours end at 23 and minutes at 59, one digit is enough for either (7:5 is 7 x 256 + 5 = 1797),
// and the whole text must be used up, so 12:30x is no time.
TEST(ScheduleTime, OnlyTimesOfDayReadAsTimes) {
  EXPECT_EQ(scheduleTime("00:00"), 0u);
  EXPECT_EQ(scheduleTime("23:59"), 23u * 256 + 59);
  EXPECT_EQ(scheduleTime("7:5"), 7u * 256 + 5);
  for (const char* t : {"24:00", "12:60", "255:255", "", ":", "12", "ab:cd", "-1:00", "12:30x"}) {
    EXPECT_EQ(scheduleTime(t), kNoTime) << t;
  }
}

}  // namespace
}  // namespace vemra::wizard
