// Jobs of several records and their replies. Arguments are checked while the
// job is built, so a bad one stops the operation before any byte is sent.
#include "comm/multi_record_jobs.h"

#include "comm/block_checksum.h"
#include "comm/command_set.h"
#include "comm/command_table.h"
#include "comm/error.h"
#include "comm/field_limits.h"
#include "comm/request_builders.h"
#include "comm/request_template.h"
#include "platform/bytes.h"

namespace QzBidi::commands {
namespace {

// Twelve bytes go ahead of the data (type 1, flag 1, zeros 2, size 4, version 4) and the
// checksum's 4 after it.
constexpr std::size_t kComponentOverhead = 16;

// A request record of the row, its reply expected.
RequestCommand requestOf(const JobRecordRow& row, std::vector<std::uint8_t> payload) {
  return {{row.request, std::move(payload)}, 1};
}

// Throws at the first rule a component breaks. ComponentPayload relies on it before it reads
// through c.data.
void checkComponent(const qzbidi_firmware_tag& c) {
  Error::VerifyArgument(c.type >= 1 && c.type <= 8);
  Error::VerifyArgument(c.flag == 0);
  Error::VerifyArgument(c.size != 0);
  Error::VerifyArgument(c.data != nullptr);
  // The record's 32-bit length must hold the data and its 16 bytes around it.
  Error::VerifyArgument(static_cast<std::uint64_t>(c.size) + kComponentOverhead <= kMaxLengthField);
}

}  // namespace

// Checks the component itself, since a caller can come here without CreateRequest. The result is a
// copy, independent of the caller's data once built.
std::vector<std::uint8_t> UpdateFirmwareQzxCommand::ComponentPayload(const qzbidi_firmware_tag& c) {
  checkComponent(c);
  const std::span<const std::uint8_t> data(c.data, c.size);
  std::vector<std::uint8_t> payload;
  payload.reserve(c.size + kComponentOverhead);
  vemra::ByteWriter w(payload);
  // The cast loses nothing: the check has limited type to 1 to 8.
  w.u8(static_cast<std::uint8_t>(c.type));
  w.u8(c.flag);
  w.zeros(2);
  w.be32(c.size);
  w.be32(c.version);
  w.bytes(data);
  // The checksum covers the data alone, not the 12 bytes ahead of it. For 100 bytes of data the
  // payload is 116 bytes and the checksum starts at offset 112.
  w.be32(BlockChecksum(data));
  return payload;
}

RundoRequestJob UpdateFirmwareQzxCommand::CreateRequest(std::uint32_t jobId) const {
  // A count with no array is the caller's slip; say which argument it was.
  if (count_ != 0 && components_ == nullptr) throw Error::InvalidArgument(kComponentsArgument);
  // A pass over all components before any payload is built, so a bad last one is found before
  // large data is copied for those ahead of it.
  for (std::size_t i = 0; i < count_; ++i) checkComponent(components_[i]);
  RundoRequestJob job{JobStartForControlJob(jobId), {MaintenanceModeRequest()}, JobEndForControlJob(jobId)};
  // One place more than the components, for the maintenance-mode request already in the list. With
  // a count of 0 the job is that request alone.
  job.commands.reserve(count_ + 1);
  for (std::size_t i = 0; i < count_; ++i) {
    // The 0 says that no reply is expected, where requestOf gives 1.
    job.commands.push_back({{JobRecordOf("FirmwareComponent").request, ComponentPayload(components_[i])}, 0});
  }
  return job;
}

// Only the maintenance-mode answer is looked up, in the command table rather than the job-record
// table. Its first word is handed back without being judged here, so the caller must test it.
std::uint32_t UpdateFirmwareQzxCommand::ParseResponse(const SequenceRef<RundoJob>& jobs) const {
  constexpr CommandRow row = RowOf("ExecuteMaintenanceMode");
  return vemra::ByteReader(FindReplyPayload(jobs, row.response, row.min_reply).span()).be32();
}

// The payload is two big-endian words, expiration first and the printer's time second; swapping
// them would still give a record of valid length. A time that is refused throws before the job
// exists.
RundoRequestJob UpdatePolyesterPrintingExpirationTime::CreateJob(std::uint32_t jobId, SystemTimePoint expiration,
                                                                 SystemTimePoint printerTime) {
  std::vector<std::uint8_t> payload;
  vemra::ByteWriter w(payload);
  w.be32(printer_clock_argument(expiration));
  w.be32(printer_clock_argument(printerTime));
  return {JobStartForControlJob(jobId),
          {MaintenanceModeRequest(), requestOf(JobRecordOf("UpdatePolyesterPrintingExpirationTime"), std::move(payload))},
          JobEndForControlJob(jobId)};
}

std::uint32_t UpdatePolyesterPrintingExpirationTime::ParseResponse(const SequenceRef<RundoJob>& jobs) {
  return vemra::ByteReader(FindReplyPayload(jobs, JobRecordOf("UpdatePolyesterPrintingExpirationTime")).span()).be32();
}

// This request carries 8 zero bytes, as long as the two times of the update request.
RundoRequestJob FetchPolyesterPrintingExpirationTime::CreateJob(std::uint32_t jobId) {
  return {JobStartForControlJob(jobId),
          {MaintenanceModeRequest(),
           requestOf(JobRecordOf("FetchPolyesterPrintingExpirationTime"), std::vector<std::uint8_t>(8, 0))},
          JobEndForControlJob(jobId)};
}

PolyesterPrintingExpirationTime FetchPolyesterPrintingExpirationTime::ParseResponse(const SequenceRef<RundoJob>& jobs) {
  return PolyesterPrintingExpirationTime::From(FindReplyPayload(jobs, JobRecordOf("FetchPolyesterPrintingExpirationTime")));
}

RundoRequestJob FetchInkCartridgeStatus::CreateJob(std::uint32_t jobId) {
  return {JobStartForControlJob(jobId), {InkCartridgeStatusRequest()}, JobEndForControlJob(jobId)};
}

FetchInkCartridgeStatusResponse FetchInkCartridgeStatus::ParseResponse(const SequenceRef<RundoJob>& jobs) {
  // Kept in a local because it is read twice: its first word becomes the result, and the slot
  // parser gets the whole payload, that word included.
  const Reply payload = FindReplyPayload(jobs, JobRecordOf("FetchInkCartridgeStatus"));
  return {vemra::ByteReader(payload.span()).be32(), ParseInkCartridgeStatusResponse(payload)};
}

RundoRequestJob FetchStatus::CreateJob(std::uint32_t jobId) {
  return {JobStartForControlJob(jobId),
          {MaintenanceModeRequest(), IdentifierRequest(), RealtimeStatusRequest()},
          JobEndForControlJob(jobId)};
}

// The returned pointers refer to records held by the jobs, which must therefore outlive the
// result. Each later match overwrites the earlier one, which is how the last record of each kind
// wins.
StatusReplies FetchStatus::SelectReplies(const SequenceRef<RundoJob>& jobs) {
  StatusReplies replies;
  for (const RundoJob& job : jobs) {
    for (const Command& c : job.commands) {
      if (c.code == RowOf("FetchIdentifiers").response) replies.identifiers = &c;
      if (c.code == RowOf("FetchRealtimeStatus").response) replies.status = &c;
    }
  }
  // The null test comes first, as the size test reads through the pointer.
  Error::VerifyResponse(replies.identifiers != nullptr &&
                        replies.identifiers->payload.size() >= RowOf("FetchIdentifiers").min_reply);
  replies.identifiers_result = vemra::ByteReader(replies.identifiers->payload).be32();
  // Thrown before the status record is asked for: when the printer answers the identifiers with 5
  // and sends no status, the caller gets code 5, not 1006.
  if (replies.identifiers_result != 0) throw Error::FromResponseCode(replies.identifiers_result);
  Error::VerifyResponse(replies.status != nullptr);
  return replies;
}

FetchStatusResponse FetchStatus::ParseResponse(const SequenceRef<RundoJob>& jobs) {
  const StatusReplies replies = SelectReplies(jobs);
  FetchStatusResponse response;
  // Always 0 here, since SelectReplies throws on any other value.
  response.result = replies.identifiers_result;
  response.serial_number = FetchIdentifiersResponse::From(Reply(replies.identifiers->payload)).identifiers.serial_number;
  // The status is unpacked in two steps: the reply record gives an inner payload, and that payload
  // gives the realtime status.
  const RawStatusResponse status = ParseStatusResponse(Reply(replies.status->payload));
  // The decoder reports failure through this flag, not by its return value, so the flag must be
  // tested before the response is returned.
  bool ok = false;
  response.realtime_status = RealtimeStatus::From(Reply(status.payload), ok);
  Error::VerifyResponse(ok);
  return response;
}

}  // namespace QzBidi::commands
