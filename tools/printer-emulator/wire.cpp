// Envelope and frame codec of the emulated printer.
#include "wire.h"

#include <algorithm>

#include "platform/bytes.h"

namespace vemra::emulator {

// Passed rules are logged too. Their detail is discarded, so callers can build the text without
// first testing the outcome.
void RuleLog::check(std::string_view rule, bool ok, std::string detail) {
  checks_.push_back({std::string(rule), ok, ok ? std::string() : std::move(detail)});
}

bool RuleLog::anyViolation() const {
  return std::any_of(checks_.begin(), checks_.end(), [](const RuleCheck& c) { return !c.ok; });
}

void RuleLog::append(const RuleLog& other) {
  checks_.insert(checks_.end(), other.checks_.begin(), other.checks_.end());
}

namespace {

// The size test comes first so that the comparison cannot read past the end; a marker cut short
// does not match.
bool markerAt(std::span<const std::uint8_t> bytes, std::size_t pos, const std::array<std::uint8_t, 5>& marker) {
  return pos + marker.size() <= bytes.size() && std::equal(marker.begin(), marker.end(), bytes.begin() + pos);
}

std::optional<std::size_t> findMarker(std::span<const std::uint8_t> bytes, std::size_t from,
                                      const std::array<std::uint8_t, 5>& marker) {
  for (std::size_t pos = from; pos + marker.size() <= bytes.size(); ++pos)
    if (markerAt(bytes, pos, marker)) return pos;
  return std::nullopt;
}

bool allZero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Adds the trailing zeros, then goes up to the next multiple of the quantum. A sum that is already
// a multiple gains a whole further quantum: 2480 becomes 4528 and then 10240, but 8192 becomes
// 10240 and then 20480.
std::size_t filledSize(std::size_t sizeAfterEndBlock) {
  const std::size_t beforeFill = sizeAfterEndBlock + kTrailingZeros;
  return beforeFill + (kJobQuantum - beforeFill % kJobQuantum);
}

// Where the records of a job end, walking from just after its start block;
// nothing when the bytes run out first. `bad` is set at a byte that can begin
// neither a record, nor zero padding, nor the end block.
struct RecordWalk {
  // At most one of the two is set; with both empty, the walk needs more bytes.
  std::optional<std::size_t> endBlock;
  std::optional<std::size_t> bad;
};

// Steps over payloads by their stated length, so marker bytes inside a payload do not end the job.
// Zero padding is passed over here and left for parseRequestJob to report.
RecordWalk walkRecords(std::span<const std::uint8_t> bytes, std::size_t pos) {
  while (pos < bytes.size()) {
    const std::uint8_t b = bytes[pos];
    if (b == 0) {
      ++pos;
    } else if (b == '#') {
      // A record head is eight bytes: "##", code and length. A shorter one may still be completed
      // by later bytes, so it is not called bad.
      if (pos + 8 > bytes.size()) return {};
      if (bytes[pos + 1] != '#') return {std::nullopt, pos};
      ByteReader r(bytes.subspan(pos + 4, 4));
      // Held in 64 bits so that a length near 0xFFFFFFFF cannot wrap the sum below where size_t
      // has 32 bits.
      const std::uint64_t length = r.be32();
      if (pos + 8 + length > bytes.size()) return {};
      pos += 8 + static_cast<std::size_t>(length);
    } else if (b == kEndMarker[0]) {
      // The five marker bytes are enough here; wholeJobLength accounts for the rest of the end
      // block.
      if (pos + kEndMarker.size() > bytes.size()) return {};
      if (!markerAt(bytes, pos, kEndMarker)) return {std::nullopt, pos};
      return {pos, std::nullopt};
    } else {
      return {std::nullopt, pos};
    }
  }
  return {};
}

}  // namespace

// A broken rule is logged and reading goes on wherever the structure still allows it. Without a
// whole start block or intact framing it returns early with readable false, keeping the records
// read so far.
RequestJob parseRequestJob(std::span<const std::uint8_t> bytes) {
  RequestJob job;
  RuleLog& rules = job.rules;

  std::size_t zeros = 0;
  while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
  // The count is only judged here. The start marker is searched for separately, so a wrong number
  // of zeros does not stop the parse.
  rules.check("leading_zeros", zeros == kLeadingZeros,
              std::to_string(zeros) + " zero bytes before the start block, " + std::to_string(kLeadingZeros) +
                  " expected");

  const auto start = findMarker(bytes, 0, kStartMarker);
  if (!start || *start + kStartBlockSize > bytes.size()) {
    rules.check("start_block", false, "no whole start block");
    return job;
  }
  ByteReader head(bytes.subspan(*start, kStartBlockSize));
  head.skip(5);
  job.type = head.u8();
  job.kind = head.u8();
  const std::uint8_t reserved = head.u8();
  job.startId = head.be32();
  const bool restZero = allZero(head.take(20));
  rules.check("start_block", job.type == kControlJobType && job.kind == kControlJobKind && reserved == 0 && restZero,
              "type " + std::to_string(job.type) + ", kind " + std::to_string(job.kind) +
                  (reserved == 0 && restZero ? "" : ", unused bytes not zero"));

  std::size_t pos = *start + kStartBlockSize;
  // Zeros between the parts are skipped but counted, so a padded job stays readable and still
  // breaks the unpadded_records rule.
  std::size_t paddingBytes = 0;
  bool framingOk = true;
  std::string framingDetail;
  while (true) {
    std::size_t zerosHere = 0;
    while (pos < bytes.size() && bytes[pos] == 0) ++pos, ++zerosHere;
    paddingBytes += zerosHere;
    if (pos >= bytes.size()) {
      framingOk = false;
      framingDetail = "bytes end before the end block";
      break;
    }
    if (bytes[pos] == '#') {
      // The size test must precede the look at the second byte, which may lie past the end.
      if (pos + 8 > bytes.size() || bytes[pos + 1] != '#') {
        framingOk = false;
        framingDetail = "record head cut short or lone '#' at " + std::to_string(pos);
        break;
      }
      ByteReader r(bytes.subspan(pos + 2, 6));
      Record record;
      record.code = r.be16();
      const std::uint64_t length = r.be32();
      if (pos + 8 + length > bytes.size()) {
        framingOk = false;
        framingDetail = "record 0x" + toHex(bytes.subspan(pos + 2, 2)) + " longer than the job";
        break;
      }
      const auto body = bytes.subspan(pos + 8, static_cast<std::size_t>(length));
      record.payload.assign(body.begin(), body.end());
      job.records.push_back(std::move(record));
      pos += 8 + static_cast<std::size_t>(length);
      continue;
    }
    // Unlike walkRecords, this wants the whole 16-byte end block present, because its fields are
    // read next.
    if (markerAt(bytes, pos, kEndMarker) && pos + kEndBlockSize <= bytes.size()) break;
    framingOk = false;
    framingDetail = "unexpected byte at " + std::to_string(pos);
    break;
  }
  // Both record rules are logged before the early return, so a job with broken framing reports
  // them too.
  rules.check("record_framing", framingOk, framingDetail);
  rules.check("unpadded_records", paddingBytes == 0,
              std::to_string(paddingBytes) + " zero bytes between the start block, records and end block");
  if (!framingOk) return job;

  ByteReader tail(bytes.subspan(pos, kEndBlockSize));
  tail.skip(5);
  job.endType = tail.u8();
  const bool gapZero = tail.u8() == 0 && tail.u8() == 0;
  job.endId = tail.be32();
  const bool endRestZero = allZero(tail.take(4));
  rules.check("end_block", job.endType == 0 && gapZero && endRestZero,
              "end type " + std::to_string(job.endType) + (gapZero && endRestZero ? "" : ", unused bytes not zero"));
  rules.check("equal_job_ids", job.startId == job.endId,
              "start id " + std::to_string(job.startId) + ", end id " + std::to_string(job.endId));
  job.readable = true;

  const std::size_t afterEnd = pos + kEndBlockSize;
  // The size counts from the front of the bytes, leading zeros included. A job without records
  // whose end block stops at 2480 should total 10240, which means 7760 zeros of fill.
  const std::size_t expected = filledSize(afterEnd);
  const auto fill = bytes.subspan(afterEnd);
  rules.check("fill", bytes.size() == expected && allZero(fill),
              std::to_string(fill.size()) + " bytes after the end block" + (allZero(fill) ? "" : ", not all zero") +
                  ", " + std::to_string(expected - afterEnd) + " zero bytes expected");
  return job;
}

// A returned length is at least 1, so bulkOut's loop makes progress on each pass. Zeros alone
// yield nothing, since they may be the lead of a job still arriving.
std::optional<std::size_t> wholeJobLength(std::span<const std::uint8_t> bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size() && bytes[pos] == 0) ++pos;
  if (pos == bytes.size()) return std::nullopt;
  // The zeros before the stray byte go with it: three zeros and 0x41 return 4.
  if (bytes[pos] != kStartMarker[0]) return pos + 1;  // stray byte: hand it over to be journalled
  if (pos + kStartBlockSize > bytes.size()) return std::nullopt;
  if (!markerAt(bytes, pos, kStartMarker)) return pos + 1;
  const RecordWalk walk = walkRecords(bytes, pos + kStartBlockSize);
  // The piece runs through the bad byte, and the search for a job starts afresh after it.
  if (walk.bad) return *walk.bad + 1;
  if (!walk.endBlock) return std::nullopt;
  // This may lie beyond the bytes received, if the end block is still arriving. Then neither test
  // below succeeds and the caller waits.
  const std::size_t afterEnd = *walk.endBlock + kEndBlockSize;
  const std::size_t total = filledSize(afterEnd);
  // A sender that leaves out the fill still gets its job handled once a
  // following start marker shows that the next job has begun.
  if (bytes.size() >= total) return total;
  if (const auto next = findMarker(bytes, afterEnd, kStartMarker)) {
    // Walking back over the zeros leaves them to the next job as its lead. With the end block
    // stopping at 2480 and the next marker at 4912, the cut is 2480 and the next job keeps its
    // 2432 zeros.
    std::size_t cut = *next;
    while (cut > afterEnd && bytes[cut - 1] == 0) --cut;
    return cut;
  }
  return std::nullopt;
}

// Code 0x0102 with a three-byte payload becomes 23 23 01 02 00 00 00 03 and the payload, 11 bytes
// in all.
void appendRecord(std::vector<std::uint8_t>& out, const Record& record) {
  ByteWriter w(out);
  w.u8('#');
  w.u8('#');
  w.be16(record.code);
  w.be32(static_cast<std::uint32_t>(record.payload.size()));
  w.bytes(record.payload);
}

// The same id goes into the start and end blocks, matching the equal_job_ids rule that requests
// are held to.
std::vector<std::uint8_t> serializeReplyJob(std::uint32_t jobId, std::span<const Record> records) {
  std::vector<std::uint8_t> out;
  std::size_t size = kStartBlockSize + kEndBlockSize;
  for (const Record& record : records) size += 8 + record.payload.size();  // "##", code, length, payload
  out.reserve(size);
  ByteWriter w(out);
  w.bytes(kStartMarker);
  w.u8(kControlJobType);
  w.u8(kControlJobKind);
  w.u8(0);
  w.be32(jobId);
  // These 20 bytes bring the start block to 32: five of marker, type, kind, a zero and the
  // four-byte id come before them.
  w.zeros(20);
  for (const Record& record : records) appendRecord(out, record);
  w.bytes(kEndMarker);
  // The first of these zeros stands where a request carries its end type. Marker, zeros, id and
  // four more zeros make 16 bytes.
  w.zeros(3);
  w.be32(jobId);
  w.zeros(4);
  return out;
}

std::vector<std::uint8_t> jobPortFrame(std::span<const std::uint8_t> content) {
  // Views the single content as a list of one, which selects the overload below. The parameter
  // outlives that call, so pointing at it is sound.
  return jobPortFrame(std::span(&content, 1));
}

std::vector<std::uint8_t> jobPortFrame(std::span<const std::span<const std::uint8_t>> jobs) {
  // The length stands ahead of the content, so the sizes are summed first. An empty list gives a
  // bare eight-byte header with length 0.
  std::size_t size = 0;
  for (const auto& job : jobs) size += job.size();
  std::vector<std::uint8_t> out;
  out.reserve(kFrameHeaderSize + size);
  ByteWriter w(out);
  w.u8('@');
  w.u8('@');
  w.be16(0);
  w.be32(static_cast<std::uint32_t>(size));
  for (const auto& job : jobs) w.bytes(job);
  return out;
}

std::vector<std::uint8_t> controlFrame(std::uint16_t code, std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> out;
  out.reserve(kFrameHeaderSize + payload.size());
  ByteWriter w(out);
  w.u8('@');
  w.u8('@');
  w.be16(code);
  w.be32(static_cast<std::uint32_t>(payload.size()));
  w.bytes(payload);
  return out;
}

// The high half of a byte comes first: 0A FF becomes "0aff".
std::string toHex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// The bytes 01 02 03 04 05 sum as 0x01020304 + 0x05000000 = 0x06020304. Empty data gives 0.
std::uint32_t wordSum(std::span<const std::uint8_t> data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    // Missing bytes still shift the word, which keeps the bytes present at the high end.
    for (std::size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < data.size() ? data[i + k] : 0u);
    sum += word;
  }
  return sum;
}

}  // namespace vemra::emulator
