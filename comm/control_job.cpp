// Control jobs: byte form and parsing. One parser, written once over the byte
// reader, serves buffers (span form) and streams (stream form); the stream form
// asks for no byte past the end block, so a reply that ends there returns at once.
#include "comm/control_job.h"

#include <array>
#include <span>
#include <utility>

#include "comm/error.h"
#include "platform/bytes.h"

namespace QzBidi {
namespace {

using vemra::ByteReader;
using vemra::ByteWriter;
using vemra::ShortInput;
using vemra::StreamByteReader;

constexpr std::array<std::uint8_t, 5> kStartMarker = {0x1B, 0x7C, 0x31, 0x30, 0x40};  // ESC |10@
constexpr std::array<std::uint8_t, 5> kEndMarker = {0x1B, 0x7C, 0x31, 0x30, 0x24};    // ESC |10$
constexpr std::uint8_t kRecordMark = '#';
constexpr std::uint8_t kFrameMark = '@';
constexpr std::uint64_t kMaxFieldLength = 0xFFFFFFFFull;

void writeRecord(ByteWriter& w, const Command& c) {
  // The length field is 32 bits; a longer payload cannot be framed at all.
  Error::VerifyArgument(c.payload.size() <= kMaxFieldLength);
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

// The padded job: leading zeros, start, records, end, 2048 zeros, and a fill to
// the next multiple of 10240 that is never empty.
template <typename Commands, typename Project>
std::vector<std::uint8_t> serializeJob(const JobStart& start, const Commands& commands, const JobEnd& end,
                                       Project command_of) {
  // One buffer at its final size: the envelope, the records and the fill.
  std::size_t size = kJobLeadingZeros + kJobStartSize + kJobEndSize + kJobTrailingZeros;
  for (const auto& c : commands) size += 8 + command_of(c).payload.size();
  std::vector<std::uint8_t> out;
  out.reserve(size + kJobFillUnit - size % kJobFillUnit);
  ByteWriter w(out);
  w.zeros(kJobLeadingZeros);
  writeStart(w, start);
  for (const auto& c : commands) writeRecord(w, command_of(c));
  writeEnd(w, end);
  w.zeros(kJobTrailingZeros);
  w.zeros(kJobFillUnit - out.size() % kJobFillUnit);
  return out;
}

// ---- parsing, over either form of the reader ----

// Scans for the start marker; everything before it is consumed unread. A
// failed candidate resumes at the failing byte (only an escape restarts one,
// since the marker holds no other escape).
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
// the payload, which on_record must consume), end. Returns the end block.
template <typename Reader, typename OnStart, typename OnRecord>
JobEnd traverseRundoJob(Reader& r, OnStart on_start, OnRecord on_record) {
  on_start(parseJobStart(r));
  skipNull(r);
  while (r.peek() == kRecordMark) {
    r.u8();
    Error::VerifyResponse(r.u8() == kRecordMark);
    const auto [code, length] = parseRecordHead(r);
    on_record(code, length);
    skipNull(r);
  }
  return parseJobEnd(r);
}

template <typename Reader>
RundoJob parseWholeJob(Reader& r) {
  RundoJob job;
  job.end = traverseRundoJob(
      r, [&](const JobStart& s) { job.start = s; },
      [&](std::uint16_t code, std::uint64_t length) {
        Command c{code, {}};
        r.appendTo(c.payload, length);
        job.commands.push_back(std::move(c));
      });
  return job;
}

template <typename Reader>
std::size_t walkJob(Reader& r, std::uint32_t id, const CommandCallback& f) {
  bool wanted = false;
  std::size_t calls = 0;
  traverseRundoJob(
      r, [&](const JobStart& s) { wanted = s.id == id; },
      [&](std::uint16_t code, std::uint64_t length) {
        Command c{code, {}};
        r.appendTo(c.payload, length);
        if (wanted) {
          f(c);
          ++calls;
        }
      });
  return calls;
}

// Payloads pass through one fixed buffer: whole pieces, then the remainder
// (possibly empty), then the end mark. Memory stays constant for any length.
template <typename Reader>
std::size_t walkJob(Reader& r, std::uint32_t id, const PieceCallback& f) {
  bool wanted = false;
  std::size_t records = 0;
  std::array<std::uint8_t, kPieceSize> piece;
  traverseRundoJob(
      r, [&](const JobStart& s) { wanted = s.id == id; },
      [&](std::uint16_t code, std::uint64_t length) {
        const std::uint64_t whole = length / kPieceSize;
        for (std::uint64_t i = 0; i <= whole; ++i) {
          const std::size_t size = i < whole ? kPieceSize : static_cast<std::size_t>(length % kPieceSize);
          r.readInto(std::span(piece.data(), size));
          if (wanted) f(code, piece.data(), size);
        }
        if (wanted) {
          f(code, nullptr, 0);
          ++records;
        }
      });
  return records;
}

// Reads a frame head: scans for "@@", skips two bytes, returns the length.
template <typename Reader>
std::uint64_t parseFrameHead(Reader& r) {
  bool after_mark = false;
  for (;;) {
    const std::uint8_t b = r.u8();
    if (after_mark && b == kFrameMark) break;
    after_mark = b == kFrameMark;
  }
  r.u8();
  r.u8();
  return r.be32();
}

// Runs a parse and reports input that ends early as a malformed reply.
template <typename Parse>
auto asReply(Parse parse) {
  try {
    return parse();
  } catch (const ShortInput&) {
    throw Error::IncorrectResponse(nullptr);
  }
}

// Walks every job of a frame (at least one); the frame's length bounds every read.
template <typename Callback>
std::size_t walkFrame(std::uint32_t id, std::istream& in, const Callback& f) {
  return asReply([&] {
    StreamByteReader r(in);
    const std::uint64_t length = parseFrameHead(r);
    r.limit(length);
    std::size_t count = 0;
    do {
      count += walkJob(r, id, f);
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

std::size_t RundoRequestJob::RequiredResponseCount() const {
  std::size_t sum = 0;
  for (const auto& c : commands) sum += c.response_count;
  return sum;
}

std::vector<RundoJob> ParseRundoJob(const std::vector<std::uint8_t>& bytes) {
  return asReply([&] {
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
  return asReply([&] {
    StreamByteReader r(in);
    return parseWholeJob(r);
  });
}

std::size_t WalkRundoJob(std::uint32_t id, std::istream& in, const CommandCallback& f) {
  return asReply([&] {
    StreamByteReader r(in);
    return walkJob(r, id, f);
  });
}

std::size_t WalkRundoJob(std::uint32_t id, std::istream& in, const PieceCallback& f) {
  return asReply([&] {
    StreamByteReader r(in);
    return walkJob(r, id, f);
  });
}

std::vector<std::uint8_t> SerializeAsRundoNetworkBidi(const std::vector<std::uint8_t>& job) {
  Error::VerifyArgument(job.size() <= kMaxFieldLength);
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
  return asReply([&] {
    ByteReader r(bytes);
    const std::uint64_t length = parseFrameHead(r);
    std::vector<std::uint8_t> contents;
    r.appendTo(contents, length);
    return contents;
  });
}

std::vector<RundoJob> ParseRundoNetworkBidi(std::istream& in) {
  const auto contents = asReply([&] {
    StreamByteReader r(in);
    const std::uint64_t length = parseFrameHead(r);
    std::vector<std::uint8_t> bytes;
    r.appendTo(bytes, length);
    return bytes;
  });
  return ParseRundoJob(contents);
}

std::size_t WalkRundoNetworkBidi(std::uint32_t id, std::istream& in, const CommandCallback& f) {
  return walkFrame(id, in, f);
}

std::size_t WalkRundoNetworkBidi(std::uint32_t id, std::istream& in, const PieceCallback& f) {
  return walkFrame(id, in, f);
}

}  // namespace QzBidi
