// Fetching the printer's event log and parts log: their request jobs and the
// two reply parsers that turn reply records (or record pieces) into ordered
// calls of the caller's data callback.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "comm/command_table.h"
#include "comm/control_job.h"
#include "comm/date_time.h"
#include "comm/job_client.h"
#include "comm/sequence_ref.h"

namespace QzBidi::commands {

// Receives log data; the event log stops calling it once it answers false.
using DataCallback = std::function<bool(const std::uint8_t* data, std::size_t size)>;
// The argument named by the error of a log fetch without a callback.
inline constexpr const char* kCallbackArgument = "callback";

// Reply record code of an event-log chunk.
inline constexpr std::uint16_t kFetchLogChunkCode = JobRecordOf("FetchLog").response;
// Parts-log reply codes: on the job channel, for this model, on the control
// channel (the control request 0x0B with the reply bit).
inline constexpr std::uint32_t kPartsLogReplyCode = JobRecordOf("FetchPartsLog").response;
inline constexpr std::uint32_t kPartsLogVemraReplyCode = JobRecordOf("FetchPartsLogVemra").response;
inline constexpr std::uint32_t kPartsLogControlReplyCode = 0x10B;
// Bytes of the parts-log header ahead of the log data.
inline constexpr std::size_t kPartsLogHeaderSize = 36;

// The most one fetch hands on of each log, as a HandOnLimit counts it: every
// reply record handed over with its head, at least kRecordCharge (4 KiB) a
// record; a reply that would pass it is 1006. A printer keeps its logs in its
// own controller memory, and the largest logs this library is tried with are
// 20 MiB, of events or of parts (a parts log lists part changes and is far
// shorter than that). An event log comes in chunks of at most 1 KiB of data,
// each counted as 4 KiB, so its cap is reached at 64 MiB of log, three times
// the largest; the parts log comes in one record, counted by its bytes. A
// peer that keeps sending (a log without a last chunk, chunks of nothing, a
// parts log announced at 4 GiB) can make the caller take in this much and no
// more, in at most 65,536 calls of chunks or 262,144 pieces, however long the
// caller itself takes: its callback's time does not count against the
// exchange's deadline.
inline constexpr std::uint64_t kMaxEventLog = 256 * 1024 * 1024;
inline constexpr std::uint64_t kMaxPartsLog = 256 * 1024 * 1024;

// What a facade's log fetch may take: the deadline of its reply and its log's
// cap (the real ones unless a test makes them small).
struct LogLimits {
  std::chrono::milliseconds deadline = kExchangeDeadline;
  std::uint64_t eventLog = kMaxEventLog;
  std::uint64_t partsLog = kMaxPartsLog;
};

// `callback` run as the caller's own code of the exchange that `time` is
// given to, so that its time is kept off that exchange's deadline. The result
// refers to both and must not outlive them.
DataCallback RunAsCallerCode(CallerTime& time, const DataCallback& callback);

// One decoded event-log chunk.
struct FetchLogResponse {
  std::uint32_t word0 = 0;  // not interpreted
  std::uint32_t sequence = 0;
  std::uint32_t size = 0;
  std::uint8_t last = 0;  // nonzero on the final chunk
  std::vector<std::uint8_t> data;
};

class FetchLog {
 public:
  // The event-log request alone; no maintenance mode.
  static RundoRequestJob CreateJob(std::uint32_t jobId);
};

// Decodes one chunk payload; a payload shorter than its head or its stated
// data size is IncorrectResponse (1006).
FetchLogResponse ParsePayload(const SequenceRef<std::uint8_t>& payload);

// Hands the chunks' data to the callback in sequence order, each once, however
// the printer ordered them. Chunks that repeat one already handed over, and
// chunks after the final one, are dropped. Chunks waiting for their turn hold
// at most kMaxCollectedReply; more is IncorrectResponse (1006).
class FetchLogResponseParser {
 public:
  explicit FetchLogResponseParser(DataCallback callback) : callback_(std::move(callback)) {}

  // Called for every reply record in wire order; other codes are ignored.
  void OnCommand(const Command& command);
  // True once the final chunk has been handed over in order.
  bool IsComplete() const { return complete_; }

 private:
  bool ConsumeFetchLog(const FetchLogResponse& chunk);
  bool ConsumeCache();
  void UpdateCache(FetchLogResponse chunk);

  DataCallback callback_;
  std::uint64_t next_ = 0;
  // Chunks waiting for their turn, by sequence: a map, so a log sent in reverse
  // order costs a logarithmic step per chunk rather than a shift of them all.
  std::map<std::uint32_t, FetchLogResponse> cache_;
  // What the cache holds, kept within kMaxCollectedReply (beyond: 1006).
  std::uint64_t cached_ = 0;
  bool complete_ = false;
  bool stopped_ = false;
};

struct FetchPartsLogResponse {
  std::uint32_t result = 0;
  std::uint64_t log_size = 0;
  std::string digits_18_code;
  std::string serial_number;
};

// What the parts-log fetch returns as JSON.
struct PartsLog {
  std::uint64_t log_size = 0;
  std::string digits_18_code;
  std::string serial_number;
};
void to_json(nlohmann::json& j, const PartsLog& log);

class FetchPartsLog {
 public:
  // The parts-log request from `from` (on the printer clock; times the 32-bit
  // clock cannot hold are refused with 1000) with the caller's parameter.
  static RundoRequestJob CreateJob(std::uint32_t jobId, SystemTimePoint from, std::uint32_t parameter);
};

// Decodes a parts-log header of n bytes: fewer than 4 is 1006; a nonzero
// result ends there; with result 0, fewer than 36 is 1006.
FetchPartsLogResponse ParsePartsLogPayload(const std::uint8_t* bytes, std::size_t n);

// Collects the 36-byte header from the first pieces of the reply and hands
// the log data after it to the callback, then (nullptr, 0) at each record's end.
class FetchPartsLogResponseParser {
 public:
  FetchPartsLogResponseParser(std::uint32_t replyCode, DataCallback callback)
      : reply_code_(replyCode), callback_(std::move(callback)) {}

  // Called for every piece of every reply record; other codes are ignored.
  void OnResponsePayload(std::uint32_t code, const std::uint8_t* data, std::size_t size);
  // The decoded header and the log size; IncorrectResponse (1006) when no
  // header arrived under the expected code.
  FetchPartsLogResponse GetResponse() const;

 private:
  void HandleResponsePayload(const std::uint8_t* data, std::size_t size);

  std::uint32_t reply_code_;
  DataCallback callback_;
  std::array<std::uint8_t, kPartsLogHeaderSize> header_{};
  std::size_t collected_ = 0;
  bool header_done_ = false;
  bool decoded_ = false;
  FetchPartsLogResponse response_;
};

}  // namespace QzBidi::commands
