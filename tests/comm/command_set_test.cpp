// Every single-record command through the request template: the exact request
// records of its job and the reply code it waits for (both hand-written), its
// table row, and its reply rules (the shortest reply accepted, one byte less
// refused, results passed through); and the codes of the hand-built jobs.
#include "comm/command_set.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "comm/clock_commands.h"
#include "comm/eeprom_blocks.h"
#include "comm/platen_commands.h"
#include "comm/error.h"
#include "comm/multi_record_jobs.h"
#include "comm/request_template.h"
#include "comm/schedules.h"
#include "scoped_time_zone.h"
#include "error_code_of.h"
#include "wire_bytes.h"

namespace QzBidi::commands {
namespace {

using test::Bytes;
using test::EndBlock;
using test::Join;
using test::PaddedJob;
using test::StartBlock;

// Four different bytes, so that a wrong byte order in the start or end block cannot go unseen.
constexpr std::uint32_t kJobId = 0x0A0B0C0D;

// The maintenance-mode record as it goes on the wire.
const Bytes kMaintenanceRecord = {0x23, 0x23, 0x00, 0x16, 0x00, 0x00, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0};

// Builds a record as it goes on the wire: two 0x23 bytes, the code, a four-byte length and the
// payload. Only the length's low byte is filled in, which is enough for payloads up to 255 bytes;
// the longest one here has 32.
Bytes record(std::uint8_t code_hi, std::uint8_t code_lo, const Bytes& payload) {
  return Join({{0x23, 0x23, code_hi, code_lo, 0, 0, 0, static_cast<std::uint8_t>(payload.size())}, payload});
}
Bytes zeros8() { return Bytes(8, 0); }

// One command with its expected bytes. The two functions hide the command's type, so that commands
// of unrelated classes fit into one list.
struct RequestCase {
  // Must be spelled as in kCommandTable and in the reply code map, because both are searched by
  // this name.
  std::string name;
  bool maintenance;  // written by hand, not read from the table
  Bytes record;      // the command's own record, written by hand
  std::function<RundoRequestJob(std::uint32_t)> create;
  std::function<CommandDefinition()> definition;
};

// Turns a command of any class into a case. T has to work with RundoCommand and offer
// GetCommandDefinition.
template <typename T>
RequestCase make(std::string name, bool maintenance, Bytes rec, T command) {
  // Both functions keep their own copy of the command, since the argument is gone by the time a
  // test calls them. The request is built only then, so settings such as the time zone matter at
  // the call.
  return {std::move(name), maintenance, std::move(rec),
          [command](std::uint32_t id) { return RundoCommand<T>(command).CreateRequest(id); },
          [command] { return command.GetCommandDefinition(); }};
}

// The count starts at zero and serves as the write position, so it ends as the number of entries.
// On the wire an entry {6, 30, 1} becomes 01 00 06 1E: the third field leads, then a zero, then
// the hour and minute.
qzbidi_circulation_schedule_tag circulationOf(std::initializer_list<qzbidi_circulation_entry_tag> entries) {
  qzbidi_circulation_schedule_tag s{};
  for (const auto& e : entries) s.entries[s.count++] = e;
  return s;
}
// Built like the circulation schedule, but its record differs: eight bytes before the first entry
// and eight per entry, against four and four. The day {2, 9, 0, 17, 30} goes out as 02 09 00 11 1E
// behind a leading 1.
qzbidi_humidify_schedule_tag humidifyOf(std::initializer_list<qzbidi_humidify_weekday_tag> days) {
  qzbidi_humidify_schedule_tag s{};
  for (const auto& d : days) s.weekdays[s.count++] = d;
  return s;
}

// The cases give arguments that show how values are encoded: -1 becomes 0xFF, 250 becomes 0xFA,
// and the button 0x1234 is cut to 0x34. The clock case's bytes hold only in UTC, so a test that
// compares records must set that zone first; tests that use only names and definitions need not.
std::vector<RequestCase> requestCases() {
  const qzbidi_ipv4_address_set_tag address{{192, 168, 0, 10}, {255, 255, 255, 0}, {192, 168, 0, 1}};
  return {
      make("ExecuteMaintenanceMode", false, record(0x00, 0x16, zeros8()), ExecuteMaintenanceMode()),
      make("FetchIdentifiers", true, record(0x00, 0x6C, zeros8()), FetchIdentifiers()),
      make("FetchPrinterStatus", true, record(0x00, 0x1B, zeros8()), FetchPrinterStatus()),
      make("FetchFirmwareVersion", true, record(0x00, 0x1B, {5, 0, 0, 0, 0, 0, 0, 0}), FetchFirmwareVersion()),
      make("FetchFirmwareVersionForVemra", true, record(0x00, 0x1B, {5, 0, 0, 0, 0, 0, 0, 0}),
           FetchFirmwareVersionForVemra()),
      // 2000-01-01 01:00:00 in UTC (the fixture's zone): 3600 seconds.
      make("UpdateLocalTime", true, record(0x00, 0x80, {0x00, 0x00, 0x0E, 0x10, 0, 0, 0, 0}),
           UpdateLocalTime(946688400)),
      make("FetchLocalTime", true, record(0x00, 0x81, zeros8()), FetchLocalTime()),
      make("UpdateCirculationSchedule", true,
           record(0x00, 0x82, {0x02, 0, 0, 0, 0x01, 0x00, 0x06, 0x1E, 0x02, 0x00, 0x12, 0x05}),
           UpdateCirculationSchedule(circulationOf({{6, 30, 1}, {18, 5, 2}}))),
      make("FetchCirculationSchedule", true, record(0x00, 0x83, zeros8()), FetchCirculationSchedule()),
      make("UpdateHumidifySchedule", true,
           record(0x00, 0x99, {0x01, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0x09, 0x00, 0x11, 0x1E, 0, 0}),
           UpdateHumidifySchedule(humidifyOf({{2, 9, 0, 17, 30}}))),
      make("FetchHumidifySchedule", true, record(0x00, 0x9A, zeros8()), FetchHumidifySchedule()),
      make("UpdateHumidifyExtension", true, record(0x00, 0x9B, {3, 0, 0, 0, 0, 0, 0, 0}), UpdateHumidifyExtension(3)),
      make("FetchHumidifyExtension", true, record(0x00, 0x9C, zeros8()), FetchHumidifyExtension()),
      make("UpdateIpAddressConfiguration", true, record(0x00, 0x4C, {0, 0, 0, 1, 0, 0, 0, 0}),
           UpdateIpAddressConfiguration(1)),
      make("FetchIpAddressConfiguration", true, record(0x00, 0x4D, zeros8()), FetchIpAddressConfiguration()),
      make("UpdateIpv4Address", true,
           record(0x00, 0x41, {0xC0, 0xA8, 0x00, 0x0A, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x00, 0x01}),
           UpdateIpv4Address(address)),
      make("UpdateHostName", true,
           record(0x00, 0x4A, Join({{'p', 'r', 'i', 'n', 't', 'e', 'r', '-', '1'}, Bytes(23, 0)})),
           UpdateHostName("printer-1")),
      make("FetchHostName", true, record(0x00, 0x4B, zeros8()), FetchHostName()),
      make("UpdatePrintHeadSeialNumber", true, record(0x00, 0x88, {0, 0, 0, 1, 'A', 'B', '1', '2', 0, 0, 0, 0}),
           UpdatePrintHeadSeialNumber(QZBIDI_PRINT_HEAD_WHITE, "AB12")),
      make("UpdatePrintHeadSeialNumberWithIndex", true,
           record(0x00, 0x32, {0, 0, 0, 2, 0, 0, 0, 1, '1', '2', '3', '4', '5', '6', '7', '8'}),
           UpdatePrintHeadSeialNumberWithIndex(PrintHead::Special, PrintHeadIndex{1}, "12345678")),
      make("UpdateVRating", true, record(0x00, 0x48, {0, 0, 0, 0, 0, 0, 0, 17}),
           UpdateVRating(QZBIDI_PRINT_HEAD_COLOR, 17)),
      make("UpdateVRatingWithIndex", true, record(0x00, 0x31, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0}),
           UpdateVRatingWithIndex(PrintHead::White, PrintHeadIndex{1}, 9)),
      make("UpdateVRatingAdjustment", true, record(0x00, 0x74, {1, 0, 3, 0xFA, 0, 0, 0, 0}),
           UpdateVRatingAdjustment(PrintHead::White, 3, 250)),
      make("UpdateFiringAdjustment", true, record(0x00, 0x2E, {1, 0, 0, 1, 2, 3, 4, 0}),
           UpdateFiringAdjustment(Resolution{1}, PrintHead::Color, 1, 2, 3, 4)),
      make("UpdateFiringAdjustmentWithIndex", true, record(0x00, 0x30, {0, 2, 1, 1, 0, 0, 0, 0}),
           UpdateFiringAdjustmentWithIndex(Resolution{0}, PrintHead::Special, PrintHeadIndex{1})),
      make("UpdateWhiteColorAlignment", true, record(0x00, 0x3F, {1, 1, 0, 0, 0, 0, 0, 0}),
           UpdateWhiteColorAlignment(Resolution{1})),
      make("UpdateWhiteSpecialAlignment", true, record(0x00, 0x3E, {0, 0, 0xFF, 5, 0, 0, 0, 0}),
           UpdateWhiteSpecialAlignment(Resolution{0}, -1, 5)),
      make("UpdateSameHeadsAlignment", true, record(0x00, 0x9D, {1, 1, 0, 0xFD, 0, 0, 0, 0}),
           UpdateSameHeadsAlignment(Resolution{1}, PrintHead::White, -3)),
      make("ExecuteCarriageSpeedAdjustment", true, record(0x00, 0x35, Join({{1}, Bytes(15, 0)})),
           ExecuteCarriageSpeedAdjustment(true)),
      make("UpdateCarriageRoundTripMisalignmentCorrection", true, record(0x00, 0x6D, {0, 0xFE, 7, 0, 0, 0, 0, 0}),
           UpdateCarriageRoundTripMisalignmentCorrection(-2, 7)),
      make("UpdateBeltPitchPrintHeadLengthCorrection", true, record(0x00, 0x72, {1, 0xFF, 2, 0xFE, 0, 0, 0, 0}),
           UpdateBeltPitchPrintHeadLengthCorrection(1, -1, 2, -2)),
      make("UpdateBeltPitchPrintHeadLengthCorrectionRolvex", true, record(0x00, 0x76, {1, 0, 0, 0, 0, 0, 0, 0}),
           UpdateBeltPitchPrintHeadLengthCorrectionRolvex()),
      make("FetchRealtimeStatus", false, record(0x00, 0x87, zeros8()), FetchRealtimeStatus()),
      make("FetchRealtimeStatusEx", false, record(0x00, 0x8F, zeros8()), FetchRealtimeStatusEx()),
      make("FetchRealtimeStatusVemra", false, record(0x00, 0xA4, zeros8()), FetchRealtimeStatusVemra()),
      make("FetchRealtimeStatusLumbo", false, record(0x00, 0xB8, zeros8()), FetchRealtimeStatusLumbo()),
      make("FetchLiveStatus", false, record(0x00, 0x98, zeros8()), FetchLiveStatus()),
      make("FetchLiveStatusVemra", false, record(0x00, 0xA5, zeros8()), FetchLiveStatusVemra()),
      make("FetchLiveStatusLumbo", false, record(0x00, 0xB9, zeros8()), FetchLiveStatusLumbo()),
      make("PushButton", true, record(0x00, 0xA2, {0x34, 0, 0, 0, 0, 0, 0, 0}), PushButton(0x1234)),
      make("StartPrint", true, record(0x00, 0x89, {1, 2, 3, 0, 0, 0, 0, 0}), StartPrint({1, 2, 3})),
      make("AdjustPlatenHeight", true, record(0x00, 0xA0, Join({{0x05, 0x02}, Bytes(14, 0)})),
           AdjustPlatenHeight(0x105, 2)),
      make("DrivePlatenUnit", true, record(0x00, 0xA1, Join({{0x03}, Bytes(15, 0)})), DrivePlatenUnit(3)),
  };
}

// Compares each job byte for byte with its hand-written form, then ties the class to its table
// row, so that wire, class and table cannot drift apart one at a time.
TEST(RequestTemplate, EveryCommandClassSendsItsHandWrittenRecords) {
  const test::ScopedTimeZone utc("UTC");  // the clock request's case is written for UTC
  const auto cases = requestCases();
  // A fixed number, so that a case dropped from the list is noticed. A new command needs its case,
  // its reply code and this count changed together.
  ASSERT_EQ(cases.size(), 43u);
  for (const auto& c : cases) {
    // The flag comes from the case and not from the table; a wrong maintenance entry in the table
    // therefore cannot also change the expected bytes.
    const Bytes records = c.maintenance ? Join({kMaintenanceRecord, c.record}) : c.record;
    const RundoRequestJob job = c.create(kJobId);
    // The job id's bytes appear in the start block and again in the end block, around the records.
    EXPECT_EQ(job.Serialize(), PaddedJob(StartBlock(0x0A, 0x0B, 0x0C, 0x0D), records, EndBlock(0x0A, 0x0B, 0x0C, 0x0D)))
        << c.name;
    // Every record sent is answered, the maintenance-mode one too, so a job that has it waits for
    // two replies.
    EXPECT_EQ(job.RequiredResponseCount(), c.maintenance ? 2u : 1u) << c.name;
    // The class's definition is its row of the table, and the row's codes are
    // the ones on the wire.
    const CommandRow& row = [&]() -> const CommandRow& {
      // The lookup compares whole names, because codes would not do: FetchPrinterStatus and
      // FetchFirmwareVersion both send 0x1B.
      for (const auto& r : kCommandTable)
        if (r.name == c.name) return r;
      // The function returns a reference, so without a matching row it has nothing to return; the
      // exception ends the test and names the command.
      throw std::runtime_error("no row for " + c.name);
    }();
    EXPECT_EQ(c.definition(), (CommandDefinition{row.maintenance, row.request, row.response})) << c.name;
    // Bytes 2 and 3 of a record are its code, high byte first: 0x00 and 0x6C give 0x6C for
    // FetchIdentifiers.
    EXPECT_EQ(row.request, (c.record[2] << 8) | c.record[3]) << c.name;
  }
}

// The reply record each command is answered with, written by hand from the
// command set, not read from the table under test.
const std::map<std::string, std::uint16_t, std::less<>> kHandWrittenReplyCodes = {
    {"ExecuteMaintenanceMode", 0x30},
    {"FetchIdentifiers", 0x3C},
    {"FetchPrinterStatus", 0x00},
    {"FetchFirmwareVersion", 0x04},
    {"FetchFirmwareVersionForVemra", 0x04},
    {"UpdateLocalTime", 0x50},
    {"FetchLocalTime", 0x51},
    {"UpdateCirculationSchedule", 0x52},
    {"FetchCirculationSchedule", 0x53},
    {"UpdateHumidifySchedule", 0x63},
    {"FetchHumidifySchedule", 0x64},
    {"UpdateHumidifyExtension", 0x65},
    {"FetchHumidifyExtension", 0x66},
    {"UpdateIpAddressConfiguration", 0x41},
    {"FetchIpAddressConfiguration", 0x42},
    {"UpdateIpv4Address", 0x2D},
    {"UpdateHostName", 0x3F},
    {"FetchHostName", 0x40},
    {"UpdatePrintHeadSeialNumber", 0x58},
    {"UpdatePrintHeadSeialNumberWithIndex", 0x58},
    {"UpdateVRating", 0x34},
    {"UpdateVRatingWithIndex", 0x34},
    {"UpdateVRatingAdjustment", 0x61},
    {"UpdateFiringAdjustment", 0x22},
    {"UpdateFiringAdjustmentWithIndex", 0x22},
    {"UpdateWhiteColorAlignment", 0x23},
    {"UpdateWhiteSpecialAlignment", 0x23},
    {"UpdateSameHeadsAlignment", 0x67},
    {"ExecuteCarriageSpeedAdjustment", 0x28},
    {"UpdateCarriageRoundTripMisalignmentCorrection", 0x3D},
    {"UpdateBeltPitchPrintHeadLengthCorrection", 0x3E},
    {"UpdateBeltPitchPrintHeadLengthCorrectionRolvex", 0x3E},
    {"FetchRealtimeStatus", 0x57},
    {"FetchRealtimeStatusEx", 0x5E},
    {"FetchRealtimeStatusVemra", 0x6E},
    {"FetchRealtimeStatusLumbo", 0xB8},
    {"FetchLiveStatus", 0x62},
    {"FetchLiveStatusVemra", 0x6F},
    {"FetchLiveStatusLumbo", 0xB9},
    {"PushButton", 0x6C},
    {"StartPrint", 0x59},
    {"AdjustPlatenHeight", 0x6A},
    {"DrivePlatenUnit", 0x6B},
};

// Looks the code up by name, since some commands share one: both serial number updates are
// answered by 0x58.
TEST(RequestTemplate, EveryCommandIsAnsweredByItsHandWrittenReplyCode) {
  const auto cases = requestCases();
  // Equal sizes, together with every case being found below, mean that the map has no entry left
  // over for a command without a case.
  ASSERT_EQ(kHandWrittenReplyCodes.size(), cases.size());
  for (const auto& c : cases) {
    const auto expected = kHandWrittenReplyCodes.find(c.name);
    // This has to stop the test, because the next line reads through the iterator.
    ASSERT_NE(expected, kHandWrittenReplyCodes.end()) << c.name;
    EXPECT_EQ(c.definition().ResponseID(), expected->second) << c.name;
  }
  // ListEepromBlocks is not among the request cases, so its reply code is checked separately.
  EXPECT_EQ(ListEepromBlocks::GetCommandDefinition().ResponseID(), 0x26);
}

// These jobs are put together by their own CreateJob functions and have a table of their own,
// kJobRecordTable, which is checked here against codes written by hand.
TEST(JobRecords, HandBuiltJobsSendAndAwaitTheirHandWrittenCodes) {
  const struct {
    std::string_view name;
    std::uint16_t request;
    std::uint16_t reply;
  } expected[] = {
      {"FetchLog", 0x23, 0x06},
      {"FetchPartsLog", 0x97, 0x61},
      {"FetchPartsLogVemra", 0x97, 0x70},
      {"LoadEepromBlockData", 0x1C, 0x07},
      {"StoreEepromBlockData", 0x17, 0x09},
      {"FetchInkCartridgeStatus", 0x8E, 0x5D},
      {"UpdatePolyesterPrintingExpirationTime", 0x91, 0x5F},
      {"FetchPolyesterPrintingExpirationTime", 0x92, 0x60},
      {"FirmwareComponent", 0x1A, kNoReply},
  };
  // With equal sizes and each expected name found, a row added to the table without an entry here
  // makes the test fail.
  ASSERT_EQ(std::size(kJobRecordTable), std::size(expected));
  for (const auto& e : expected) {
    // Found by name, so the order of the table's rows does not matter.
    const auto row = std::find_if(std::begin(kJobRecordTable), std::end(kJobRecordTable),
                                  [&](const JobRecordRow& r) { return r.name == e.name; });
    // Ends the test before the missing row would be read on the next lines.
    ASSERT_NE(row, std::end(kJobRecordTable)) << e.name;
    EXPECT_EQ(row->request, e.request) << e.name;
    EXPECT_EQ(row->response, e.reply) << e.name;
  }
  // The jobs put the codes on the wire.
  EXPECT_EQ(FetchPolyesterPrintingExpirationTime::CreateJob(1).commands.back().command.code, 0x92);
  // The command's own record is the last of the job, so back() finds it whether or not a
  // maintenance-mode record comes first.
  EXPECT_EQ(FetchInkCartridgeStatus::CreateJob(1).commands.back().command.code, 0x8E);
  EXPECT_EQ(LoadEepromBlockData::CreateJob(1, 2).commands.back().command.code, 0x1C);
}

// The opposite direction of the check on the request cases: there each case must have a row, here
// each row must have a case.
TEST(RequestTemplate, TableHasOneRowPerClassAndOnlyListEepromBlocksBesides) {
  std::set<std::string> names;
  for (const auto& c : requestCases()) names.insert(c.name);
  for (const auto& row : kCommandTable) {
    // Gathering names in a set makes this a plain lookup; ListEepromBlocks is the one row allowed
    // without a case.
    EXPECT_TRUE(names.count(std::string(row.name)) == 1 || row.name == "ListEepromBlocks") << row.name;
  }
  // The 43 request cases and ListEepromBlocks. A row entered twice would pass the loop above but
  // not this count.
  EXPECT_EQ(std::size(kCommandTable), 44u);
  // Request 0x55, reply 0x26, and no maintenance mode ahead of it.
  EXPECT_EQ(ListEepromBlocks::GetCommandDefinition(), (CommandDefinition{false, 0x55, 0x26}));
}

TEST(RequestTemplate, PayloadsArePaddedToEightBytesOnlyWhenShorter) {
  // Pairs of given and sent sizes. Eight is a minimum and not a multiple: 12 stays 12 and 33 stays
  // 33, while 0 and 5 grow to 8.
  const std::pair<std::size_t, std::size_t> sizes[] = {{0, 8}, {5, 8}, {8, 8}, {12, 12}, {16, 16}, {32, 32}, {33, 33}};
  for (const auto& [given, sent] : sizes) {
    // StartPrint sends the bytes it is given as its payload, so it can stand for a payload of any
    // size.
    const auto job = RundoCommand<StartPrint>(StartPrint(Bytes(given, 0x77))).CreateRequest(1);
    const Bytes& payload = job.commands.back().command.payload;
    ASSERT_EQ(payload.size(), sent) << given;
    // The padding goes behind the given bytes: five bytes of 0x77 are followed by three zeros.
    EXPECT_EQ(payload, Join({Bytes(given, 0x77), Bytes(sent - given, 0)})) << given;
  }
}

// ---- replies ----



TEST(RequestTemplate, ReplyIsTheFirstMatchingRecordAcrossAllJobs) {
  // The jobs below place two matching 0x6C records behind records of other codes and in the second
  // job, so the search has to cross jobs and stop at the first match.
  const RundoCommand<PushButton> command(PushButton(1));
  const Bytes first = Join({{0, 0, 0, 7}, Bytes(12, 0)});
  const Bytes second = Join({{0, 0, 0, 9}, Bytes(12, 0)});
  const std::vector<RundoJob> replies = {test::ReplyJob({{0x30, Bytes(16, 0)}}),
                                         test::ReplyJob({{0x01, Bytes(16, 0)}, {0x6C, first}, {0x6C, second}})};
  // 7 is the first word of the first match. 9 would mean that a later record had replaced it.
  EXPECT_EQ(command.ParseResponse(replies), 7u);
  // No reply job at all gives the same error as a job without the awaited record.
  EXPECT_EQ(test::CodeOf([&] { command.ParseResponse(std::vector<RundoJob>{}); }), 1006);
  EXPECT_EQ(test::CodeOf([&] { command.ParseResponse(std::vector<RundoJob>{test::ReplyJob({{0x30, Bytes(16, 0)}})}); }), 1006)
      << "the maintenance-mode answer is not the command's reply";
}

// One command with the smallest reply it takes. As with the request cases, a function hides the
// command's type so that all fit into one list.
struct ReplyCase {
  std::string name;
  // Length in bytes of the record's payload, without the record's own header. FetchHostName's 36,
  // for example, is a four-byte result and a 32-byte name field.
  std::size_t minimum;  // written by hand from the reply rules
  std::function<void(const Bytes&)> parse;
  // Needed where the shortest reply is not simply all zeros: FetchHumidifyExtension gets 2 in its
  // fifth byte. It must not be longer than the minimum, as it is copied into a buffer of that
  // size.
  Bytes fill;  // bytes the shortest valid reply starts with (the rest zero)
};

// The command is copied into the function, because the caller's temporary does not live until the
// case runs.
template <typename T>
ReplyCase replyCase(std::string name, std::size_t minimum, T command, Bytes fill = {}) {
  // The parsed value is dropped on purpose: these cases ask only whether parsing throws, and with
  // which code.
  return {std::move(name), minimum, [command](const Bytes& b) { (void)command.ParseResponse(Reply(b)); },
          std::move(fill)};
}

// Tests both sides of each limit with one buffer: the reply at its minimum must parse, and the
// same reply without its last byte must not.
TEST(CommandReplies, ShortestReplyIsAcceptedAndOneByteLessIsIncorrect) {
  const qzbidi_ipv4_address_set_tag address{};
  const std::vector<ReplyCase> cases = {
      replyCase("ExecuteMaintenanceMode", 16, ExecuteMaintenanceMode()),
      replyCase("FetchIdentifiers", 16, FetchIdentifiers()),
      replyCase("FetchPrinterStatus", 4, FetchPrinterStatus()),
      replyCase("FetchFirmwareVersion", 4, FetchFirmwareVersion()),
      replyCase("FetchFirmwareVersionForVemra", 4, FetchFirmwareVersionForVemra()),
      replyCase("UpdateLocalTime", 16, UpdateLocalTime(946684800)),
      replyCase("FetchLocalTime", 8, FetchLocalTime()),
      replyCase("UpdateCirculationSchedule", 8, UpdateCirculationSchedule({})),
      replyCase("FetchCirculationSchedule", 8, FetchCirculationSchedule()),
      replyCase("UpdateHumidifySchedule", 8, UpdateHumidifySchedule({})),
      replyCase("FetchHumidifySchedule", 64, FetchHumidifySchedule()),
      replyCase("UpdateHumidifyExtension", 8, UpdateHumidifyExtension(1)),
      replyCase("FetchHumidifyExtension", 5, FetchHumidifyExtension(), {0, 0, 0, 0, 2}),
      replyCase("UpdateIpAddressConfiguration", 8, UpdateIpAddressConfiguration(0)),
      replyCase("FetchIpAddressConfiguration", 4, FetchIpAddressConfiguration()),
      replyCase("UpdateIpv4Address", 8, UpdateIpv4Address(address)),
      replyCase("UpdateHostName", 8, UpdateHostName("")),
      replyCase("FetchHostName", 36, FetchHostName()),
      replyCase("UpdatePrintHeadSeialNumber", 16, UpdatePrintHeadSeialNumber(QZBIDI_PRINT_HEAD_COLOR, "")),
      replyCase("UpdatePrintHeadSeialNumberWithIndex", 16,
                UpdatePrintHeadSeialNumberWithIndex(PrintHead::Color, PrintHeadIndex{0}, "")),
      replyCase("UpdateVRating", 16, UpdateVRating(QZBIDI_PRINT_HEAD_COLOR, 0)),
      replyCase("UpdateVRatingWithIndex", 16, UpdateVRatingWithIndex(PrintHead::Color, PrintHeadIndex{0}, 0)),
      replyCase("UpdateVRatingAdjustment", 16, UpdateVRatingAdjustment(PrintHead::Color)),
      replyCase("UpdateFiringAdjustment", 16, UpdateFiringAdjustment(Resolution{0}, PrintHead::Color)),
      replyCase("UpdateFiringAdjustmentWithIndex", 16,
                UpdateFiringAdjustmentWithIndex(Resolution{0}, PrintHead::Color, PrintHeadIndex{0})),
      replyCase("UpdateWhiteColorAlignment", 16, UpdateWhiteColorAlignment(Resolution{0})),
      replyCase("UpdateWhiteSpecialAlignment", 16, UpdateWhiteSpecialAlignment(Resolution{0})),
      replyCase("UpdateSameHeadsAlignment", 16, UpdateSameHeadsAlignment(Resolution{0}, PrintHead::Color)),
      replyCase("ExecuteCarriageSpeedAdjustment", 16, ExecuteCarriageSpeedAdjustment(false)),
      replyCase("UpdateCarriageRoundTripMisalignmentCorrection", 16, UpdateCarriageRoundTripMisalignmentCorrection()),
      replyCase("UpdateBeltPitchPrintHeadLengthCorrection", 16, UpdateBeltPitchPrintHeadLengthCorrection(0, 0, 0, 0)),
      replyCase("UpdateBeltPitchPrintHeadLengthCorrectionRolvex", 16,
                UpdateBeltPitchPrintHeadLengthCorrectionRolvex()),
      replyCase("FetchRealtimeStatus", 4, FetchRealtimeStatus()),
      replyCase("FetchRealtimeStatusEx", 4, FetchRealtimeStatusEx()),
      replyCase("FetchRealtimeStatusVemra", 4, FetchRealtimeStatusVemra()),
      replyCase("FetchRealtimeStatusLumbo", 4, FetchRealtimeStatusLumbo()),
      replyCase("FetchLiveStatus", 4, FetchLiveStatus()),
      replyCase("FetchLiveStatusVemra", 4, FetchLiveStatusVemra()),
      replyCase("FetchLiveStatusLumbo", 4, FetchLiveStatusLumbo()),
      replyCase("PushButton", 16, PushButton(0)),
      replyCase("StartPrint", 16, StartPrint({})),
      replyCase("AdjustPlatenHeight", 16, AdjustPlatenHeight(0, 0)),
      replyCase("DrivePlatenUnit", 16, DrivePlatenUnit(0)),
      replyCase("ListEepromBlocks", 16, ListEepromBlocks()),
  };
  for (const auto& c : cases) {
    Bytes reply(c.minimum, 0);
    // Only the leading bytes are overwritten; the rest keep the zeros they were created with.
    std::copy(c.fill.begin(), c.fill.end(), reply.begin());
    // CodeOf gives 0 when nothing was thrown, so this line means that the reply was accepted.
    EXPECT_EQ(test::CodeOf([&] { c.parse(reply); }), 0) << c.name;
    // Cuts the buffer just accepted, so that the length is the only difference. For
    // FetchHumidifyExtension the byte removed is the value itself.
    reply.pop_back();
    EXPECT_EQ(test::CodeOf([&] { c.parse(reply); }), 1006) << c.name;
  }
}

TEST(CommandReplies, NonzeroResultsPassThroughAsTheyCame) {
  // 0x1388 is 5000 and 0x2A is 42, each a big-endian word.
  const Bytes reply = Join({{0x00, 0x00, 0x13, 0x88, 0x00, 0x00, 0x00, 0x2A}, Bytes(8, 0)});
  // A nonzero result is returned as a value and not thrown, so the caller has to look at it.
  EXPECT_EQ(PushButton(0).ParseResponse(reply), 5000u);
  EXPECT_EQ(StartPrint({}).ParseResponse(reply), (ResultAndWord{5000, 42}));
  const auto status = FetchLiveStatusVemra().ParseResponse(Bytes{3, 1, 2, 9, 9});
  // For a live status the result is the first byte alone, not a four-byte word: 3, 1, 2, 9 would
  // otherwise make a large number.
  EXPECT_EQ(status.result, 3);
  // The payload keeps the whole reply, including the byte already given as the result.
  EXPECT_EQ(status.payload, (Bytes{3, 1, 2, 9, 9}));
}

TEST(CommandReplies, HostNameAndAddressSetting) {
  // 4 + 4 + 28 bytes make 36, the shortest reply this command accepts.
  Bytes reply = Join({{0, 0, 0, 0}, {'h', 'o', 's', 't'}, Bytes(28, 0)});
  const auto host = FetchHostName().ParseResponse(reply);
  // The text ends at the first zero byte; the rest of the 32-byte field does not become part of
  // it.
  EXPECT_EQ(host.Text(), "host");

  // The fetch commands that share request 0x1B differ in the selector byte and
  // the reply record they take.
  EXPECT_EQ(RundoCommand<FetchPrinterStatus>(FetchPrinterStatus())
                .ParseResponse(std::vector<RundoJob>{test::ReplyJob(
                    {{0x04, Bytes(20, 0)}, {0x00, Join({{0, 0, 0, 0, 0x08}, Bytes(27, 0)})}})})
                .machine_type,
            8);
  // The version is the word at byte 8, read big-endian: 01 02 00 03 gives 0x01020003.
  const Bytes versions = {0, 0, 0, 0, 0x01, 0x00, 0, 0, 0x01, 0x02, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(FetchFirmwareVersion().ParseResponse(versions).main_pcb_firmware, 0x01020003u);
  EXPECT_EQ(FetchFirmwareVersionForVemra().ParseResponse(versions).main_pcb_firmware, 0x01020003u);
  // Four zero bytes are accepted as a reply in the shortest-reply test, yet this one is refused at
  // 19 of its 20 bytes. The length needed therefore depends on what the reply holds.
  EXPECT_EQ(test::CodeOf([&] { FetchFirmwareVersion().ParseResponse(Bytes(versions.begin(), versions.end() - 1)); }),
            1006);
  // The serial number starts at byte 22, after the result word and the 18 bytes of '7', and ends
  // at the first zero.
  const Bytes ids = Join({{0, 0, 0, 0}, Bytes(18, '7'), {'S', 'E', 'R'}, Bytes(21, 0)});
  EXPECT_EQ(FetchIdentifiers().ParseResponse(ids).identifiers.serial_number, "SER");

  EXPECT_EQ(FetchIpAddressConfiguration().ParseResponse(Bytes{0, 0, 0, 0, 0, 0, 0, 1}).configuration, 1);
  // A value out of range gives 1000 here, the code that the request's own argument check uses,
  // whereas the extension below gives 1006.
  EXPECT_EQ(test::CodeOf([] { FetchIpAddressConfiguration().ParseResponse(Bytes{0, 0, 0, 0, 0, 0, 0, 2}); }), 1000);
  // The reply is long enough, at five bytes, so it is the value 4 that is refused.
  EXPECT_EQ(test::CodeOf([] { FetchHumidifyExtension().ParseResponse(Bytes{0, 0, 0, 0, 4}); }), 1006);
}

// ---- argument checks ----

TEST(CommandArguments, BoundariesOfEveryCheckedArgument) {
  struct Check {
    const char* what;
    // Building is put off until CodeOf calls the function, which lets it catch an error thrown
    // while the command is constructed as well as one from the payload.
    std::function<RequestBytes()> build;
    std::int32_t code;
  };
  // Limits are tested in pairs where possible: ratings 17 and 18, serial numbers of 8 and 9
  // characters. Heads stop at 1 in the plain commands but at 2 in the indexed ones. The firing
  // adjustment accepts resolution 9 and head 7 without complaint, and its case records that.
  const Check checks[] = {
      {"V-rating 17", [] { return UpdateVRating(QZBIDI_PRINT_HEAD_WHITE, 17).CreateRequestPayload(); }, 0},
      {"V-rating 18", [] { return UpdateVRating(QZBIDI_PRINT_HEAD_WHITE, 18).CreateRequestPayload(); }, 1000},
      {"head 2", [] { return UpdateVRating(static_cast<qzbidi_print_head_t>(2), 1).CreateRequestPayload(); }, 1000},
      {"head -1", [] { return UpdateVRating(static_cast<qzbidi_print_head_t>(-1), 1).CreateRequestPayload(); }, 1000},
      {"indexed head 3",
       [] { return UpdateVRatingWithIndex(PrintHead{3}, PrintHeadIndex{0}, 1).CreateRequestPayload(); }, 1000},
      {"indexed index 2",
       [] { return UpdateVRatingWithIndex(PrintHead::Special, PrintHeadIndex{2}, 1).CreateRequestPayload(); }, 1000},
      {"indexed rating 18",
       [] { return UpdateVRatingWithIndex(PrintHead::Special, PrintHeadIndex{1}, 18).CreateRequestPayload(); }, 1000},
      {"serial of 8", [] { return UpdatePrintHeadSeialNumber(QZBIDI_PRINT_HEAD_COLOR, "12345678").CreateRequestPayload(); }, 0},
      {"serial of 9",
       [] { return UpdatePrintHeadSeialNumber(QZBIDI_PRINT_HEAD_COLOR, "123456789").CreateRequestPayload(); }, 1000},
      {"indexed serial of 9",
       [] {
         return UpdatePrintHeadSeialNumberWithIndex(PrintHead::Color, PrintHeadIndex{0}, "123456789")
             .CreateRequestPayload();
       },
       1000},
      {"serial head 2",
       [] { return UpdatePrintHeadSeialNumber(static_cast<qzbidi_print_head_t>(2), "1").CreateRequestPayload(); }, 1000},
      {"alignment resolution 2",
       [] { return UpdateSameHeadsAlignment(Resolution{2}, PrintHead::Color).CreateRequestPayload(); }, 1000},
      {"alignment head 3",
       [] { return UpdateSameHeadsAlignment(Resolution{1}, PrintHead{3}).CreateRequestPayload(); }, 1000},
      {"white alignment resolution 2",
       [] { return UpdateWhiteColorAlignment(Resolution{2}).CreateRequestPayload(); }, 1000},
      {"firing resolution 9 unchecked",
       [] { return UpdateFiringAdjustment(Resolution{9}, PrintHead{7}).CreateRequestPayload(); }, 0},
      {"configuration 2", [] { return UpdateIpAddressConfiguration(2).CreateRequestPayload(); }, 1000},
      {"configuration -1", [] { return UpdateIpAddressConfiguration(-1).CreateRequestPayload(); }, 1000},
      {"extension 0", [] { return UpdateHumidifyExtension(0).CreateRequestPayload(); }, 1000},
      {"extension 4", [] { return UpdateHumidifyExtension(4).CreateRequestPayload(); }, 1000},
  };
  for (const auto& c : checks) EXPECT_EQ(test::CodeOf([&] { c.build(); }), c.code) << c.what;

  // The check runs before the job exists: nothing reaches the wire.
  EXPECT_EQ(test::CodeOf([] { RundoCommand<UpdateVRating>(UpdateVRating(QZBIDI_PRINT_HEAD_COLOR, 18)).CreateRequest(1); }),
            1000);
}

// The two texts are treated differently when too long: a host name is shortened without an error,
// while a serial number of nine characters is refused in the checks above.
TEST(CommandArguments, HostNameIsCutToItsFieldAndSerialNumbersZeroFilled) {
  // One character more than the 32-byte field holds.
  const std::string name33(33, 'n');
  // A name that fills the field is sent without a closing zero, so all 32 bytes are text.
  EXPECT_EQ(UpdateHostName(name33).CreateRequestPayload(), Bytes(32, 'n'));
  EXPECT_EQ(UpdateHostName("").CreateRequestPayload(), Bytes(32, 0));
  // Twelve bytes: the head's word, zero for the color head, and the eight-byte field left at zero.
  EXPECT_EQ(UpdatePrintHeadSeialNumber(QZBIDI_PRINT_HEAD_COLOR, "").CreateRequestPayload(), Bytes(12, 0));
}

}  // namespace
}  // namespace QzBidi::commands
