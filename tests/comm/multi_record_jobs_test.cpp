// Multi-record jobs: firmware transfer with its checksum, polyester expiration,
// ink cartridge and status jobs, written out by hand; their reply selection.
#include "comm/multi_record_jobs.h"

#include <gtest/gtest.h>

#include "comm/error.h"
#include "error_code_of.h"
#include "wire_bytes.h"

namespace QzBidi::commands {
namespace {

using test::Bytes;
using test::CodeOf;
using test::EndBlock;
using test::Join;
using test::PaddedJob;
using test::ReplyJob;
using test::StartBlock;
using test::Zeros;

// Two 0x23 bytes open a record, then come its code (0x0016), a four-byte big-endian payload length
// (8) and the payload. It leads the jobs built on maintenance mode below; the ink cartridge job
// goes out without it.
const Bytes kMaintenanceRecord = {0x23, 0x23, 0x00, 0x16, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0};

// Puts the records between a start and an end block that both carry job id 7, the id the tests
// pass to CreateRequest and CreateJob. A job built with another id would not compare equal.
Bytes job7(const Bytes& records) { return PaddedJob(StartBlock(0, 0, 0, 7), records, EndBlock(0, 0, 0, 7)); }

// The record's length is 12 header bytes (type, flag, two zeros, size, version), the 5 data bytes
// and a 4-byte sum: 21. The sum adds big-endian words with the last one filled up with zeros, so
// 0x01020304 + 0x05000000 gives the closing 06 02 03 04.
TEST(FirmwareTransfer, ComponentRecordCarriesTheWordSumOfItsData) {
  const Bytes data = {1, 2, 3, 4, 5};
  const qzbidi_firmware_tag components[] = {{3, 0, 0x01020304, 5, data.data()}};
  const UpdateFirmwareQzxCommand command(components, 1);
  const RundoRequestJob job = command.CreateRequest(7);
  const Bytes component = {0x23, 0x23, 0x00, 0x1A, 0, 0, 0, 21,   0x03, 0x00, 0x00, 0x00, 0, 0,   0,
                           5,    0x01, 0x02, 0x03, 0x04, 1, 2, 3, 4,    5,    0x06, 0x02, 0x03, 0x04};
  EXPECT_EQ(job.Serialize(), job7(Join({kMaintenanceRecord, component})));
  EXPECT_EQ(job.RequiredResponseCount(), 1u) << "the components are not answered";

  // The printer's result 3 is returned to the caller rather than thrown. The reply must hold 16
  // bytes for that; with 15 it is refused as 1006.
  const std::vector<RundoJob> replies = {ReplyJob({{0x30, Join({{0, 0, 0, 3}, Zeros(12)})}})};
  EXPECT_EQ(command.ParseResponse(replies), 3u);
  EXPECT_EQ(CodeOf([&] { command.ParseResponse(std::vector<RundoJob>{ReplyJob({{0x30, Zeros(15)}})}); }), 1006);
}

TEST(FirmwareTransfer, NoComponentsSendsMaintenanceModeAlone) {
  // A null array is accepted here because the count is 0. With a count of 1 the same pointer is an
  // error, as the next test shows.
  const UpdateFirmwareQzxCommand command(nullptr, 0);
  EXPECT_EQ(command.CreateRequest(7).Serialize(), job7(kMaintenanceRecord));
}

// Each bad component stands behind a good one, so the error must come although the first record
// could be built. Types 0 and 9 are refused while 8 passes. Size 0xFFFFFFF0 plus the 16 bytes of
// header and sum is 0x100000000, which no longer fits the 32-bit length; since the data is really
// one byte, that test has to come before the data is read.
TEST(FirmwareTransfer, AnyBadComponentStopsTheWholeJob) {
  const Bytes data = {1};
  const std::pair<const char*, qzbidi_firmware_tag> bad[] = {
      {"type 0", {0, 0, 0, 1, data.data()}},
      {"type 9", {9, 0, 0, 1, data.data()}},
      {"flag 1", {1, 1, 0, 1, data.data()}},
      {"size 0", {1, 0, 0, 0, data.data()}},
      {"no data", {1, 0, 0, 1, nullptr}},
      {"too long for the record", {1, 0, 0, 0xFFFFFFF0u, data.data()}},
  };
  for (const auto& [what, component] : bad) {
    const qzbidi_firmware_tag components[] = {{8, 0, 0, 1, data.data()}, component};
    // Construction and CreateRequest both sit inside the lambda, so the error may come from either
    // step.
    EXPECT_EQ(CodeOf([&] { UpdateFirmwareQzxCommand(components, 2).CreateRequest(1); }), 1000) << what;
  }
  EXPECT_EQ(CodeOf([] { UpdateFirmwareQzxCommand(nullptr, 1).CreateRequest(1); }), 1000);
}

TEST(PolyesterExpiration, UpdateSendsBothTimesOnThePrinterClock) {
  // Times are sent as whole seconds since this base: 0x10203 seconds become 00 01 02 03, and 2500
  // ms become 2, the half second being dropped.
  const auto base = printer_base_time();
  const auto job = UpdatePolyesterPrintingExpirationTime::CreateJob(7, base + std::chrono::seconds(0x10203),
                                                                    base + std::chrono::milliseconds(2500));
  const Bytes record = {0x23, 0x23, 0x00, 0x91, 0, 0, 0, 8, 0x00, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x02};
  EXPECT_EQ(job.Serialize(), job7(Join({kMaintenanceRecord, record})));
  EXPECT_EQ(CodeOf([&] {
              UpdatePolyesterPrintingExpirationTime::CreateJob(7, base - std::chrono::seconds(1), base);
            }),
            1000);
  // One microsecond before the base would round towards zero and look like a valid 0, so the check
  // has to be made on the full time, before it is cut to seconds.
  EXPECT_EQ(CodeOf([&] {
              UpdatePolyesterPrintingExpirationTime::CreateJob(7, base, base - std::chrono::microseconds(1));
            }),
            1000);
  // The result comes from the 0x5F record, 4, and not from the 0x30 record that answers first with
  // 0.
  const std::vector<RundoJob> replies = {ReplyJob({{0x30, Zeros(16)}}), ReplyJob({{0x5F, Join({{0, 0, 0, 4}, Zeros(12)})}})};
  EXPECT_EQ(UpdatePolyesterPrintingExpirationTime::ParseResponse(replies), 4u);
}

TEST(PolyesterExpiration, FetchAndInkCartridgeJobs) {
  EXPECT_EQ(FetchPolyesterPrintingExpirationTime::CreateJob(7).Serialize(),
            job7(Join({kMaintenanceRecord, {0x23, 0x23, 0x00, 0x92, 0, 0, 0, 8}, Zeros(8)})));
  // Only the one record is expected here, with no maintenance record in front.
  EXPECT_EQ(FetchInkCartridgeStatus::CreateJob(7).Serialize(), job7(Join({{0x23, 0x23, 0x00, 0x8E, 0, 0, 0, 8}, Zeros(8)})));
}

TEST(StatusWithSerialNumber, JobAsksForIdentifiersAndStatusInOne) {
  EXPECT_EQ(FetchStatus::CreateJob(7).Serialize(),
            job7(Join({kMaintenanceRecord, {0x23, 0x23, 0x00, 0x6C, 0, 0, 0, 8}, Zeros(8),
                       {0x23, 0x23, 0x00, 0x87, 0, 0, 0, 8}, Zeros(8)})));
}

TEST(StatusWithSerialNumber, ReplySelection) {
  // Both identifier payloads are 46 bytes long; ids_5 differs only in its first word, the result
  // 5.
  const Bytes ids_ok = Zeros(46);
  const Bytes ids_5 = Join({{0, 0, 0, 5}, Zeros(42)});
  const Command status{0x57, Zeros(4)};
  EXPECT_EQ(CodeOf([&] { FetchStatus::SelectReplies(std::vector<RundoJob>{ReplyJob({{0x3C, ids_5}, status})}); }), 5)
      << "the identifiers' printer error wins though a status came";
  // Either record missing is 1006, and so are identifiers of 15 bytes, even with a status beside
  // them.
  EXPECT_EQ(CodeOf([&] { FetchStatus::SelectReplies(std::vector<RundoJob>{ReplyJob({status})}); }), 1006);
  EXPECT_EQ(CodeOf([&] { FetchStatus::SelectReplies(std::vector<RundoJob>{ReplyJob({{0x3C, ids_ok}})}); }), 1006);
  EXPECT_EQ(CodeOf([&] { FetchStatus::SelectReplies(std::vector<RundoJob>{ReplyJob({{0x3C, Zeros(15)}, status})}); }),
            1006);

  // The first reply holds a printer error and a one-byte status, yet nothing is thrown: the
  // records are judged after the last of each kind has been picked.
  const std::vector<RundoJob> replies = {ReplyJob({{0x3C, ids_5}, {0x57, {1}}}),
                                         ReplyJob({{0x3C, ids_ok}, {0x57, {2, 2, 2, 2}}})};
  const StatusReplies selected = FetchStatus::SelectReplies(replies);
  EXPECT_EQ(selected.status->payload, (Bytes{2, 2, 2, 2})) << "a later record replaces an earlier one";
  EXPECT_EQ(selected.identifiers_result, 0u);
}

TEST(StatusWithSerialNumber, DecodesSerialNumberAndRealtimeStatus) {
  // The result takes 4 bytes and the 18-character code the next 18, so the serial number starts at
  // byte 22 and stops at the first zero.
  const Bytes ids = Join({{0, 0, 0, 0}, Bytes(18, '1'), {'Q', 'Z', '9'}, Zeros(25)});
  const auto parse = [&](std::size_t status_size) {
    return FetchStatus::ParseResponse(std::vector<RundoJob>{ReplyJob({{0x30, Zeros(16)}}),
                                                            ReplyJob({{0x3C, ids}, {0x57, Zeros(status_size)}})});
  };
  // 428 bytes is the shortest status accepted here; one byte less is refused. The 0x30 reply in
  // front is passed over.
  const FetchStatusResponse response = parse(428);
  EXPECT_EQ(response.result, 0u);
  EXPECT_EQ(response.serial_number, "QZ9");
  EXPECT_EQ(CodeOf([&] { parse(427); }), 1006) << "a status the record refuses";
  EXPECT_EQ(CodeOf([&] { parse(3); }), 1006);
}

TEST(InkCartridgeStatus, ReplyNeeds124Bytes) {
  const auto parse = [](const Bytes& payload) {
    return FetchInkCartridgeStatus::ParseResponse(std::vector<RundoJob>{ReplyJob({{0x5D, payload}})});
  };
  // Result 2, then the black slot first: present, status 3, capacity 4, remain 0x0102.
  const Bytes reply = Join({{0, 0, 0, 2}, {0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 1, 2}, Zeros(100)});
  const auto response = parse(reply);
  EXPECT_EQ(response.result, 2u);
  EXPECT_TRUE(response.status.black.exists);
  EXPECT_EQ(response.status.black.remain, 0x0102u);
  EXPECT_FALSE(response.status.cyan.exists);
  // The result's 4 bytes and six slots of 20 bytes make 124; cutting the last byte leaves the
  // final slot incomplete.
  EXPECT_EQ(CodeOf([&] { parse(Bytes(reply.begin(), reply.end() - 1)); }), 1006);
}

TEST(PolyesterExpiration, FetchReplyTimesComeBackOnTheSystemClock) {
  const auto parse = [](const Bytes& payload) {
    return FetchPolyesterPrintingExpirationTime::ParseResponse(std::vector<RundoJob>{ReplyJob({{0x60, payload}})});
  };
  // After the first word, bytes 4 to 7 hold the expiration (60 s), bytes 8 to 11 the printer's
  // time (1 s) and byte 12 the disabled flag. This undoes the conversion of the update job, from
  // the same base.
  const auto record = parse({0, 0, 0, 0, 0, 0, 0, 60, 0, 0, 0, 1, 1, 0, 0, 0});
  EXPECT_EQ(record.expiration_time, printer_base_time() + std::chrono::seconds(60));
  EXPECT_EQ(record.printer_time, printer_base_time() + std::chrono::seconds(1));
  EXPECT_TRUE(record.polyester_disabled);
  EXPECT_EQ(CodeOf([&] { parse(Zeros(15)); }), 1006);
}

}  // namespace
}  // namespace QzBidi::commands
