// The printer's side of the job envelope, the job-port frame and the control
// frame: reading request jobs with every envelope rule checked, and writing
// reply jobs and frames. Independent of the library's own codec on purpose.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemra::emulator {

inline constexpr std::array<std::uint8_t, 5> kStartMarker{0x1B, 0x7C, 0x31, 0x30, 0x40};  // ESC |10@
inline constexpr std::array<std::uint8_t, 5> kEndMarker{0x1B, 0x7C, 0x31, 0x30, 0x24};    // ESC |10$
inline constexpr std::size_t kLeadingZeros = 2432;
inline constexpr std::size_t kStartBlockSize = 32;
inline constexpr std::size_t kEndBlockSize = 16;
inline constexpr std::size_t kTrailingZeros = 2048;
inline constexpr std::size_t kJobQuantum = 10240;
inline constexpr std::uint8_t kControlJobType = 0x0C;
inline constexpr std::uint8_t kControlJobKind = 0x43;
inline constexpr std::size_t kFrameHeaderSize = 8;  // "@@", code or 00 00, 32-bit length

// One "##" record of a job: its code and payload.
struct Record {
  std::uint16_t code = 0;
  std::vector<std::uint8_t> payload;
};

// The outcome of one protocol rule checked on received bytes.
struct RuleCheck {
  std::string rule;
  bool ok = true;
  std::string detail;  // what was wrong, empty when ok
};

// Collects rule outcomes in the order they were checked.
class RuleLog {
 public:
  void check(std::string_view rule, bool ok, std::string detail = {});
  const std::vector<RuleCheck>& checks() const { return checks_; }
  bool anyViolation() const;
  void append(const RuleLog& other);

 private:
  std::vector<RuleCheck> checks_;
};

// A request job as the printer read it.
struct RequestJob {
  std::uint8_t type = 0;
  std::uint8_t kind = 0;
  std::uint32_t startId = 0;
  std::uint8_t endType = 0;
  std::uint32_t endId = 0;
  bool readable = false;  // start block, records and end block could be read
  std::vector<Record> records;
  RuleLog rules;
};

// Reads one request job (leading zeros, start block, unpadded records, end
// block, trailing fill) and checks every envelope rule on the way.
RequestJob parseRequestJob(std::span<const std::uint8_t> bytes);

// For a byte stream without framing (USB bulk OUT): how many bytes at its
// front make one whole request job, or nothing while more bytes are needed.
// Bytes that can never become a job are returned as one piece so the reader
// can journal and drop them.
std::optional<std::size_t> wholeJobLength(std::span<const std::uint8_t> bytes);

// One record as it stands in a job: "##", 16-bit code, 32-bit length, payload.
void appendRecord(std::vector<std::uint8_t>& out, const Record& record);

// A reply job: start block, records back to back, end block; no fill, since
// the job port's frame must hold nothing after the last end block.
std::vector<std::uint8_t> serializeReplyJob(std::uint32_t jobId, std::span<const Record> records);

// "@@", two zero bytes, 32-bit length, content.
std::vector<std::uint8_t> jobPortFrame(std::span<const std::uint8_t> content);
// One frame around several jobs, back to back.
std::vector<std::uint8_t> jobPortFrame(std::span<const std::span<const std::uint8_t>> jobs);

// "@@", 16-bit code, 32-bit length, payload.
std::vector<std::uint8_t> controlFrame(std::uint16_t code, std::span<const std::uint8_t> payload);

// Lower-case hex without separators, as the journal shows payloads.
std::string toHex(std::span<const std::uint8_t> bytes);

// 32-bit wrapping sum of big-endian words, the last one zero-filled on the
// right: the checksum of firmware components and EEPROM blocks.
std::uint32_t wordSum(std::span<const std::uint8_t> data);

}  // namespace vemra::emulator
