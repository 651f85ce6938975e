// Control jobs: byte form and parsing. One parser, written once over the byte
// reader, serves buffers (span form) and streams (stream form); the stream form
// asks for no byte past the end block, so a reply that ends there returns at once.
#include "comm/control_job.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>

#include "comm/error.h"
#include "comm/field_limits.h"
#include "comm/frame_reading.h"
#include "platform/bytes.h"

namespace QzBidi {
namespace {

using vemra::ByteReader;
using vemra::ByteWriter;
using vemra::StreamByteReader;

constexpr std::array<std::uint8_t, 5> kStartMarker = {0x1B, 0x7C, 0x31, 0x30, 0x40};  // ESC |10@
constexpr std::array<std::uint8_t, 5> kEndMarker = {0x1B, 0x7C, 0x31, 0x30, 0x24};    // ESC |10$
constexpr std::uint8_t kRecordMark = '#';
using frames::AsReply;
using frames::kFrameMark;

void writeRecord(ByteWriter& w, const Command& c) {
  // The length field is 32 bits; a longer payload cannot be framed at all.
  Error::VerifyArgument(c.payload.size() <= kMaxLengthField);
  w.u8(kRecordMark);
  w.u8(kRecordMark);
  w.be16(c.code);
  w.be32(static_cast<std::uint32_t>(c.payload.size()));
  w.bytes(c.payload);
}

void writeStart(ByteWriter& w, const JobStart& s) {
  w.bytes(kStartMarker);
  w.u8(s.type);
  w.u8(s.kind);
  w.u8(0);
  w.be32(s.id);
  w.zeros(kJobStartSize - 12);
}

void writeEnd(ByteWriter& w, const JobEnd& e) {
  w.bytes(kEndMarker);
  w.u8(e.type);
  w.zeros(2);
  w.be32(e.id);
  w.zeros(kJobEndSize - 12);
}

constexpr std::size_t kFrameHeadSize = 8;

// The padded job: leading zeros, start, records, end, 2048 zeros, and a fill to
// the next multiple of 10240 that is never empty. With `framed`, the job-port
// frame head comes first in the same buffer, so the payloads (a firmware image)
// are copied once, straight into the bytes that go on the wire.
template <typename Commands, typename Project>
std::vector<std::uint8_t> serializeJob(const JobStart& start, const Commands& commands, const JobEnd& end,
                                       Project command_of, bool framed = false) {
  std::size_t size = kJobLeadingZeros + kJobStartSize + kJobEndSize + kJobTrailingZeros;
  for (const auto& c : commands) size += 8 + command_of(c).payload.size();
  const std::size_t job_size = size + kJobFillUnit - size % kJobFillUnit;
  if (framed) Error::VerifyArgument(job_size <= kMaxLengthField);
  std::vector<std::uint8_t> out;
  out.reserve(job_size + (framed ? kFrameHeadSize : 0));
  ByteWriter w(out);
  if (framed) {
    w.u8(kFrameMark);
    w.u8(kFrameMark);
    w.zeros(2);
    w.be32(static_cast<std::uint32_t>(job_size));
  }
  const std::size_t job_begin = out.size();
  w.zeros(kJobLeadingZeros);
  writeStart(w, start);
  for (const auto& c : commands) writeRecord(w, command_of(c));
  writeEnd(w, end);
  w.zeros(kJobTrailingZeros);
  w.zeros(kJobFillUnit - (out.size() - job_begin) % kJobFillUnit);
  return out;
}

// ---- parsing, over either form of the reader ----

// Scans for the start marker; everything before it is consumed unread. A
// failed candidate resumes at the failing byte (only an escape restarts one,
// since the marker holds no other escape). On a link the scan is bounded by
// the exchange's deadline, which the link's stream buffer keeps.
template <typename Reader>
JobStart parseJobStart(Reader& r) {
  std::size_t matched = 0;
  while (matched < kStartMarker.size()) {
    const std::uint8_t b = r.u8();
    if (b == kStartMarker[matched]) {
      ++matched;
    } else {
      matched = b == kStartMarker[0] ? 1 : 0;
    }
  }
  JobStart s;
  s.type = r.u8();
  s.kind = r.u8();
  r.u8();
  s.id = r.be32();
  std::array<std::uint8_t, kJobStartSize - 12> rest;
  r.readInto(rest);
  return s;
}

template <typename Reader>
void skipNull(Reader& r) {
  while (r.peek() == 0) r.u8();
}

template <typename Reader>
JobEnd parseJobEnd(Reader& r) {
  std::array<std::uint8_t, kJobEndSize> block;
  r.readInto(block);
  for (std::size_t i = 0; i < kEndMarker.size(); ++i) Error::VerifyResponse(block[i] == kEndMarker[i]);
  ByteReader fields(block);
  fields.skip(5);
  JobEnd e;
  e.type = fields.u8();
  fields.skip(2);
  e.id = fields.be32();
  return e;
}

// Record head after "##": the code and the payload length.
template <typename Reader>
std::pair<std::uint16_t, std::uint64_t> parseRecordHead(Reader& r) {
  const std::uint16_t code = r.be16();
  const std::uint64_t length = r.be32();
  return {code, length};
}

// Walks one job: start, records (handed to on_record with the reader placed at
// the payload, which on_record must consume; it answers whether to go on),
// end. Returns the end block, or nothing when on_record ended the walk, which
// then asks the stream for no byte past that record.
template <typename Reader, typename OnStart, typename OnRecord>
std::optional<JobEnd> traverseRundoJob(Reader& r, OnStart on_start, OnRecord on_record) {
  on_start(parseJobStart(r));
  skipNull(r);
  while (r.peek() == kRecordMark) {
    r.u8();
    Error::VerifyResponse(r.u8() == kRecordMark);
    const auto [code, length] = parseRecordHead(r);
    if (!on_record(code, length)) return std::nullopt;
    skipNull(r);
  }
  return parseJobEnd(r);
}

// What a collected job costs beyond its payloads: the job and each record.
constexpr std::uint64_t kJobHolding = sizeof(RundoJob);
constexpr std::uint64_t kRecordHolding = sizeof(Command);

// A whole job, its records collected; the payloads and their holding
// together may not pass kMaxCollectedReply, checked at each record's length
// before its bytes are read.
template <typename Reader>
RundoJob parseWholeJob(Reader& r) {
  RundoJob job;
  std::uint64_t held = kJobHolding;
  job.end = *traverseRundoJob(
      r, [&](const JobStart& s) { job.start = s; },
      [&](std::uint16_t code, std::uint64_t length) {
        held += kRecordHolding;
        Error::VerifyResponse(length <= kMaxCollectedReply && held + length <= kMaxCollectedReply);
        held += length;
        Command c{code, {}};
        r.appendTo(c.payload, length);
        job.commands.push_back(std::move(c));
        return true;
      });
  return job;
}

// Each record is collected for the callback and let go after it. The walk
// ends after the record that answers the reply.
template <typename Reader>
std::size_t walkJob(Reader& r, std::uint32_t id, const CommandCallback& f, HandOnLimit& limit) {
  bool wanted = false;
  std::size_t calls = 0;
  traverseRundoJob(
      r, [&](const JobStart& s) { wanted = s.id == id; },
      [&](std::uint16_t code, std::uint64_t length) {
        Error::VerifyResponse(length <= kMaxCollectedReply);
        if (wanted) limit.Take(length);
        Command c{code, {}};
        r.appendTo(c.payload, length);
        if (!wanted) return true;
        f(c);
        ++calls;
        return !limit.IsAnswered();
      });
  return calls;
}

// Payloads pass through one fixed buffer (frames::ReadInPieces); a record
// counts once its end mark is given.
template <typename Reader>
std::size_t walkJob(Reader& r, std::uint32_t id, const PieceCallback& f, HandOnLimit& limit) {
  bool wanted = false;
  std::size_t records = 0;
  traverseRundoJob(
      r, [&](const JobStart& s) { wanted = s.id == id; },
      [&](std::uint16_t code, std::uint64_t length) {
        if (wanted) limit.Take(length);
        frames::ReadInPieces(r, code, length, f, wanted);
        if (!wanted) return true;
        ++records;
        return !limit.IsAnswered();
      });
  return records;
}

// The next job of the stream walked.
template <typename Callback>
std::size_t walkStreamJob(std::uint32_t id, std::istream& in, const Callback& f, HandOnLimit& limit) {
  return AsReply([&] {
    StreamByteReader r(in);
    return walkJob(r, id, f, limit);
  });
}

// Walks every job of a frame (at least one); the frame's length bounds every read.
template <typename Callback>
std::size_t walkFrame(std::uint32_t id, std::istream& in, const Callback& f, HandOnLimit& limit) {
  return AsReply([&] {
    StreamByteReader r(in);
    const std::uint64_t length = frames::ParseFrameHead(r).length;
    r.limit(length);
    std::size_t count = 0;
    do {
      count += walkJob(r, id, f, limit);
      if (limit.IsAnswered()) break;
      skipNull(r);
    } while (!r.atEnd());
    return count;
  });
}

}  // namespace

std::vector<std::uint8_t> JobStart::Serialize() const {
  std::vector<std::uint8_t> out;
  out.reserve(kJobStartSize);
  ByteWriter w(out);
  writeStart(w, *this);
  return out;
}

std::vector<std::uint8_t> JobEnd::Serialize() const {
  std::vector<std::uint8_t> out;
  out.reserve(kJobEndSize);
  ByteWriter w(out);
  writeEnd(w, *this);
  return out;
}

std::vector<std::uint8_t> Command::Serialize() const {
  std::vector<std::uint8_t> out;
  out.reserve(payload.size() + 8);
  ByteWriter w(out);
  writeRecord(w, *this);
  return out;
}

std::vector<std::uint8_t> RundoJob::Serialize() const {
  return serializeJob(start, commands, end, [](const Command& c) -> const Command& { return c; });
}

std::vector<std::uint8_t> RundoRequestJob::Serialize() const {
  return serializeJob(start, commands, end, [](const RequestCommand& c) -> const Command& { return c.command; });
}

std::vector<std::uint8_t> RundoRequestJob::SerializeForJobPort() const {
  return serializeJob(
      start, commands, end, [](const RequestCommand& c) -> const Command& { return c.command; }, true);
}

std::size_t RundoRequestJob::RequiredResponseCount() const {
  std::size_t sum = 0;
  for (const auto& c : commands) sum += c.response_count;
  return sum;
}

std::vector<RundoJob> ParseRundoJob(const std::vector<std::uint8_t>& bytes) {
  return AsReply([&] {
    std::vector<RundoJob> jobs;
    ByteReader r(bytes);
    while (!r.atEnd()) {
      jobs.push_back(parseWholeJob(r));
      skipNull(r);  // the zero fill of a padded job
    }
    return jobs;
  });
}

RundoJob ParseRundoJob(std::istream& in) {
  return AsReply([&] {
    StreamByteReader r(in);
    return parseWholeJob(r);
  });
}

void HandOnLimit::Take(std::uint64_t length) {
  const std::uint64_t cost = std::max(kRecordHeadSize + length, kRecordCharge);
  Error::VerifyResponse(cost <= left_);
  left_ -= cost;
  ++handed_;
}

std::size_t WalkRundoJob(std::uint32_t id, std::istream& in, const CommandCallback& f, HandOnLimit& limit) {
  return walkStreamJob(id, in, f, limit);
}

std::size_t WalkRundoJob(std::uint32_t id, std::istream& in, const PieceCallback& f, HandOnLimit& limit) {
  return walkStreamJob(id, in, f, limit);
}

std::size_t WalkRundoJob(std::uint32_t id, std::istream& in, const CommandCallback& f) {
  HandOnLimit limit;
  return walkStreamJob(id, in, f, limit);
}

std::size_t WalkRundoJob(std::uint32_t id, std::istream& in, const PieceCallback& f) {
  HandOnLimit limit;
  return walkStreamJob(id, in, f, limit);
}

std::vector<std::uint8_t> SerializeAsRundoNetworkBidi(const std::vector<std::uint8_t>& job) {
  Error::VerifyArgument(job.size() <= kMaxLengthField);
  std::vector<std::uint8_t> out;
  out.reserve(job.size() + 8);
  ByteWriter w(out);
  w.u8(kFrameMark);
  w.u8(kFrameMark);
  w.zeros(2);
  w.be32(static_cast<std::uint32_t>(job.size()));
  w.bytes(job);
  return out;
}


std::vector<std::uint8_t> ParseRundoNetworkBidi(const std::vector<std::uint8_t>& bytes) {
  return AsReply([&] {
    ByteReader r(bytes);
    const std::uint64_t length = frames::ParseFrameHead(r).length;
    std::vector<std::uint8_t> contents;
    r.appendTo(contents, length);
    return contents;
  });
}

std::vector<RundoJob> ParseRundoNetworkBidi(std::istream& in) {
  return AsReply([&] {
    StreamByteReader r(in);
    const std::uint64_t length = frames::ParseFrameHead(r).length;
    // Everything in the frame is collected, so the frame bounds it all.
    Error::VerifyResponse(length <= kMaxCollectedReply);
    r.limit(length);
    std::vector<RundoJob> jobs;
    while (!r.atEnd()) {
      jobs.push_back(parseWholeJob(r));
      skipNull(r);  // the zero fill of a padded job
    }
    return jobs;
  });
}

std::size_t WalkRundoNetworkBidi(std::uint32_t id, std::istream& in, const CommandCallback& f, HandOnLimit& limit) {
  return walkFrame(id, in, f, limit);
}

std::size_t WalkRundoNetworkBidi(std::uint32_t id, std::istream& in, const PieceCallback& f, HandOnLimit& limit) {
  return walkFrame(id, in, f, limit);
}

std::size_t WalkRundoNetworkBidi(std::uint32_t id, std::istream& in, const CommandCallback& f) {
  HandOnLimit limit;
  return walkFrame(id, in, f, limit);
}

std::size_t WalkRundoNetworkBidi(std::uint32_t id, std::istream& in, const PieceCallback& f) {
  HandOnLimit limit;
  return walkFrame(id, in, f, limit);
}

}  // namespace QzBidi
