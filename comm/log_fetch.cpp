// Event-log and parts-log reply parsing. The event log arrives as numbered
// chunks in any order inside one reply job; the parts log as one long record
// handed over in pieces, whose first 36 bytes are a header.
#include "comm/log_fetch.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "comm/error.h"
#include "comm/field_limits.h"
#include "comm/request_builders.h"
#include "platform/bytes.h"

namespace QzBidi::commands {
namespace {

constexpr std::size_t kChunkHeadSize = JobRecordOf("FetchLog").min_reply;
constexpr std::size_t kPartsLogSerialNumberSize = 12;
// What a chunk waiting in the cache holds besides its data.
constexpr std::uint64_t kCachedChunkHolding = sizeof(FetchLogResponse) + 4 * sizeof(void*);

std::string textField(std::span<const std::uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), 0);
  return std::string(field.begin(), end);
}

}  // namespace

DataCallback RunAsCallerCode(CallerTime& time, const DataCallback& callback) {
  return [&time, &callback](const std::uint8_t* data, std::size_t size) {
    return time.Run([&] { return callback(data, size); });
  };
}

RundoRequestJob FetchLog::CreateJob(std::uint32_t jobId) {
  return {JobStartForControlJob(jobId), {FetchLogRequest()}, JobEndForControlJob(jobId)};
}

FetchLogResponse ParsePayload(const SequenceRef<std::uint8_t>& payload) {
  Error::VerifyResponse(payload.size() >= kChunkHeadSize);
  vemra::ByteReader r(payload.span());
  FetchLogResponse chunk;
  chunk.word0 = r.be32();
  chunk.sequence = r.be32();
  chunk.size = r.be32();
  chunk.last = r.u8();
  Error::VerifyResponse(payload.size() - kChunkHeadSize >= chunk.size);
  r.seek(kChunkHeadSize);
  const auto data = r.take(chunk.size);
  chunk.data.assign(data.begin(), data.end());
  return chunk;
}

void FetchLogResponseParser::OnCommand(const Command& command) {
  if (command.code != kFetchLogChunkCode) return;
  FetchLogResponse chunk = ParsePayload(command.payload);
  // A repeat of a chunk already handed over, or anything after the final one,
  // would otherwise be delivered twice or out of place.
  if (complete_ || chunk.sequence < next_) return;
  if (chunk.sequence != next_) {
    UpdateCache(std::move(chunk));
    return;
  }
  if (!ConsumeFetchLog(chunk) || !ConsumeCache()) {
    complete_ = true;
    cache_.clear();
    cached_ = 0;
  }
}

bool FetchLogResponseParser::ConsumeFetchLog(const FetchLogResponse& chunk) {
  // An empty chunk still gets a real pointer: a null one reads as an end mark.
  static constexpr std::uint8_t kNoData = 0;
  const std::uint8_t* data = chunk.data.empty() ? &kNoData : chunk.data.data();
  if (!stopped_ && !callback_(data, chunk.data.size())) stopped_ = true;
  ++next_;
  return chunk.last == 0;
}

bool FetchLogResponseParser::ConsumeCache() {
  while (!cache_.empty() && cache_.begin()->first == next_) {
    const FetchLogResponse chunk = std::move(cache_.begin()->second);
    cache_.erase(cache_.begin());
    cached_ -= kCachedChunkHolding + chunk.data.size();
    if (!ConsumeFetchLog(chunk)) return false;
  }
  return true;
}

void FetchLogResponseParser::UpdateCache(FetchLogResponse chunk) {
  const std::uint32_t sequence = chunk.sequence;
  if (cache_.contains(sequence)) return;  // a chunk already waiting is kept
  // Chunks that never come due (their predecessor never arrives) would
  // otherwise pile up for as long as the printer sends them.
  cached_ += kCachedChunkHolding + chunk.data.size();
  Error::VerifyResponse(cached_ <= kMaxCollectedReply);
  cache_.emplace(sequence, std::move(chunk));
}

void to_json(nlohmann::json& j, const PartsLog& log) {
  j = nlohmann::json{
      {"log_size", log.log_size}, {"digits_18_code", log.digits_18_code}, {"serial_number", log.serial_number}};
}

RundoRequestJob FetchPartsLog::CreateJob(std::uint32_t jobId, SystemTimePoint from, std::uint32_t parameter) {
  return {JobStartForControlJob(jobId),
          {FetchPartsLogRequest(printer_clock_argument(from), parameter)},
          JobEndForControlJob(jobId)};
}

FetchPartsLogResponse ParsePartsLogPayload(const std::uint8_t* bytes, std::size_t n) {
  Error::VerifyResponse(n >= JobRecordOf("FetchPartsLog").min_reply);
  vemra::ByteReader r(std::span(bytes, n));
  FetchPartsLogResponse response;
  response.result = r.be32();
  if (response.result != 0) return response;
  Error::VerifyResponse(n >= kPartsLogHeaderSize);
  response.digits_18_code = textField(r.take(kDigits18CodeSize));
  r.skip(2);
  response.serial_number = textField(r.take(kPartsLogSerialNumberSize));
  return response;
}

void FetchPartsLogResponseParser::OnResponsePayload(std::uint32_t code, const std::uint8_t* data, std::size_t size) {
  if (code == reply_code_) HandleResponsePayload(data, size);
}

void FetchPartsLogResponseParser::HandleResponsePayload(const std::uint8_t* data, std::size_t size) {
  if (response_.result != 0) return;
  if (data == nullptr) {
    if (header_done_) {
      callback_(nullptr, 0);
    } else {
      response_ = ParsePartsLogPayload(header_.data(), collected_);
      decoded_ = true;
    }
    return;
  }
  if (!header_done_) {
    const std::size_t take = std::min(kPartsLogHeaderSize - collected_, size);
    std::copy_n(data, take, header_.begin() + static_cast<std::ptrdiff_t>(collected_));
    collected_ += take;
    if (collected_ < kPartsLogHeaderSize) return;
    response_ = ParsePartsLogPayload(header_.data(), collected_);
    decoded_ = true;
    header_done_ = true;
    HandleResponsePayload(data + take, size - take);
    return;
  }
  if (size == 0) return;
  callback_(data, size);  // the parts log is delivered whole whatever the answer
  response_.log_size += size;
}

FetchPartsLogResponse FetchPartsLogResponseParser::GetResponse() const {
  Error::VerifyResponse(decoded_);
  return response_;
}

}  // namespace QzBidi::commands
