// The journal names the protocol rule that a malformed request breaks, and
// only that one: envelope, padding, fill, job ids, maintenance mode, payloads.
#include <gtest/gtest.h>

#include <set>

#include "emulator_test_support.h"
#include "printer_emulator.h"
#include "status_layouts.h"

using namespace emulator_test;
using namespace vemra::emulator;

namespace {

// Hands request jobs straight to an EmulatorCore, without socket or process, and reads the outcome
// from the journal, the reply plan and the printer state. The table cases each depart from a
// well-formed job in at most one respect, so the set of failed checks must match exactly, with
// nothing extra. The status layout tests use no jobs: they look up fields by layout and key, then
// build one status block and compare bytes at fixed offsets.
const Bytes kStatus = hex("2323 00A4 00000008 0000000000000000");  // needs no maintenance mode
const Bytes kHostName = hex("2323 004B 00000008 0000000000000000");  // needs it

struct RuleCase {
  const char* name;
  // A function rather than ready bytes, since the id must be close to the clock when the job is
  // handled. The lambdas capture nothing, which lets them convert to this pointer type.
  Bytes (*job)(std::uint32_t id);
  std::set<std::string> broken;  // the rules the journal must report, and no others
};

// A well-formed job comes to 10240 bytes: 2432 zeros + 32 start block + 16 record + 16 end block +
// 2048 zeros + 5696 fill. A second 16-byte record takes the fill down to 5680 and a 12-byte record
// raises it to 5700, so that a case about records does not break the fill rule as well.
const RuleCase kRuleCases[] = {
    {"well_formed", [](std::uint32_t id) { return requestJob(id, kStatus, 5696); }, {}},
    {"short_leading_zeros",
     [](std::uint32_t id) {
       // The 32 extra fill bytes make up for the 32 leading zeros cut below, so the total stays
       // 10240 and the fill rule still holds.
       Bytes job = requestJob(id, kStatus, 5696 + 32);
       job.erase(job.begin(), job.begin() + 32);
       return job;
     },
     {"leading_zeros"}},
    {"padding_between_records",
     [](std::uint32_t id) { return requestJob(id, cat({kMaint, zeros(4), kHostName}), 5680 - 4); },
     {"unpadded_records"}},
    {"end_block_with_other_id",
     [](std::uint32_t id) {
       Bytes job = requestJob(id, kStatus, 5696);
       // The end block starts at 2432 + 32 + 16 and holds its id in bytes 8 to 11, so this flips
       // the lowest bit of that id and leaves the start block's copy alone.
       job[2432 + 32 + 16 + 11] ^= 1;
       return job;
     },
     {"equal_job_ids"}},
    {"no_final_fill", [](std::uint32_t id) { return requestJob(id, kStatus, 0); }, {"fill"}},
    {"fill_past_the_multiple", [](std::uint32_t id) { return requestJob(id, kStatus, 5696 + 10240); }, {"fill"}},
    {"start_block_reserved_bytes",
     [](std::uint32_t id) {
       Bytes job = requestJob(id, kStatus, 5696);
       // Byte 20 of the start block lies in the zero bytes that follow the id (bytes 12 to 31).
       job[2432 + 20] = 1;
       return job;
     },
     {"start_block"}},
    {"maintenance_mode_missing", [](std::uint32_t id) { return requestJob(id, kHostName, 5696); },
     {"maintenance_mode_first"}},
    {"maintenance_mode_unneeded", [](std::uint32_t id) { return requestJob(id, cat({kMaint, kStatus}), 5680); },
     {"maintenance_mode_first"}},
    {"maintenance_mode_second", [](std::uint32_t id) { return requestJob(id, cat({kHostName, kMaint}), 5680); },
     {"maintenance_mode_first"}},
    {"job_id_far_from_the_clock", [](std::uint32_t id) { return requestJob(id + 100000, kStatus, 5696); },
     {"job_id_clock"}},
    {"short_payload", [](std::uint32_t id) { return requestJob(id, hex("2323 00A4 00000004 00000000"), 5700); },
     {"payload_size"}},
    {"unused_byte_set", [](std::uint32_t id) { return requestJob(id, hex("2323 00A4 00000008 0000000000000001"), 5696); },
     {"unused_zero"}},
    {"v_rating_out_of_range",
     [](std::uint32_t id) { return requestJob(id, cat({kMaint, hex("2323 0048 00000008 00000000 00000012")}), 5680); },
     {"payload_values"}},
    {"unknown_request", [](std::uint32_t id) { return requestJob(id, hex("2323 7777 00000008 0000000000000000"), 5696); },
     {"known_code"}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in RuleCase's namespace;
// failures then print the case name instead of the struct's raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class ProtocolRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ProtocolRule, JournalNamesTheBrokenRule) {
  Journal journal;
  EmulatorCore core(defaultPrinterState(Model::Vemra), journal);
  core.handleJob(GetParam().job(clockJobId()), Transport::Tcp);
  const auto entries = journal.entries();
  ASSERT_EQ(entries.size(), 1u);
  std::set<std::string> broken;
  for (const auto& check : entries[0]["checks"])
    if (!check["ok"].get<bool>()) broken.insert(check["rule"].get<std::string>());
  EXPECT_EQ(broken, GetParam().broken) << entries[0].dump();
}

// Case names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Envelope, ProtocolRule, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProtocolRule, ValueOutOfRangeIsRefusedByThePrinter) {
  Journal journal;
  EmulatorCore core(defaultPrinterState(Model::Vemra), journal);
  const std::uint32_t id = clockJobId();
  const ReplyPlan plan =
      core.handleJob(requestJob(id, cat({kMaint, hex("2323 0048 00000008 00000000 00000012")}), 5680), Transport::Usb);
  ASSERT_EQ(plan.writes.size(), 1u);
  // The maintenance record is still answered with 0; the 0x0034 reply carries 1 because 0x12 (18)
  // is refused.
  EXPECT_BYTES(plan.writes[0], replyJob(id, hex("2323 0030 00000010 00000000000000000000000000000000"
                                                "2323 0034 00000010 00000001000000000000000000000000")));
  EXPECT_EQ(core.state().vRatings.at(0), 8u) << "unchanged";
}

TEST(ProtocolRule, UnreadableJobClosesTheConnection) {
  Journal journal;
  EmulatorCore core(defaultPrinterState(Model::Vemra), journal);
  // The start block is complete, but 23 41 follows where a record would begin with 23 23.
  const ReplyPlan plan = core.handleJob(cat({zeros(2432), hex("1b7c3130400c4300 00000001"), zeros(20), hex("23 41")}),
                                        Transport::Tcp);
  EXPECT_EQ(plan.action, ReplyPlan::Action::Close);
  ASSERT_EQ(journal.entries().size(), 1u);
  EXPECT_FALSE(journal.entries()[0]["violations"].empty());
}

// Offsets copied from the status tables, a few per layout, with each layout's length.
struct FieldOffset {
  StatusLayout layout;
  const char* key;
  std::uint16_t offset;
};

TEST(StatusLayouts, FieldsSitWhereTheTablesPutThem) {
  const FieldOffset fields[] = {
      {StatusLayout::RealtimeVemra, "hostname", 264},
      {StatusLayout::RealtimeVemra, "cleaning_solution_level", 350},
      {StatusLayout::RealtimeVemra, "mist_fan_filter.prints_since_last_replaced", 400},
      {StatusLayout::RealtimeVemra, "platen_status", 428},
      {StatusLayout::RealtimeVemra, "reserved_job.job_id", 692},
      {StatusLayout::RealtimeVemra, "printing_time_remaining", 704},
      {StatusLayout::LiveVemra, "serial_number", 724},
      {StatusLayout::LiveVemra, "left_side.humidity", 756},
      {StatusLayout::Realtime, "maintenance_firmware_version", 316},
      {StatusLayout::Realtime, "flushing_foam_for_white.usages_since_last_replaced", 400},
      {StatusLayout::Realtime, "white_color_alignment.last_updated_at", 424},
      {StatusLayout::RealtimeEx, "reserved_job.job_id", 692},
      {StatusLayout::Live, "ink_cartridge_status.white34", 804},
      {StatusLayout::Live, "humidity", 860},
      {StatusLayout::RealtimeLumbo, "ink_level_special2", 354},
      {StatusLayout::RealtimeLumbo, "auto_cleaning.prints_since_last_maintained", 356},
      {StatusLayout::RealtimeLumbo, "reserved_job.job_id", 696},
      {StatusLayout::RealtimeLumbo, "printing_time_remaining", 708},
      {StatusLayout::LiveLumbo, "left_side.humidity", 760},
  };
  for (const FieldOffset& f : fields) {
    const auto field = findStatusField(f.layout, f.key);
    ASSERT_TRUE(field) << f.key;
    EXPECT_EQ(field->offset, f.offset) << f.key;
  }
  EXPECT_FALSE(findStatusField(StatusLayout::Realtime, "platen_status")) << "the basic record has no platen";
  // The Lumbo layouts are 4 bytes longer than the Vemra ones (712 against 708, 764 against 760),
  // the same shift as reserved_job.job_id at 696 against 692.
  const std::pair<StatusLayout, std::size_t> sizes[] = {
      {StatusLayout::Realtime, 428},      {StatusLayout::RealtimeEx, 696},    {StatusLayout::Live, 864},
      {StatusLayout::RealtimeVemra, 708}, {StatusLayout::LiveVemra, 760},     {StatusLayout::RealtimeLumbo, 712},
      {StatusLayout::LiveLumbo, 764}};
  for (const auto& [layout, size] : sizes) EXPECT_EQ(layoutInfo(layout).size, size);
}

TEST(StatusLayouts, ValuesAreWrittenBigEndianAtTheirOffsets) {
  PrinterState state = defaultPrinterState(Model::Vemra);
  state.statusNumbers["printer_status"] = 0x7F;
  state.statusNumbers["ink_level_black"] = -1;
  state.statusNumbers["errors_fatal[1]"] = 0x1234;
  state.statusNumbers["maintaining_status"] = 0x40;
  const Bytes live = buildStatusBlock(StatusLayout::LiveVemra, state, 760);
  // printer_status fills bytes 4 to 7, and errors_fatal[1] lands on bytes 10 and 11.
  EXPECT_BYTES(Bytes(live.begin() + 4, live.begin() + 12), hex("0000007F 0000 1234"));
  EXPECT_BYTES(Bytes(live.begin() + 340, live.begin() + 342), hex("FFFF"));
  EXPECT_BYTES(Bytes(live.begin() + 696, live.begin() + 704), hex("0000000000000040"));
  // The default serial number is nine ASCII characters, padded with zeros to 12 bytes.
  EXPECT_BYTES(Bytes(live.begin() + 724, live.begin() + 736), hex("564530303030303031 000000"));
}

}  // namespace
