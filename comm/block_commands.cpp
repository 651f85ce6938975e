// Platen, EEPROM block and printer clock commands. The printer counts its clock
// from 2000-01-01; times are broken down with the reentrant calls only.
#include "comm/block_commands.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "comm/date_time.h"
#include "comm/error.h"
#include "comm/request_builders.h"
#include "comm/request_template.h"
#include "platform/bytes.h"

namespace QzBidi {
namespace {

// Turns platen, clock and EEPROM block operations into big-endian payloads and reads the replies
// back. Single-record commands build only their payload, while the block operations also frame
// their records between a job start and end that carry the same job id. Parsers check the reply's
// length before they read the fields it covers. Apart from the block load, which throws a nonzero
// printer result, they hand the result word back for the caller to test.
constexpr std::uint64_t kMaxWordLength = 0xFFFFFFFFull;
// 10957 days of 86400 seconds, from 1970-01-01 to 2000-01-01 UTC.
constexpr std::int64_t kPrinterEpochSeconds = 946684800;
constexpr std::uint16_t kLoadReplyCode = 0x07;
constexpr std::uint16_t kStoreReplyCode = 0x09;

// Only the low byte of each value is sent, so 256 would arrive as 0; the other 14 bytes stay zero.
std::vector<std::uint8_t> platenPayload(std::int32_t first, std::int32_t second) {
  std::vector<std::uint8_t> payload(16, 0);
  payload[0] = static_cast<std::uint8_t>(first);
  payload[1] = static_cast<std::uint8_t>(second);
  return payload;
}

}  // namespace

std::vector<std::uint8_t> EepromBlockData::Serialize() const {
  // The length travels as one 32-bit word, so a larger size is refused; null data is accepted only
  // with size 0.
  Error::VerifyArgument(size <= kMaxWordLength && (size == 0 || data != nullptr));
  const std::span<const std::uint8_t> bytes(data, size);
  std::vector<std::uint8_t> out;
  out.reserve(size + 16);
  vemra::ByteWriter w(out);
  w.be32(header0);
  w.be32(header1);
  w.be32(static_cast<std::uint32_t>(size));
  w.bytes(bytes);
  // The checksum follows the data without padding: 5 data bytes give 21 bytes in all.
  w.be32(commands::BlockChecksum(bytes));
  return out;
}

namespace commands {

std::uint32_t BlockChecksum(std::span<const std::uint8_t> data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < data.size() ? data[i + k] : 0u);
    sum += word;
  }
  return sum;
}

RequestBytes AdjustPlatenHeight::CreateRequestPayload() const { return platenPayload(height_, timing_); }
RequestBytes DrivePlatenUnit::CreateRequestPayload() const { return platenPayload(operation_, 0); }

// Both ends go through mktime as standard time, so the zone's offset cancels out and the
// wall-clock difference remains. In a UTC+1 zone with summer time, 2000-07-01 12:00 UTC reads
// 14:00 locally and gives 182 days and 14 hours, 15775200 seconds.
RequestBytes UpdateLocalTime::CreateRequestPayload() const {
  const std::time_t stored = static_cast<std::time_t>(time_);
  std::tm local{};
  Error::VerifyArgument(::localtime_r(&stored, &local) != nullptr);
  // Without this, mktime would take a summer time back to its real instant and the printer would
  // run an hour behind the wall clock.
  local.tm_isdst = 0;
  const std::time_t wall = ::mktime(&local);
  std::tm start{};
  start.tm_year = 100;
  start.tm_mday = 1;
  start.tm_isdst = 0;
  const std::time_t base = ::mktime(&start);
  RequestBytes payload;
  vemra::ByteWriter w(payload);
  w.be32(printer_clock_argument(static_cast<std::int64_t>(wall) - static_cast<std::int64_t>(base)));
  w.zeros(4);
  return payload;
}

FetchLocalTimeResponse FetchLocalTime::ParseResponse(Reply payload) const {
  Error::VerifyResponse(payload.size() >= RowOf("FetchLocalTime").min_reply);
  vemra::ByteReader r(payload.span());
  FetchLocalTimeResponse response;
  response.result = r.be32();
  // Widened before the addition, since a late clock value plus the epoch would wrap in 32 bits.
  response.payload.utc_time = static_cast<std::int64_t>(r.be32()) + kPrinterEpochSeconds;
  if (!r.atEnd()) {
    // Sign, hours, minutes, seconds; a byte the reply lacks counts as 0.
    std::uint8_t offset[4] = {};
    for (auto& b : offset) b = r.atEnd() ? 0 : r.u8();
    // Bytes 01 05 1E 00 give (5 * 60 + 30) * 60 = 19800, negated to -19800 by the nonzero first
    // byte.
    const std::int32_t seconds = (offset[1] * 60 + offset[2]) * 60 + offset[3];
    response.payload.utc_offset = offset[0] != 0 ? -seconds : seconds;
  }
  return response;
}

void to_json(nlohmann::json& j, const FetchLocalTimePayload& payload) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t t = static_cast<std::time_t>(payload.utc_time);
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  char text[64];
  // Fixed English names keep the text independent of the locale; the day is padded with spaces,
  // not zeros.
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[utc.tm_wday % 7], kMonths[utc.tm_mon % 12],
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, utc.tm_year + 1900);
  j = nlohmann::json{{"utc_time", text}, {"utc_offset", payload.utc_offset}};
}

EepromBlockList ListEepromBlocks::ParseResponse(Reply payload) const {
  Error::VerifyResponse(payload.size() >= RowOf("ListEepromBlocks").min_reply);
  vemra::ByteReader r(payload.span());
  EepromBlockList list;
  list.result = r.be32();
  const std::size_t count = r.u8();
  // A 16-byte header plus 16 bytes per entry: 3 entries need at least 64 bytes.
  Error::VerifyResponse(payload.size() >= 16 + 16 * count);
  r.seek(16);
  for (std::size_t i = 0; i < count; ++i) {
    EepromBlockInfo info;
    info.first = r.be32();
    info.second = r.be32();
    info.third = r.be32();
    // Each entry fills four words but only three are kept; without the skip the next entry would
    // start a word early.
    r.skip(4);
    list.blocks.push_back(info);
  }
  return list;
}

RundoRequestJob ListEepromBlocks::CreateJob(std::uint32_t jobId) {
  return {JobStartForControlJob(jobId), {ListEepromBlocksRequest()}, JobEndForControlJob(jobId)};
}

EepromBlockList ListEepromBlocks::ParseResponse(const SequenceRef<RundoJob>& jobs) {
  const Command& reply = FindResponse(jobs, GetCommandDefinition().ResponseID());
  return ListEepromBlocks().ParseResponse(Reply(reply.payload));
}

RundoRequestJob LoadEepromBlockData::CreateJob(std::uint32_t jobId, std::uint32_t blockId) {
  return {JobStartForControlJob(jobId), {LoadEepromBlockDataRequest(blockId)}, JobEndForControlJob(jobId)};
}

LoadedEepromBlock LoadEepromBlockData::ParseResponse(const SequenceRef<RundoJob>& jobs) {
  const RequestBytes& payload = FindResponse(jobs, kLoadReplyCode).payload;
  Error::VerifyResponse(payload.size() >= 4);
  vemra::ByteReader r(payload);
  LoadedEepromBlock block;
  block.result = r.be32();
  // Thrown before the full length check, so a refusal of only 4 bytes still reports the printer's
  // code instead of 1006.
  if (block.result != 0) throw Error::FromResponseCode(block.result);
  Error::VerifyResponse(payload.size() >= 24);
  r.skip(4);
  block.header0 = r.be32();
  block.header1 = r.be32();
  // Held in 64 bits so that 24 + size cannot wrap for a huge length; the 24 covers five leading
  // words and the trailing checksum.
  const std::uint64_t size = r.be32();
  Error::VerifyResponse(payload.size() >= 24 + size);
  const auto data = r.take(static_cast<std::size_t>(size));
  Error::VerifyResponse(r.be32() == BlockChecksum(data));
  block.data.assign(data.begin(), data.end());
  return block;
}

RundoRequestJob StoreEepromBlockData::CreateJob(std::uint32_t jobId, const EepromBlockData& block) {
  return {JobStartForControlJob(jobId),
          {MaintenanceModeRequest(), StoreEepromBlockDataRequest(block)},
          JobEndForControlJob(jobId)};
}

std::uint64_t StoreEepromBlockData::ParseResponse(const SequenceRef<RundoJob>& jobs) {
  const RequestBytes& payload = FindResponse(jobs, kStoreReplyCode).payload;
  Error::VerifyResponse(payload.size() >= 16);
  vemra::ByteReader r(payload);
  const std::uint64_t result = r.be32();
  const std::uint64_t second = r.be32();
  // Both words are already 64 bits wide, which the shift by 32 needs; result 0 with second word 5
  // gives 0x500000000, so success is judged by the low half alone.
  return result | (second << 32);
}

}  // namespace commands
}  // namespace QzBidi
